#include "streams.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_attributes.h"
#include "file_ops.h"
#include "mapped_file.h"
#include "parallel.h"
#include "recovery_copy.h"

namespace kestrune {

namespace {

// Below this size a file is read by one thread.
constexpr size_t kParallelRead = size_t(8) << 20;

// From this size on a regular file is mapped: below it, a copy costs less
// than setting up the map.
constexpr size_t kMapWorthy = size_t(1) << 20;

// Reads n bytes of a regular file from offset from into out, in parts on
// several threads: copying a large file out of the cache is work worth
// sharing. Returns how many bytes from the start arrived, fewer when the
// file shrank meanwhile, or -1 with errno set.
ssize_t readInParallel(int fd, char *out, size_t n, off_t from)
{
    const size_t parts = std::min(workerCount(), n / (size_t(2) << 20) + 1);
    std::vector<size_t> got(parts, 0);
    std::vector<int> failure(parts, 0);
    forEachPart(parts, [&](size_t k) {
        const size_t begin = n * k / parts, end = n * (k + 1) / parts;
        size_t done = 0;
        while (begin + done < end) {
            ssize_t r = ::pread(fd, out + begin + done, end - begin - done, from + off_t(begin + done));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                failure[k] = errno;
            if (r <= 0)
                break;
            done += size_t(r);
        }
        got[k] = done;
    });
    for (size_t k = 0; k < parts; ++k) {
        if (failure[k] != 0) {
            errno = failure[k];
            return -1;
        }
        const size_t begin = n * k / parts, end = n * (k + 1) / parts;
        if (begin + got[k] < end)
            return ssize_t(begin + got[k]);
    }
    return ssize_t(n);
}

// Pieces of a text written at their offsets from where the text begins.
class FilePieces final : public PieceSink {
public:
    FilePieces(int fd, uint64_t base) : fd_(fd), base_(base) {}

    bool put(const char *bytes, size_t n, uint64_t offset) override
    {
        if (failed())
            return false;
        if (writeAll(fd_, bytes, n, off_t(base_ + offset)))
            return true;
        int expected = 0;
        error_.compare_exchange_strong(expected, errno == 0 ? EIO : errno);
        return false;
    }

    bool failed() const { return error_.load() != 0; }
    int error() const { return error_.load(); }

private:
    int fd_;
    uint64_t base_;
    std::atomic<int> error_{0};
};

// Flushes what has been written while more is being written, so that the
// last flush before a file replaces its target waits only for the end. A
// flush error is kept: the kernel reports it once, and the last flush
// might not see it again.
class BackgroundFlush {
public:
    explicit BackgroundFlush(int fd)
    {
        try {
            thread_ = std::thread([this, fd] { run(fd); });
        } catch (...) {
            // Without the thread the last flush does all the work.
        }
    }
    ~BackgroundFlush() { stop(); }
    BackgroundFlush(const BackgroundFlush &) = delete;
    BackgroundFlush &operator=(const BackgroundFlush &) = delete;

