// A write over a file that was cut short (the file had other names, or sat
// in a folder that takes no new file, and the program writing it was
// killed) leaves the new text followed by the old; the runtime kept the old
// bytes in a recovery copy. The next open of the file finds that copy and
// lets the user look at it, write it back, or keep the file as it is.
#include "QuorvelDoc.h"

#include "KestruneRef.h"
#include "ListText.h"
#include "RegularFile.h"
#include "ResourceManager.h"
#include "UserPrompt.h"
#include "resource.h"

#include <QDir>
#include <QFile>

namespace {
// What the details show of a copy: its text, or for a binary list the
// runtime's XML text of it, cut to what a message box can hold.
constexpr qint64 kPreviewBytes = 64 * 1024;

QString Preview(const QString &copy)
{
    QFile file;
    if (!RegularFile::OpenForReading(file, copy))
        return {};
    QByteArray bytes = file.read(kPreviewBytes + 1);
    if (bytes.startsWith("bplist")) {
        const CKsFileURL url(copy);
        CKsRef stream(url.url ? g_ks.KsReadStreamCreateWithFile(nullptr, url.url.get()) : nullptr);
        if (stream && g_ks.KsReadStreamOpen(stream.get())) {
            int32_t format = 0;
            CKsRef list(g_ks.KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 2, &format, nullptr));
            g_ks.KsReadStreamClose(stream.get());
            if (CKsRef xml = list ? StandardTextOf(list) : CKsRef()) {
                const auto *data = reinterpret_cast<const char *>(g_ks.KsDataGetBytePtr(xml.get()));
                bytes = QByteArray(data, std::min<qsizetype>(g_ks.KsDataGetLength(xml.get()), kPreviewBytes + 1));
            }
        }
    }
    const bool cut = bytes.size() > kPreviewBytes;
    QString text = QString::fromUtf8(bytes.left(kPreviewBytes));
    return cut ? text + QStringLiteral("\n…") : text;
}

// Writes the copy's bytes back over the file, the way every save writes.
bool WriteBack(const QString &copy, const QString &path)
{
    QFile file;
    if (!g_ks.KsWriteStreamWriteBytes || !RegularFile::OpenForReading(file, copy) || file.size() > INT32_MAX)
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return false;
    const CKsFileURL url(path);
    CKsRef stream(url.url ? g_ks.KsWriteStreamCreateWithFile(nullptr, url.url.get()) : nullptr);
    if (!stream || !g_ks.KsWriteStreamOpen(stream.get()))
        return false;
    const int32_t written = g_ks.KsWriteStreamWriteBytes(stream.get(), reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                         int32_t(bytes.size()), nullptr);
    g_ks.KsWriteStreamClose(stream.get());
    return written == int32_t(bytes.size());
}
} // namespace

bool CQuorvelDoc::OfferRecoveryCopy(const QString &path)
{
    if (!g_ks.KsRecoveryCopyCreateForFile || !g_ks.KsRecoveryCopyRemove)
        return true;
    const CKsFileURL url(path);
    CKsRef found(url.url ? g_ks.KsRecoveryCopyCreateForFile(nullptr, url.url.get()) : nullptr);
    const std::optional<QString> copy = found ? KsErrorText(found.get()) : std::nullopt;
    if (!copy)
        return true;
    enum { Restore, Keep };
    const QString question = LoadResString(IDS_INTERRUPTED_SAVE)
                                 .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(*copy),
                                      QString::number(QFileInfo(*copy).size()));
    const int choice = UserPrompt().AskChoice(question, LoadResString(AFX_IDS_APP_TITLE),
                                              {LoadResString(IDS_RECOVERY_RESTORE), LoadResString(IDS_RECOVERY_KEEP)},
                                              Preview(*copy));
    switch (choice) {
    case Restore:
        if (!WriteBack(*copy, path)) {
            AfxMessageBox(LoadResString(IDS_RECOVERY_NOT_RESTORED).arg(QDir::toNativeSeparators(*copy)),
                          MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        g_ks.KsRecoveryCopyRemove(found.get());
        return true;
    case Keep:
        g_ks.KsRecoveryCopyRemove(found.get());
        return true;
    default:
        // Nothing is opened, and the copy waits for the next open.
        return false;
    }
}
