/*
 * Keeps a file's old bytes and a record of the planned write in a private folder, then decides
 * from that record whether the write finished. make hashes the old text, fills a hidden folder and
 * renames it into view; after that, restoreInto and remove work from path_, the only state a
 * RecoveryCopy holds. interruptedWriteCopies scans the same folders later, possibly in another
 * process, and compares length and hash with the file as it is now. The folder names, the record
 * format and the hidden prefix are therefore shared rules: writer, scanner and cleaner must agree
 * on them.
 */
#include "recovery_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <memory>
#include <new>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "file_ops.h"
#include "pending_file.h"

namespace kestrune {

namespace {

// Makes each missing folder of an absolute path, private to the user.
bool makeFolders(const std::string &path)
{
    // The search starts after the leading slash. For "/a/b" the loop makes "/a" first; then find
    // gives npos, substr yields the whole path, and the loop ends after making that.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    // EEXIST is accepted above even when the name belongs to something other than a folder, so the
    // final path is checked here.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name short enough for a folder named after it and a time, cut at the
// start of a UTF-8 character so that it stays readable.
std::string cutName(const std::string &name)
{
    // The limit leaves room for what make appends: 200 bytes, 16 for the dot and time and at most
    // 5 for "-1000" come to 221, under the usual 255-byte limit for a name.
    size_t keep = std::min<size_t>(name.size(), 200);
    // Steps back while the first byte cut off is a continuation byte (10xxxxxx). If a three-byte
    // character fills bytes 199 to 201, name[200] is a continuation, so keep drops to 199 and the
    // whole character goes.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep);
}

// Local time to the second, or an empty string when it cannot be converted; make then leaves out
// the dot as well. Two copies in one second get the same stamp, which make settles with a number.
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
            // With HOME unset or relative, the password database is asked for the effective user's
            // folder. The entry belongs to the C library, so its string is copied into base before
            // any further lookup.
            const struct passwd *user = getpwuid(geteuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/')
            return {};
        base = std::string(home) + "/.cache";
    }
    return base + "/kestrune/recovery";
}

void ContentHash::add(const char *bytes, size_t n)
{
    uint64_t h = hash_;
    for (size_t k = 0; k < n; ++k) {
        // The cast matters where char is signed: a byte such as 0x80 would otherwise be
        // sign-extended and flip the upper 56 bits too. As the state is carried from byte to byte,
        // adding "ab" equals adding "a" and then "b".
        h ^= static_cast<unsigned char>(bytes[k]);
        h *= 0x100000001b3ull;
    }
    hash_ = h;
}

// Reads with pread, so the descriptor's own position stays put. After a failure the hash already
// includes the pieces read before it and must not be used.
bool ContentHash::addFile(int fd, off_t at, size_t n)
{
    constexpr size_t kChunk = size_t(1) << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    if (!buffer) {
        errno = ENOMEM;
        return false;
    }
    while (n > 0) {
        const ssize_t r = ::pread(fd, buffer.get(), std::min(n, kChunk), at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            // End of file before n bytes is a failure, but pread sets no errno for it; EIO gives
            // the caller something to report.
            if (r == 0)
                errno = EIO;
            return false;
        }
        add(buffer.get(), size_t(r));
        at += r;
        n -= size_t(r);
    }
    return true;
}

namespace {

constexpr const char *kRecordName = "record";
// parseRecord refuses a text that does not begin with exactly these bytes, so a change here makes
// existing records unreadable.
constexpr const char *kRecordHeader = "kestrune write-over 1\n";

std::string recordText(const WriteOverRecord &r)
{
    // Large enough for any values: with 20-digit decimals and 16-digit hashes the text is 144
    // characters.
    char numbers[256];
    std::snprintf(numbers, sizeof numbers, "device %llu\ninode %llu\nold %llu %016llx\nnew %llu %016llx\npath ",
                  static_cast<unsigned long long>(r.device), static_cast<unsigned long long>(r.inode),
                  static_cast<unsigned long long>(r.oldLength), static_cast<unsigned long long>(r.oldHash),
                  static_cast<unsigned long long>(r.newLength), static_cast<unsigned long long>(r.newHash));
    // The path comes last and runs to the end: it may hold any byte but NUL.
    return kRecordHeader + std::string(numbers) + r.path;
}

// Fills r field by field before the path is checked, so r means nothing when this returns false.
bool parseRecord(const std::string &text, WriteOverRecord &r)
{
    const size_t header = std::strlen(kRecordHeader);
    if (text.compare(0, header, kRecordHeader) != 0)
        return false;
    unsigned long long device = 0, inode = 0, oldLength = 0, oldHash = 0, newLength = 0, newHash = 0;
    int used = 0;
    // %n is not counted among the six conversions. It stores how many characters were consumed,
    // and used stays 0 if the text stops matching before "path", which the second test catches.
    if (std::sscanf(text.c_str() + header, "device %llu\ninode %llu\nold %llu %llx\nnew %llu %llx\npath %n", &device,
                    &inode, &oldLength, &oldHash, &newLength, &newHash, &used) != 6 ||
        used <= 0)
        return false;
    r.device = dev_t(device);
    r.inode = ino_t(inode);
    r.oldLength = oldLength;
    r.oldHash = oldHash;
    r.newLength = newLength;
    r.newHash = newHash;
    r.path = text.substr(header + size_t(used));
    return !r.path.empty() && r.path[0] == '/';
}

// A small regular file's bytes, read without following a link or waiting
// on a FIFO.
bool readSmallFile(const std::string &path, std::string &out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The size is checked before the buffer is allocated, so a huge file under the record's name
    // costs no memory.
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 65536;
    out.assign(ok ? size_t(st.st_size) : 0, '\0');
    const bool read = ok && ::pread(fd, out.data(), out.size(), 0) == ssize_t(out.size());
    ::close(fd);
    return read;
}

// If the time cannot be read, made keeps the caller's value and the record still counts;
// interruptedWriteCopies passes in zero, which sorts such a copy first.
bool readRecord(const std::string &folder, WriteOverRecord &r, struct timespec *made = nullptr)
{
    std::string text;
    if (!readSmallFile(folder + "/" + kRecordName, text) || !parseRecord(text, r))
        return false;
    struct stat st;
    if (made != nullptr && lstat((folder + "/" + kRecordName).c_str(), &st) == 0)
        *made = st.st_mtim;
    return true;
}

// Removes a copy folder's files and the folder.
void removeFolderFiles(const std::string &folder, const std::string &name)
{
    // The bytes go before the record. A kill in between leaves a record without bytes, which
    // interruptedWriteCopies recognises and clears; bytes without a record would be passed over by
    // every scan.
    unlink((folder + "/" + name).c_str());
    unlink((folder + "/" + kRecordName).c_str());
    // Fails on a folder that still holds anything else, so unexpected files are not lost.
    rmdir(folder.c_str());
}

// A copy folder being made: ".making-<process>-<n>".
constexpr const char *kMaking = ".making-";

std::string makingPrefix()
{
    return kMaking + std::to_string(getpid()) + "-";
}

// Removes the copy folders that killed processes left half made or half
// removed: the hidden ones whose process is gone.
void removeStaleMakings(const std::string &folder)
{
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    while (dir) {
        const dirent *e = readdir(dir.get());
        if (e == nullptr)
            break;
        const std::string entry = e->d_name;
        if (entry.compare(0, std::strlen(kMaking), kMaking) != 0)
            continue;
        // Parsing stops at the second dash: ".making-4321-0" gives 4321. A name without digits
        // gives 0 and is skipped below, which also matters because kill treats 0 and negative
        // numbers as groups of processes.
        const long pid = std::strtol(entry.c_str() + std::strlen(kMaking), nullptr, 10);
        struct stat st;
        const std::string path = folder + "/" + entry;
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves that
        // it is gone; EPERM means it lives under another user. If the number has been reused, the
        // leftover stays until a later look.
        if (pid <= 0 || (kill(pid_t(pid), 0) == 0 || errno != ESRCH) || lstat(path.c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            continue;
        std::unique_ptr<DIR, int (*)(DIR *)> inner(opendir(path.c_str()), closedir);
        while (inner) {
            const dirent *f = readdir(inner.get());
            if (f == nullptr)
                break;
            if (std::strcmp(f->d_name, ".") != 0 && std::strcmp(f->d_name, "..") != 0)
                unlinkat(dirfd(inner.get()), f->d_name, 0);
        }
        rmdir(path.c_str());
    }
}

// Removes a copy folder: first out of sight under a hidden name, so that a
// kill halfway leaves nothing that looks like a copy.
void removeCopyFolder(const std::string &folder, const WriteOverRecord &r)
{
    const std::string hidden = dirName(folder) + "/" + makingPrefix() + "gone";
    // A folder still under its hidden name needs no renaming. If the rename fails, for instance
    // because an earlier "gone" folder still has files in it, the copy is removed where it stands.
    if (baseName(folder).compare(0, std::strlen(kMaking), kMaking) != 0 && rename(folder.c_str(), hidden.c_str()) == 0) {
        removeFolderFiles(hidden, baseName(r.path));
        return;
    }
    removeFolderFiles(folder, baseName(r.path));
}

// Writes bytes to a new file name in folder, on the disk when it returns.
bool publish(const std::string &folder, const std::string &name, const std::function<bool(int)> &fill,
             std::string &published)
{
    PendingFile file;
    // The bytes are flushed before the file gets its name. A published name other than the one
    // asked for counts as failure, since the files are later looked up by fixed names.
    return file.create(folder, name) && fill(file.fd()) && fdatasync(file.fd()) == 0 &&
           file.publishAsNew(name, published) && baseName(published) == name;
}

}  // namespace

bool RecoveryCopy::make(int fd, const std::string &path, uint64_t newLength, uint64_t newHash, std::string &error)
{
    const std::string folder = recoveryFolder();
    const std::string name = baseName(path);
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
    WriteOverRecord record;
    // Device and inode identify the file itself, so they match whichever of its hard links is
    // opened later.
    record.device = st.st_dev;
    record.inode = st.st_ino;
    record.path = path;
    record.oldLength = uint64_t(st.st_size);
    record.newLength = newLength;
    record.newHash = newHash;
    ContentHash old;
    // The old text is hashed before anything is written over it; later, this hash shows whether
    // the file still holds that text.
    if (!old.addFile(fd, 0, size_t(st.st_size)))
        return failed(errno);
    record.oldHash = old.value();

    // A folder of its own, the record and the bytes in it, made under a
    // hidden name that says which process makes it and given its name once
    // whole: a kill leaves a copy folder complete or one the next look
    // removes.
    removeStaleMakings(folder);
    std::string making;
    // The process number keeps other processes apart; the counter steps past folders this process
    // is already making, or that an earlier one with the same number left.
    for (int k = 0; k < 1000 && making.empty(); ++k) {
        const std::string candidate = folder + "/" + makingPrefix() + std::to_string(k);
        if (mkdir(candidate.c_str(), 0700) == 0)
            making = candidate;
        else if (errno != EEXIST)
            return failed(errno);
    }
    if (making.empty())
        return failed(EEXIST);
    const std::string text = recordText(record);
    std::string published;
    if (!publish(making, kRecordName, [&](int out) { return writeAll(out, text.data(), text.size(), 0); },
                 published) ||
        !publish(making, name, [&](int out) { return copyRange(fd, 0, out, 0, size_t(st.st_size)); }, published)) {
        // Saved first, because the removal makes system calls that may change errno.
        const int code = errno;
        removeCopyFolder(making, record);
        return failed(code);
    }
    const std::string stamp = timeStamp();
    const std::string stem = folder + "/" + cutName(name) + (stamp.empty() ? "" : "." + stamp);
    std::string copyFolder;
    for (int k = 1; k <= 1000 && copyFolder.empty(); ++k) {
        // The first try has no number, and later ones end in "-2", "-3" and so on.
        const std::string candidate = stem + (k == 1 ? std::string() : "-" + std::to_string(k));
        // A plain rename would silently take the place of an empty folder of that name; with
        // RENAME_NOREPLACE a taken name is an error, and the next number is tried.
        if (renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
            copyFolder = candidate;
        else if (errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    if (copyFolder.empty()) {
        const int code = errno;
        removeCopyFolder(making, record);
        return failed(code);
    }
    syncFolder(folder);
    // Set only once the copy is whole and named. Until then path_ is empty, and restoreInto and
    // remove do nothing.
    path_ = copyFolder + "/" + name;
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
    // If the old text had 100 bytes and the failed write grew the file to 140, the copy rewrites
    // the first 100 and ftruncate drops the other 40. The flush belongs to success because the
    // caller removes the copy on true.
    const bool ok = fstat(from, &st) == 0 && copyRange(from, 0, fd, 0, size_t(st.st_size)) &&
                    ftruncate(fd, st.st_size) == 0 && fdatasync(fd) == 0;
    ::close(from);
    return ok;
}

void RecoveryCopy::remove()
{
    if (path_.empty())
        return;
    WriteOverRecord r;
    r.path = "/" + baseName(path_);
    removeCopyFolder(dirName(path_), r);
    path_.clear();
}

std::vector<std::string> interruptedWriteCopies(const std::string &path)
{
    const std::string folder = recoveryFolder();
    const std::string target = followLinks(path);
    if (folder.empty() || target.empty())
        return {};
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    bool hashed = false, hashFailed = false;
    uint64_t hash = 0;
    // Hashes the file at most once, and only when a record's length matches, so a large file is
    // not read without need and several copies share the result.
    const auto fileHash = [&] {
        if (!hashed) {
            ContentHash h;
            hashFailed = !h.addFile(fd, 0, size_t(st.st_size));
            hash = h.value();
            hashed = true;
        }
        return hash;
    };
    struct Found {
        struct timespec made;
        std::string copy;
    };
    std::vector<Found> found;
    removeStaleMakings(folder);
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    while (dir) {
        const dirent *e = readdir(dir.get());
        if (e == nullptr)
            break;
        const std::string entry = e->d_name;
        // Skips "." and "..", folders that live processes are still making, and any that
        // removeCopyFolder hides during this very scan.
        if (entry.empty() || entry[0] == '.')
            continue;
        const std::string copyFolder = folder + "/" + entry;
        WriteOverRecord r;
        struct timespec made {};
        if (!readRecord(copyFolder, r, &made) || r.device != st.st_dev || r.inode != st.st_ino)
            continue;
        // The recorded name must still lead to this file: an inode number
        // is used again once its file is gone.
        struct stat named;
        const std::string recorded = followLinks(r.path);
        if (recorded.empty() || stat(recorded.c_str(), &named) != 0 || named.st_dev != st.st_dev ||
            named.st_ino != st.st_ino)
            continue;
        const std::string copy = copyFolder + "/" + baseName(r.path);
        struct stat copied;
        if (lstat(copy.c_str(), &copied) != 0) {
            // A record without its bytes: whatever cut the removal short,
            // the copy is gone already.
            removeCopyFolder(copyFolder, r);
            continue;
        }
        if (!S_ISREG(copied.st_mode))
            continue;
        const uint64_t size = uint64_t(st.st_size);
        // hashFailed is set inside fileHash, so it has to be tested after the call. If the file
        // cannot be read, neither test holds and the copy is kept and listed.
        const bool isNew = size == r.newLength && fileHash() == r.newHash && !hashFailed;
        // Take an old length of 100 and a new one of 140: a file of 120 bytes matches neither and
        // is never hashed, while one of 140 bytes counts as finished only if its hash is the new
        // one.
        const bool isOld = size == r.oldLength && fileHash() == r.oldHash && !hashFailed;
        if (isNew || isOld) {
            removeCopyFolder(copyFolder, r);
            continue;
        }
        found.push_back({made, copy});
    }
    ::close(fd);
    // Orders by the record's modification time, which is finer than the seconds in the folder name
    // and does not jump when local time changes.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.made.tv_sec != b.made.tv_sec ? a.made.tv_sec < b.made.tv_sec : a.made.tv_nsec < b.made.tv_nsec;
    });
    std::vector<std::string> copies;
    for (const Found &f : found)
        copies.push_back(f.copy);
    return copies;
}

bool removeRecoveryCopy(const std::string &copy)
{
    const std::string copyFolder = dirName(copy);
    WriteOverRecord r;
    // Deletes only what has the shape make gives a copy: a folder directly inside the recovery
    // folder, with a readable record whose path ends in the same file name. The comparison is
    // textual, so another spelling of the same path is refused.
    if (recoveryFolder().empty() || dirName(copyFolder) != recoveryFolder() || !readRecord(copyFolder, r) ||
        baseName(copy) != baseName(r.path))
        return false;
    removeCopyFolder(copyFolder, r);
    return true;
}

}  // namespace kestrune
