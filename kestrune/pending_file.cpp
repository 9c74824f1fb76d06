#include "pending_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_ops.h"

namespace kestrune {

namespace {

constexpr size_t kRandomChars = 6;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string randomChars()
{
    unsigned char bytes[kRandomChars];
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        // Only uniqueness matters here, not secrecy.
        const uint64_t mix = uint64_t(getpid()) * 0x9E3779B97F4A7C15ull ^ uint64_t(time(nullptr)) ^
                             reinterpret_cast<uintptr_t>(&bytes);
        for (size_t k = 0; k < kRandomChars; ++k)
            bytes[k] = static_cast<unsigned char>(mix >> (8 * k));
    }
    std::string s;
    for (unsigned char b : bytes)
        s += kAlphabet[b % (sizeof kAlphabet - 1)];
    return s;
}

bool isRandomChar(char c)
{
    return std::memchr(kAlphabet, c, sizeof kAlphabet - 1) != nullptr;
}

// The path through which a nameless file's descriptor can be linked; it
// needs /proc, which a sandbox may lack.
std::string procPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool canLinkNameless()
{
    return access("/proc/self/fd", X_OK) == 0;
}

// Links a nameless file's descriptor under path; EEXIST when path exists.
bool linkNameless(int fd, const std::string &path)
{
    if (linkat(AT_FDCWD, procPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int code = errno;
    if (code == EEXIST)
        return false;
    // Without /proc, privileged processes may link the descriptor itself.
    if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    errno = errno == EEXIST ? EEXIST : code;
    return false;
}

bool sameFile(int fd, const std::string &path)
{
    struct stat a, b;
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string PendingFile::hiddenPrefix(const std::string &name)
{
    // The hidden name must fit in a name's 255 bytes: a long name is cut, at
    // the start of a UTF-8 character so the result stays readable.
    constexpr size_t kKept = 200;
    size_t keep = name.size();
    if (keep > kKept) {
        keep = kKept;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return "." + name.substr(0, keep) + ".ks-";
}

bool PendingFile::create(const std::string &folder, const std::string &name, bool allowNameless)
{
    discard();
    folder_ = folder;
    name_ = name;
    removeStalePendingFiles(folder, name);
    if (allowNameless && canLinkNameless()) {
        int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Held for the file's life: once it has its hidden name, the
            // clean-up of other saves leaves it alone.
            flock(fd, LOCK_EX | LOCK_NB);
            fd_ = fd;
            return true;
        }
        // File systems without nameless files refuse them in several ways;
        // a folder that takes no file at all refuses the named way too.
    }
    return createNamed();
}

bool PendingFile::createNamed()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder_ + "/" + hiddenPrefix(name_) + "XXXXXX" + kHiddenSuffix;
        int fd = mkostemps(path.data(), int(std::strlen(kHiddenSuffix)), O_CLOEXEC);
        if (fd < 0)
            return false;
        // Between creating and locking, another save's clean-up may have
        // taken the file for a stale one: then it is not ours any more.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) {
            fd_ = fd;
            hidden_ = path;
            return true;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return false;
}

bool PendingFile::nameTemporarily()
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (!hidden_.empty())
        return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder_ + "/" + hiddenPrefix(name_) + randomChars() + kHiddenSuffix;
        if (linkNameless(fd_, path)) {
            hidden_ = path;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool PendingFile::replaceTarget()
{
    if (!nameTemporarily())
        return false;
    if (rename(hidden_.c_str(), (folder_ + "/" + name_).c_str()) != 0)
        return false;
    hidden_.clear();
    syncFolder(folder_);
    discard();
    return true;
}

bool PendingFile::publishAsNew(const std::string &stem, std::string &published)
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    for (int k = 1; k <= 1000; ++k) {
        const std::string path = folder_ + "/" + stem + (k == 1 ? std::string() : "-" + std::to_string(k));
        // Linking never replaces an existing file, as a rename would.
        const bool linked = hidden_.empty() ? linkNameless(fd_, path) : link(hidden_.c_str(), path.c_str()) == 0;
        if (linked) {
            if (!hidden_.empty())
                unlink(hidden_.c_str());
            hidden_.clear();
            syncFolder(folder_);
            published = path;
            discard();
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

void PendingFile::discard()
{
    // The name goes first: while the lock is held nobody else removes it.
    if (!hidden_.empty())
        unlink(hidden_.c_str());
    hidden_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void removeStalePendingFiles(const std::string &folder, const std::string &name)
{
    const std::string prefix = PendingFile::hiddenPrefix(name);
    const std::string suffix = PendingFile::kHiddenSuffix;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return;
    while (const dirent *e = readdir(dir.get())) {
        const std::string entry = e->d_name;
        if (entry.size() != prefix.size() + kRandomChars + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
            entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        bool random = true;
        for (size_t k = 0; k < kRandomChars; ++k)
            random = random && isRandomChar(entry[prefix.size() + k]);
        if (!random)
            continue;
        const std::string path = folder + "/" + entry;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // Ours: a plain file of this user that no living save holds locked,
        // still under the name it was found by.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path))
            unlink(path.c_str());
        ::close(fd);
    }
}

}  // namespace kestrune
