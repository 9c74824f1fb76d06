/*
 * Keeps the old bytes of an open file in the user's cache folder and can write them back. make()
 * settles the folder, fills a pending file there, flushes it and only then publishes it under a
 * time-stamped name. The published path lands in path_, which restoreInto() and remove() work
 * from, so make() has to succeed before either has an effect.
 */
#include "recovery_copy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_ops.h"
#include "pending_file.h"

namespace kestrune {

namespace {

// Makes each missing folder of an absolute path, private to the user.
bool makeFolders(const std::string &path)
{
    // The search starts past the leading '/'. For "/a/b" the passes make "/a" and then, with at at
    // npos, the whole path.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    // EEXIST is also what a plain file of that name gives, so the result is checked to be a
    // folder.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string timeStamp()
{
    const time_t now = time(nullptr);
    struct tm local;
    char text[32] = "";
    if (localtime_r(&now, &local) != nullptr)
        strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

std::string recoveryFolder()
{
    // The XDG rules: a relative $XDG_CACHE_HOME is to be ignored.
    const char *cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache != nullptr && cache[0] == '/') {
        base = cache;
    } else {
        const char *home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const struct passwd *user = getpwuid(geteuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/')
            return {};
        base = std::string(home) + "/.cache";
    }
    return base + "/kestrune/recovery";
}

bool RecoveryCopy::make(int fd, const std::string &name, std::string &error)
{
    const std::string folder = recoveryFolder();
    // Callers pass errno by value, before building the message can change it.
    auto failed = [&](int code) {
        error = "Could not keep a copy of the file " +
                (folder.empty() ? std::string("(there is no cache folder)") : "in " + folder) +
                " before writing over it: " + std::strerror(code) + ".";
        return false;
    };
    if (folder.empty())
        return failed(ENOENT);
    if (!makeFolders(folder))
        return failed(errno);
    struct stat st;
    if (fstat(fd, &st) != 0)
        return failed(errno);
    PendingFile copy;
    if (!copy.create(folder, name))
        return failed(errno);
    // Flushed before it is published, so the final name never stands for bytes still in memory.
    if (!copyRange(fd, 0, copy.fd(), 0, size_t(st.st_size)) || fdatasync(copy.fd()) != 0)
        return failed(errno);
    std::string stamp = timeStamp();
    if (!copy.publishAsNew(name + (stamp.empty() ? "" : "." + stamp), path_))
        return failed(errno);
    return true;
}

bool RecoveryCopy::restoreInto(int fd) const
{
    if (path_.empty())
        return false;
    const int from = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    struct stat st;
    // The cut comes after the copy: with 10 old bytes over 14 new ones, bytes 10 to 13 would
    // otherwise remain.
    const bool ok = fstat(from, &st) == 0 && copyRange(from, 0, fd, 0, size_t(st.st_size)) &&
                    ftruncate(fd, st.st_size) == 0 && fdatasync(fd) == 0;
    ::close(from);
    return ok;
}

void RecoveryCopy::remove()
{
    if (!path_.empty())
        unlink(path_.c_str());
    path_.clear();
}

}  // namespace kestrune
