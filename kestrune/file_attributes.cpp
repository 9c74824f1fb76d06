/*
 * Makes one open file's extended attributes match another's. It lists the names on both, removes
 * from the target those the source lacks, then reads and sets the source's one at a time. Lists
 * and values are read in two calls, one for the size and one for the bytes, with a new try when
 * the data has outgrown the buffer in between.
 */
#include "file_attributes.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace kestrune {

namespace {

constexpr const char *kSystemLabel = "security.selinux";

// A file system without extended attributes counts as having an empty list; other errors make
// names fail.
bool unsupported(int code)
{
    return code == ENOTSUP || code == ENOSYS;
}

// The names of fd's attributes; false with errno set.
bool names(int fd, std::vector<std::string> &out)
{
    out.clear();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0)
            return unsupported(errno);
        // The spare byte keeps the size above 0, since a call with size 0 would report the length
        // and fill in nothing.
        std::vector<char> list(size_t(size) + 1);
        const ssize_t got = flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue;  // grew meanwhile
        if (got < 0)
            return unsupported(errno);
        for (size_t at = 0; at < size_t(got);) {
            // The names lie end to end, each closed by a zero byte: after "user.a" at 0 the next
            // begins at 7.
            const std::string name(list.data() + at);
            at += name.size() + 1;
            if (!name.empty() && name != kSystemLabel)
                out.push_back(name);
        }
        return true;
    }
    errno = ERANGE;
    return false;
}

bool value(int fd, const std::string &name, std::vector<char> &out)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        out.resize(size_t(size));
        const ssize_t got = fgetxattr(fd, name.c_str(), out.data(), out.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        out.resize(size_t(got));
        return true;
    }
    errno = ERANGE;
    return false;
}

}  // namespace

bool copyExtendedAttributes(int from, int to)
{
    std::vector<std::string> kept, present;
    if (!names(from, kept) || !names(to, present))
        return false;
    for (const std::string &name : present) {
        bool wanted = false;
        for (const std::string &k : kept)
            wanted = wanted || k == name;
        // ENODATA means that the attribute has already gone, which is the result wanted here.
        if (!wanted && fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    std::vector<char> bytes;
    for (const std::string &name : kept) {
        if (!value(from, name, bytes)) {
            if (errno == ENODATA)
                continue;  // removed meanwhile
            return false;
        }
        if (fsetxattr(to, name.c_str(), bytes.data(), bytes.size(), 0) != 0)
            return false;
    }
    return true;
}

}  // namespace kestrune
