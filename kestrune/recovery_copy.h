// A copy of a file's bytes in the user's cache folder, made before the file
// itself is written over, so that a write that fails or is killed halfway
// leaves the old contents somewhere the message can name.
#pragma once

#include <string>

namespace kestrune {

// The folder the copies go to: kestrune/recovery in $XDG_CACHE_HOME, else
// in ~/.cache. Empty when the user has no home to find it in.
std::string recoveryFolder();

class RecoveryCopy {
public:
    // Copies all of fd's bytes (fd open for reading) to a new file
    // <folder>/<name>.<date and time>, on the disk when this returns. The
    // copy only appears once complete. False with a message.
    bool make(int fd, const std::string &name, std::string &error);
    const std::string &path() const { return path_; }
    // Writes the copied bytes back over fd's and cuts it to their length.
    bool restoreInto(int fd) const;
    // Removes the copy once the file it kept is no longer needed. A copy
    // that is not removed stays: that is what it is for.
    void remove();

private:
    std::string path_;
};

}  // namespace kestrune
