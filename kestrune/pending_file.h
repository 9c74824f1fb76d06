// A new file that appears under its name only once it is complete.
#pragma once

#include <string>
#include <sys/types.h>

namespace kestrune {

// Where the file system allows it the file has no name at all while it is
// written (O_TMPFILE), so a process killed meanwhile leaves nothing behind.
// Elsewhere it is written under a hidden name, ".<name>.ks-XXXXXX.tmp" in
// the same folder, and holds a lock on that file for as long as it lives;
// creating a pending file removes such files for the same name that a
// killed process left behind: hidden files of that pattern, owned by this
// user, that nobody holds locked.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { discard(); }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Starts a file for folder/name, open for reading and writing with mode
    // 0600. False with errno set. allowNameless false always takes the
    // named way (for tests of file systems without nameless files).
    bool create(const std::string &folder, const std::string &name, bool allowNameless = true);
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    // Gives a nameless file its hidden name, the step before it can
    // replace a file: done last, so that a kill leaves a name behind only
    // in the moment between this and replaceTarget(). False with errno set.
    bool nameTemporarily();
    // Replaces folder/name by the file with one rename (after giving a
    // nameless file its hidden name). False with errno set; the target is
    // then as it was.
    bool replaceTarget();
    // Gives the file a name of its own in its folder that no file has yet:
    // stem, or stem-2, stem-3 ... False with errno set.
    bool publishAsNew(const std::string &stem, std::string &published);

    // Removes the file unless it was published or replaced its target.
    void discard();

    // The hidden name of a pending file for name, without its six random
    // characters, for the clean-up.
    static std::string hiddenPrefix(const std::string &name);
    static constexpr const char *kHiddenSuffix = ".tmp";

private:
    bool createNamed();

    std::string folder_;
    std::string name_;
    std::string hidden_;  // the hidden name's full path, once it has one
    int fd_ = -1;
};

// Removes the stale pending files for name in folder (see PendingFile).
void removeStalePendingFiles(const std::string &folder, const std::string &name);

}  // namespace kestrune
