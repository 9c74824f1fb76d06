/*
 * Stores one set of kept edits as a single checksummed file and reads it back only if every part
 * agrees. The writer builds the magic, lengths and JSON header in memory, hashes them with the
 * text, writes all of it to a side file and renames that into place. The reader loads the file
 * whole and goes through it front to back: file type and owner, magic, lengths, digest, then the
 * JSON. A refusal carries its reason and no edits. Both directions share the size limits and the
 * little-endian helpers, so a change to the layout has to be made on both sides.
 */
#include "RecoveryFile.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "QRVKEPT1";
// Less the terminating NUL, which is not written: 8 bytes on disk.
constexpr size_t kMagicSize = sizeof kMagic - 1;
constexpr size_t kDigestSize = 32;
// A header is a few names and a path; anything larger is not one of ours.
constexpr uint32_t kMaxHeader = 64 * 1024;
// The editor holds at most what the runtime reads.
constexpr uint64_t kMaxText = uint64_t(INT32_MAX);

// Closes the descriptor however the function is left.
struct CFd {
    int fd = -1;
    explicit CFd(int f) : fd(f) {}
    ~CFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    CFd(const CFd &) = delete;
    CFd &operator=(const CFd &) = delete;
};

// Reads errno, so call it before any other system call can overwrite the value.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A write may take only part of the data, so the loop advances by what was taken and goes on. A
// signal interruption is retried; a result of 0 counts as failure, since retrying it could loop
// forever.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Lowest byte first, whatever the machine's own order: 300 in 4 bytes becomes 2C 01 00 00.
QByteArray littleEndian(uint64_t value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

uint64_t readLittleEndian(const char *at, int bytes)
{
    uint64_t value = 0;
    // Starts at the highest byte, so 2C 01 00 00 builds up 0, 0, 1, then 1 * 256 + 44 = 300. The
    // cast to uint8_t stops a byte of 0x80 or more from being sign-extended.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(at[i]);
    return value;
}

QByteArray headerJson(const CKeptHeader &header)
{
    QJsonObject object;
    object.insert(QStringLiteral("form"), header.form);
    object.insert(QStringLiteral("path"), header.path);
    object.insert(QStringLiteral("title"), header.title);
    object.insert(QStringLiteral("caret"), qint64(header.caret));
    object.insert(QStringLiteral("saved"), qint64(header.savedAt));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<CKeptHeader> parseHeader(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing member reads as undefined, so these type checks also refuse a header that lacks
    // one.
    for (const char *name : {"form", "caret", "saved"})
        if (!object.value(QLatin1String(name)).isDouble())
            return std::nullopt;
    for (const char *name : {"path", "title"})
        if (!object.value(QLatin1String(name)).isString())
            return std::nullopt;
    CKeptHeader header;
    header.form = object.value(QStringLiteral("form")).toInt();
    header.path = object.value(QStringLiteral("path")).toString();
    header.title = object.value(QStringLiteral("title")).toString();
    // A number that is no whole qint64, such as 1.5, gives -1 and is refused below. The upper end
    // is not checked here; RestoreKeptEdits clamps the caret to the text.
    header.caret = object.value(QStringLiteral("caret")).toInteger(-1);
    header.savedAt = object.value(QStringLiteral("saved")).toInteger(0);
    if (header.caret < 0 || header.path.contains(QChar(0)))
        return std::nullopt;
    return header;
}

} // namespace

bool WriteKeptEdits(const QString &path, const CKeptHeader &header, std::string_view text, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QByteArray target = path.toLocal8Bit();
    const QByteArray part = target + ".part";
    const QByteArray json = headerJson(header);
    // The same limits the reader applies, checked before the disk is touched.
    if (uint64_t(json.size()) > kMaxHeader || text.size() > kMaxText)
        return fail(QString::fromLatin1(std::strerror(EFBIG)));
    QByteArray head(kMagic, qsizetype(kMagicSize));
    head += littleEndian(uint64_t(json.size()), 4) + json + littleEndian(text.size(), 8);
    // Fed in two pieces to avoid copying the text; the result equals the reader's single hash over
    // the same bytes.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(head);
    digest.addData(QByteArrayView(text.data(), qsizetype(text.size())));
    const QByteArray sum = digest.result();
    {
        // With O_NOFOLLOW a link at the part name makes the open fail instead of emptying the file
        // it points to. The inner scope closes the descriptor before the rename.
        CFd out(::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0)
            return fail(errnoText());
        // The mode asked for is narrowed by the umask, never widened; a
        // part left by an earlier run keeps its mode unless it is set.
        if (::fchmod(out.fd, 0600) != 0 || !writeAll(out.fd, head.constData(), size_t(head.size()))
            || !writeAll(out.fd, text.data(), text.size()) || !writeAll(out.fd, sum.constData(), kDigestSize)
            || ::fsync(out.fd) != 0) {
            // Taken before unlink, which may change errno.
            const QString why = errnoText();
            ::unlink(part.constData());
            return fail(why);
        }
    }
    if (::rename(part.constData(), target.constData()) != 0) {
        const QString why = errnoText();
        ::unlink(part.constData());
        return fail(why);
    }
    // The rename is only lasting once the folder that holds it is synced.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? target.left(slash) : QByteArray(".");
    CFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0 || ::fsync(dir.fd) != 0)
        return fail(errnoText());
    return true;
}

