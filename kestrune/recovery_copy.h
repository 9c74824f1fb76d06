// A copy of a file's bytes in the user's cache folder, made before the file
// itself is written over, so that a write that fails or is killed halfway
// leaves the old contents somewhere the message can name and the next open
// of the file can find.
//
// Each copy is a folder of its own, <recovery folder>/<name>.<date and
// time>, holding a record and the old bytes under the file's name; it is
// made under a hidden name and given its own once both are on the disk.
// The record says which file was written over (device, inode and path)
// and what the write was to leave in it: the old text's and the new text's
// length and a hash of each. With it, whoever opens the file next can tell
// a write that was cut short (the file is neither text: offer the copy)
// from one that completed, or never began, before its copy was removed
// (the file is one of the two: the copy has done its work and goes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrune {

// The folder the copies go to: kestrune/recovery in $XDG_CACHE_HOME, else
// in ~/.cache. Empty when the user has no home to find it in.
std::string recoveryFolder();

// A 64-bit FNV-1a hash of bytes, fed in pieces.
class ContentHash {
public:
    void add(const char *bytes, size_t n);
    // Adds n bytes of fd from offset at; false with errno set.
    bool addFile(int fd, off_t at, size_t n);
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

// What a write over a file was to leave in it.
struct WriteOverRecord {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;        // the file written over, links followed
    uint64_t oldLength = 0, oldHash = 0;
    uint64_t newLength = 0, newHash = 0;
};

class RecoveryCopy {
public:
    // Copies all of fd's bytes (fd open for reading, the file at path) to a
    // new copy folder, record first, then the bytes, on the disk when this
    // returns; newLength and newHash describe the text about to be written.
    // False with a message.
    bool make(int fd, const std::string &path, uint64_t newLength, uint64_t newHash, std::string &error);
    // The copied bytes.
    const std::string &path() const { return path_; }
    // Writes the copied bytes back over fd's and cuts it to their length.
    bool restoreInto(int fd) const;
    // Removes the copy and its record once the file it kept is no longer
    // needed. A copy that is not removed stays: that is what it is for.
    void remove();

private:
    std::string path_;
};

// The copies of writes over the file at path that were cut short, oldest
// first, as paths of the copied bytes. The copies of that file whose write
// needs no recovery (it completed, never began, or its copy was never
// whole) are removed on the way.
std::vector<std::string> interruptedWriteCopies(const std::string &path);

// Removes a copy interruptedWriteCopies named, with its record; false when
// copy is not such a copy.
bool removeRecoveryCopy(const std::string &copy);

}  // namespace kestrune
