/*
 * Wraps POSIX calls that resolve paths, write and copy bytes, read the umask and sync a folder.
 * The copy tries the kernel's file-to-file call first and finishes what remains through a heap
 * buffer and the full-write loop. The write and copy loops retry after EINTR and leave the cause
 * in errno when they return false.
 */
#include "file_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {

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

std::string followLinks(std::string path)
{
    // The hop limit ends a chain of links that leads back to itself.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        // The extra byte reveals truncation: if readlink fills the whole buffer, the target may be
        // longer than lstat said. Some links report size 0, hence the fallback length.
        std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || size_t(n) >= link.size())
            return {};
        link.resize(size_t(n));
        // A relative target counts from the folder holding the link: /a/b pointing to c becomes
        // /a/c.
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
    // Without a Umask line in /proc the mask can only be read by setting it, so it is put back at
    // once.
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

bool writeAll(int fd, const char *p, size_t n, off_t at)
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

bool copyRange(int from, off_t fromAt, int to, off_t toAt, size_t n)
{
    // The kernel copies without a trip through user space, and shares the
    // blocks where the file system can.
    while (n > 0) {
        // The call advances both offsets itself, so the buffered loop below can take over exactly
        // where this one stops.
        ssize_t c = copy_file_range(from, &fromAt, to, &toAt, n, 0);
        if (c < 0 && errno == EINTR)
            continue;
        // These errors mean the kernel cannot copy between this pair of files, not that the data
        // is unreadable.
        if (c < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            break;
        if (c < 0)
            return false;
        if (c == 0) {
            errno = EIO;
            return false;
        }
        n -= size_t(c);
    }
    constexpr size_t kChunk = size_t(1) << 20;
    std::unique_ptr<char[]> buffer;
    // Allocated without throwing, so that a lack of memory is reported through errno like the
    // other failures.
    if (n > 0)
        buffer.reset(new (std::nothrow) char[kChunk]);
    if (n > 0 && !buffer) {
        errno = ENOMEM;
        return false;
    }
    while (n > 0) {
        ssize_t r = ::pread(from, buffer.get(), std::min(n, kChunk), fromAt);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0) {
            errno = EIO;
            return false;
        }
        if (!writeAll(to, buffer.get(), size_t(r), toAt))
            return false;
        fromAt += r;
        toAt += r;
        n -= size_t(r);
    }
    return true;
}

void syncFolder(const std::string &folder)
{
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
}

std::string ioError(const char *what, int code)
{
    return std::string("Could not ") + what + " the file: " + std::strerror(code) + ".";
}

}  // namespace kestrune
