#include "streams.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "parallel.h"

namespace kestrune {

namespace {

std::string dirName(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names once symbolic links are followed; a link to
// a missing file names that missing file. Empty after too many links.
std::string followLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || size_t(n) >= link.size())
            return {};
        link.resize(size_t(n));
        path = link[0] == '/' ? link : dirName(path) + "/" + link;
    }
    errno = ELOOP;
    return {};
}

mode_t currentUmask()
{
    // Reading the mask through /proc leaves it alone; setting it to read it
    // would race with other threads creating files.
    if (FILE *f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                found = true;
                break;
            }
        std::fclose(f);
        if (found)
            return mode_t(mask);
    }
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// Writes all n bytes at offset at, or where the file stands when at is
// negative (a pipe or device).
bool writeAll(int fd, const char *p, size_t n, off_t at = -1)
{
    while (n > 0) {
        ssize_t w = at < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, at);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
        if (at >= 0)
            at += w;
    }
    return true;
}

// The message for a failed read or write ("read", "write") with errno code.
std::string ioError(const char *what, int code)
{
    return std::string("Could not ") + what + " the file: " + std::strerror(code) + ".";
}

// Below this size a file is read by one thread.
constexpr size_t kParallelRead = size_t(8) << 20;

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

bool FileReader::open()
{
    if (fd_ >= 0)
        return false;
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void FileReader::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::shared_ptr<Buffer> FileReader::read(size_t limit, std::string &error)
{
    auto buffer = std::make_shared<Buffer>();
    struct stat st;
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        size_t expected = size_t(st.st_size) + 1;
        buffer->reserve(limit > 0 && limit < expected ? limit : expected);
        const off_t at = lseek(fd_, 0, SEEK_CUR);
        if (at >= 0 && at < st.st_size) {
            size_t left = size_t(st.st_size - at);
            if (limit > 0)
                left = std::min(left, limit);
            if (left >= kParallelRead) {
                ssize_t n = readInParallel(fd_, buffer->ensure(left), left, at);
                if (n < 0) {
                    error = ioError("read", errno);
                    return nullptr;
                }
                buffer->advance(size_t(n));
                // Whatever follows (a file that grew or shrank) is read as usual.
                if (lseek(fd_, at + off_t(n), SEEK_SET) < 0) {
                    error = ioError("read", errno);
                    return nullptr;
                }
            }
        }
    }
    for (;;) {
        size_t want = 1 << 20;
        if (limit > 0) {
            if (buffer->size() >= limit)
                break;
            want = std::min(want, limit - buffer->size());
        }
        // Use the room reserved for the file before growing the buffer.
        if (buffer->room() > 0)
            want = std::min(want, buffer->room());
        char *o = buffer->ensure(want);
        ssize_t n = ::read(fd_, o, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = ioError("read", errno);
            return nullptr;
        }
        if (n == 0)
            break;
        buffer->advance(size_t(n));
    }
    return buffer;
}

// --- writing -------------------------------------------------------------------

bool AtomicFileWriter::open()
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
        mode_ = Mode::InPlace;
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
    if (exists) {
        // Replacing a file that may not be written would bypass its protection.
        targetFd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (targetFd < 0)
            return false;
    }
    std::string temp = dirName(target_) + "/." + baseName(target_) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) {
        mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
        if (exists && (st.st_uid != geteuid() || st.st_gid != getegid())) {
            // Keeping the owner needs privileges; without them the file
            // becomes the writer's, as any editor's replacement would.
            if (fchown(fd, st.st_uid, st.st_gid) != 0) {
            }
        }
        if (fchmod(fd, mode) != 0) {
            ::close(fd);
            unlink(temp.c_str());
            if (targetFd >= 0)
                ::close(targetFd);
            return false;
        }
        if (targetFd >= 0)
            ::close(targetFd);
        fd_ = fd;
        temp_ = temp;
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

bool AtomicFileWriter::write(const char *bytes, size_t n, std::string &error)
{
    if (mode_ == Mode::Closed || failed_) {
        error = "The stream is not open for writing.";
        return false;
    }
    bool ok;
    if (mode_ == Mode::Temporary) {
        ok = writeAll(fd_, bytes, n) && fdatasync(fd_) == 0;
    } else {
        struct stat st;
        const bool regular = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
        // Reserve the space first where the file system can, so that a full
        // disk is found before the old contents are overwritten.
        ok = !regular || n == 0 ||
             fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(offset_), off_t(n)) == 0 ||
             errno == EOPNOTSUPP || errno == ENOSYS;
        if (ok)
            ok = writeAll(fd_, bytes, n, regular ? off_t(offset_) : -1);
        if (ok && regular)
            ok = ftruncate(fd_, off_t(offset_ + n)) == 0 && fdatasync(fd_) == 0;
    }
    if (!ok) {
        error = ioError("write", errno);
        failed_ = true;
        return false;
    }
    offset_ += n;
    written_ = true;
    return true;
}

AtomicFileWriter::Produced AtomicFileWriter::writeInPieces(const Producer &produce, size_t &length,
                                                           std::string &error)
{
    if (!takesPieces()) {
        error = "The stream is not open for writing.";
        return Produced::Failed;
    }
    FilePieces pieces(fd_, offset_);
    bool produced = false;
    int flushError = 0;
    try {
        BackgroundFlush flusher(fd_);
        produced = produce(pieces, length);
        flushError = flusher.stop();
    } catch (...) {
        // Part of a text may be in the file: it must never replace the target.
        failed_ = true;
        throw;
    }
    if (!produced && !pieces.failed() && flushError == 0) {
        // The producer stopped early: cut off what it had delivered.
        if (ftruncate(fd_, off_t(offset_)) == 0)
            return Produced::Refused;
        flushError = errno;
    }
    int code = pieces.failed() ? pieces.error() : flushError;
    if (code == 0 && fdatasync(fd_) != 0)
        code = errno;
    if (code != 0) {
        error = ioError("write", code);
        failed_ = true;
        return Produced::Failed;
    }
    offset_ += length;
    written_ = true;
    return Produced::Written;
}

void AtomicFileWriter::close()
{
    if (mode_ == Mode::Temporary && written_ && !failed_) {
        ::close(fd_);
        fd_ = -1;
        if (rename(temp_.c_str(), target_.c_str()) == 0) {
            temp_.clear();
            int dir = ::open(dirName(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                fsync(dir);
                ::close(dir);
            }
        }
    }
    discard();
}

void AtomicFileWriter::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        unlink(temp_.c_str());
    temp_.clear();
    mode_ = Mode::Closed;
}

}  // namespace kestrune