CKeptReading ReadKeptEdits(const QString &path)
{
    CKeptReading reading;
    const auto refuse = [&](CKeptRefusal why) {
        reading.refusal = why;
        return reading;
    };
    // O_NONBLOCK keeps the open from hanging on a FIFO with no writer. The type and owner are then
    // checked on the descriptor, so they describe the very file that is read.
    CFd in(::open(path.toLocal8Bit().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (in.fd < 0)
        return refuse(errno == ELOOP ? CKeptRefusal::NotOurs : CKeptRefusal::Unreadable);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return refuse(CKeptRefusal::Unreadable);
    // Another user's file, or one others may write, could say anything.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return refuse(CKeptRefusal::NotOurs);
    const uint64_t size = uint64_t(st.st_size);
    // The size with empty header and text: 8 + 4 + 8 + 32 = 52 bytes.
    const uint64_t least = kMagicSize + 4 + 8 + kDigestSize;
    if (size > kMaxText + kMaxHeader + least)
        return refuse(CKeptRefusal::NotKeptEdits);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    size_t got = 0;
    // Ends early if the file shrank after fstat; the buffer is then cut to what arrived.
    while (got < size) {
        const ssize_t n = ::read(in.fd, bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refuse(CKeptRefusal::Unreadable);
        if (n == 0)
            break;
        got += size_t(n);
    }
    bytes.truncate(qsizetype(got));
    const char *data = bytes.constData();
    // From here on the bytes read count, not the size fstat gave. A file that ends inside the
    // magic, even an empty one, is reported as truncated; a differing byte means it is not kept
    // edits.
    const uint64_t have = uint64_t(bytes.size());
    // The magic says whose file it is: without it, nothing else is looked at.
    if (have < kMagicSize || std::memcmp(data, kMagic, kMagicSize) != 0)
        return refuse(have < kMagicSize && std::memcmp(data, kMagic, size_t(have)) == 0 ? CKeptRefusal::Truncated
                                                                                       : CKeptRefusal::NotKeptEdits);
    // Every length is checked against what is there before it is used.
    if (have < kMagicSize + 4)
        return refuse(CKeptRefusal::Truncated);
    const uint64_t headerSize = readLittleEndian(data + kMagicSize, 4);
    if (headerSize > kMaxHeader)
        return refuse(CKeptRefusal::NotKeptEdits);
    // For a 100-byte header the text starts at 8 + 4 + 100 + 8 = 120, with its length in the 8
    // bytes before that.
    const uint64_t textAt = kMagicSize + 4 + headerSize + 8;
    if (have < textAt)
        return refuse(CKeptRefusal::Truncated);
    const uint64_t textSize = readLittleEndian(data + textAt - 8, 8);
    if (textSize > kMaxText)
        return refuse(CKeptRefusal::NotKeptEdits);
    // Both lengths are capped by now, so this sum cannot overflow. With 1000 bytes of text after
    // that header, the file must be exactly 120 + 1000 + 32 = 1152 bytes.
    const uint64_t whole = textAt + textSize + kDigestSize;
    if (have < whole)
        return refuse(CKeptRefusal::Truncated);
    if (have > whole)
        return refuse(CKeptRefusal::NotKeptEdits);
    // Checked ahead of the JSON, so altered bytes are reported as damage and not as a bad header.
    const QByteArray sum = QCryptographicHash::hash(QByteArrayView(data, qsizetype(whole - kDigestSize)),
                                                    QCryptographicHash::Sha256);
    if (std::memcmp(sum.constData(), data + whole - kDigestSize, kDigestSize) != 0)
        return refuse(CKeptRefusal::Damaged);
    const std::optional<CKeptHeader> header =
        parseHeader(QByteArray(data + kMagicSize + 4, qsizetype(headerSize)));
    if (!header)
        return refuse(CKeptRefusal::NotKeptEdits);
    CKeptEdits edits;
    edits.header = *header;
    edits.text = QByteArray(data + textAt, qsizetype(textSize));
    reading.edits = std::move(edits);
    return reading;
}