    // Ends the flushing; returns the first error it met, or 0.
    int stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return error_;
    }

private:
    void run(int fd)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            lock.unlock();
            int result = fdatasync(fd);
            int code = result == 0 ? 0 : errno;
            lock.lock();
            if (code != 0 && error_ == 0)
                error_ = code;
            wake_.wait_for(lock, std::chrono::milliseconds(2), [this] { return stop_; });
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace

// --- reading -------------------------------------------------------------------

namespace {

const char *kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO (a named pipe)";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    return "not a regular file";
}

}  // namespace

bool FileReader::open()
{
    if (fd_ >= 0)
        return false;
    why_.clear();
    // Without O_NONBLOCK, opening a FIFO that no one writes to waits for a
    // writer for ever; with it, nothing here waits, and what is not a file
    // is refused before a byte is read.
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why_ = ioError("open", errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        why_ = ioError("open", errno);
        ::close(fd);
        return false;
    }
    const bool readable = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || (anyKind_ && !S_ISDIR(st.st_mode));
    if (!readable) {
        why_ = "The path names " + std::string(kindOf(st.st_mode)) +
               ", not a file: a property list is read only from a regular file or a disk.";
        ::close(fd);
        return false;
    }
    // Reading itself may wait, as reading any file does.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why_ = ioError("open", errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

std::string FileReader::peek(size_t n) const
{
    std::string head;
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    if (at < 0)
        return head;
    head.resize(n);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_, head.data() + got, n - got, at + off_t(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    head.resize(got);
    return head;
}

void FileReader::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool FileReader::exceedsCap(size_t limit, size_t cap) const
{
    struct stat st;
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    if (limit != 0 || at < 0 || fstat(fd_, &st) != 0)
        return false;
    if (S_ISBLK(st.st_mode)) {
        // A disk's size is its end, not its st_size.
        const off_t end = lseek(fd_, 0, SEEK_END);
        return lseek(fd_, at, SEEK_SET) == at && end >= at && uint64_t(end - at) > cap;
    }
    return S_ISREG(st.st_mode) && at < st.st_size && uint64_t(st.st_size - at) > cap;
}

FileBytes FileReader::read(size_t limit, std::string &error, size_t cap)
{
    const std::string tooLarge = "The file is too large: a property list is read from at most " +
                                 std::to_string(cap) + " bytes.";
    if (limit > cap)
        limit = 0;
    if (exceedsCap(limit, cap)) {
        error = tooLarge;
        return {};
    }
    auto buffer = std::make_shared<Buffer>();
    const auto copied = [&buffer] { return FileBytes{std::string_view(buffer->data(), buffer->size()), buffer}; };
    struct stat st;
    const bool stated = fstat(fd_, &st) == 0;
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    if (stated && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (at >= 0 && at < st.st_size) {
            size_t left = size_t(st.st_size - at);
            if (limit > 0)
                left = std::min(left, limit);
            if (left >= kMapWorthy) {
                std::string_view bytes;
                std::shared_ptr<const void> map = mapFile(fd_, at, left, bytes);
                // Only a file that kept its size while it was mapped is read
                // from the map: one that grew has more to read, one that
                // shrank has pages that no longer exist.
                struct stat now;
                if (map && fstat(fd_, &now) == 0 && now.st_size == st.st_size &&
                    lseek(fd_, at + off_t(left), SEEK_SET) >= 0)
                    return {bytes, std::move(map)};
            }
        }
        size_t expected = size_t(std::min<uint64_t>(uint64_t(st.st_size), cap)) + 1;
        buffer->reserve(limit > 0 && limit < expected ? limit : expected);
        if (at >= 0 && at < st.st_size) {
            size_t left = size_t(st.st_size - at);
            if (limit > 0)
                left = std::min(left, limit);
            if (left >= kParallelRead) {
                ssize_t n = readInParallel(fd_, buffer->ensure(left), left, at);
                if (n < 0) {
                    error = ioError("read", errno);
                    return {};
                }
                buffer->advance(size_t(n));
                // Whatever follows (a file that grew or shrank) is read as usual.
                if (lseek(fd_, at + off_t(n), SEEK_SET) < 0) {
                    error = ioError("read", errno);
                    return {};
                }
            }
        }
    }
    // Without a limit, one byte past the cap shows that there is more.
    const size_t most = limit > 0 ? limit : cap + 1;
    while (buffer->size() < most) {
        size_t want = std::min<size_t>(size_t(1) << 20, most - buffer->size());
        // Use the room reserved for the file before growing the buffer.
        if (buffer->room() > 0)
            want = std::min(want, buffer->room());
        // Grown in steps, but never past what may be held.
        if (buffer->room() < want)
            buffer->reserve(std::min(most, std::max(buffer->size() + want, buffer->size() + buffer->size() / 2 + want)));
        char *o = buffer->ensure(want);
        ssize_t n = ::read(fd_, o, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = ioError("read", errno);
            return {};
        }
        if (n == 0)
            break;
        buffer->advance(size_t(n));
    }
    if (buffer->size() > cap) {
        error = tooLarge;
        return {};
    }
    return copied();
}

// --- writing -------------------------------------------------------------------

bool AtomicFileWriter::open(bool allowNameless)
{
    if (opened_)
        return false;
    struct stat st;
    bool exists = stat(path_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return false;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or pipe cannot be replaced by a renamed file: write to it.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        mode_ = Mode::Device;
        opened_ = true;
        return true;
    }
    // A regular file, or none yet: replace the file the links lead to.
    target_ = followLinks(path_);
    if (target_.empty())
        return false;
    exists = stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return false;
    int targetFd = -1;
    bool readable = false;
    if (exists) {
        // Replacing a file that may not be written would bypass its
        // protection. Writing over it needs to read it first, for the
        // recovery copy.
        targetFd = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
        readable = targetFd >= 0;
        if (targetFd < 0)
            targetFd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (targetFd < 0)
            return false;
    }
    if (pending_.create(dirName(target_), baseName(target_), allowNameless)) {
        fileMode_ = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
        keepOwner_ = exists && (st.st_uid != geteuid() || st.st_gid != getegid());
        owner_ = exists ? st.st_uid : 0;
        group_ = exists ? st.st_gid : 0;
        // A file with other names keeps them only if it is written over:
        // a rename would leave them on the old contents.
        writeOver_ = exists && st.st_nlink > 1 && readable;
        readable_ = readable;
        // Kept open: its attributes go to the new file once it is complete.
        fd_ = targetFd;
        mode_ = Mode::Temporary;
        opened_ = true;
        return true;
    }
    if (targetFd >= 0) {
        // The folder takes no new file, but the file itself may be written.
        fd_ = targetFd;
        mode_ = Mode::InPlace;
        opened_ = true;
        return true;
    }
    return false;
}

bool AtomicFileWriter::fail(std::string &error, std::string message)
{
    error = std::move(message);
    failed_ = true;
    return false;
}

bool AtomicFileWriter::overwrite(const std::function<bool(int fd)> &write, size_t newSize, uint64_t newHash,
                                 std::string &error)
{
    // Reserve the space first where the file system can, so that a full
    // disk is found before the old contents are overwritten.
    if (fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(newSize)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return fail(error, ioError("write", errno));
    RecoveryCopy copy;
    std::string why;
    if (!copy.make(fd_, target_, newSize, newHash, why))
        return fail(error, why);
    if (write(fd_) && ftruncate(fd_, off_t(newSize)) == 0 && fdatasync(fd_) == 0) {
        copy.remove();
        return true;
    }
    const std::string message = ioError("write", errno);
    if (copy.restoreInto(fd_)) {
        copy.remove();
        return fail(error, message + " It was left as it was.");
    }
    return fail(error, message + " Its previous contents are kept in " + copy.path() + ".");
}

bool AtomicFileWriter::complete(std::string &error)
{
    const int temp = pending_.fd();
    const auto writeOver = [&] {
        ContentHash text;
        if (!text.addFile(temp, 0, offset_))
            return fail(error, ioError("read", errno));
        return overwrite([&](int fd) { return copyRange(temp, 0, fd, 0, offset_); }, offset_, text.value(), error);
    };
    if (writeOver_)
        return writeOver();
    if (keepOwner_) {
        // Keeping the owner needs privileges; without them the file
        // becomes the writer's, as any editor's replacement would.
        if (fchown(temp, owner_, group_) != 0) {
        }
    }
    if (fchmod(temp, fileMode_) != 0)
        return fail(error, ioError("write", errno));
    // After the mode: an access list sets the mode's group bits itself.
    if (fd_ >= 0 && !copyExtendedAttributes(fd_, temp)) {
        // A new file without the old one's access list would open it to
        // whom the list kept out: the file itself is written over instead,
        // keeping everything it has, or else left as it was.
        const int code = errno;
        if (!readable_)
            return fail(error, "Could not keep the file's access list and extended attributes on its new contents: " +
                                   std::string(std::strerror(code)) + ". The file was left as it was.");
        writeOver_ = true;
        return writeOver();
    }
    if (!pending_.nameTemporarily())
        return fail(error, ioError("write", errno));
    return true;
}

bool AtomicFileWriter::write(const char *bytes, size_t n, std::string &error)
{
    if (mode_ == Mode::Closed || failed_) {
        error = "The stream is not open for writing.";
        return false;
    }
    bool ok = true;
    switch (mode_) {
    case Mode::Temporary:
        if (!writeAll(pending_.fd(), bytes, n) || fdatasync(pending_.fd()) != 0)
            return fail(error, ioError("write", errno));
        offset_ += n;
        ok = complete(error);
        break;
    case Mode::InPlace: {
        const off_t at = off_t(offset_);
        // What the file holds once this write is done: what earlier writes
        // put before it, then these bytes.
        ContentHash text;
        if (at > 0 && !text.addFile(fd_, 0, offset_))
            return fail(error, ioError("read", errno));
        text.add(bytes, n);
        ok = overwrite([&](int fd) { return writeAll(fd, bytes, n, at); }, offset_ + n, text.value(), error);
        if (ok)
            offset_ += n;
        break;
    }
    case Mode::Device:
        if (!writeAll(fd_, bytes, n))
            return fail(error, ioError("write", errno));
        break;
    case Mode::Closed:
        break;
    }
    written_ = written_ || ok;
    return ok;
}

AtomicFileWriter::Produced AtomicFileWriter::writeInPieces(const Producer &produce, size_t &length,
                                                           std::string &error)
{
    if (!takesPieces()) {
        error = "The stream is not open for writing.";
        return Produced::Failed;
    }
    const int fd = pending_.fd();
    FilePieces pieces(fd, offset_);
    bool produced = false;
    int flushError = 0;
    try {
        BackgroundFlush flusher(fd);
        produced = produce(pieces, length);
        flushError = flusher.stop();
    } catch (...) {
        // Part of a text may be in the file: it must never replace the target.
        failed_ = true;
        throw;
    }
    if (!produced && !pieces.failed() && flushError == 0) {
        // The producer stopped early: cut off what it had delivered.
        if (ftruncate(fd, off_t(offset_)) == 0)
            return Produced::Refused;
        flushError = errno;
    }
    int code = pieces.failed() ? pieces.error() : flushError;
    if (code == 0 && fdatasync(fd) != 0)
        code = errno;
    if (code != 0) {
        fail(error, ioError("write", code));
        return Produced::Failed;
    }
    offset_ += length;
    if (!complete(error))
        return Produced::Failed;
    written_ = true;
    return Produced::Written;
}

void AtomicFileWriter::close()
{
    // A target written over already holds the text; any other is
    // replaced now. A failed rename leaves the target as it was.
    if (mode_ == Mode::Temporary && written_ && !failed_ && !writeOver_)
        pending_.replaceTarget();
    discard();
}

void AtomicFileWriter::discard()
{
    pending_.discard();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    mode_ = Mode::Closed;
}

}  // namespace kestrune
