#include "streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool writeAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool writeAllAt(int fd, const char *p, size_t n, off_t at)
{
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
        at += w;
    }
    return true;
}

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
    }
    for (;;) {
        size_t want = 1 << 20;
        if (limit > 0) {
            if (buffer->size() >= limit)
                break;
            want = std::min(want, limit - buffer->size());
        }
        char *o = buffer->ensure(want);
        ssize_t n = ::read(fd_, o, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::string("Could not read the file: ") + std::strerror(errno) + ".";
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
            ok = regular ? writeAllAt(fd_, bytes, n, off_t(offset_)) : writeAll(fd_, bytes, n);
        if (ok && regular)
            ok = ftruncate(fd_, off_t(offset_ + n)) == 0 && fdatasync(fd_) == 0;
    }
    if (!ok) {
        error = std::string("Could not write the file: ") + std::strerror(errno) + ".";
        failed_ = true;
        return false;
    }
    offset_ += n;
    written_ = true;
    return true;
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
