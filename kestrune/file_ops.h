// Small POSIX file helpers shared by the streams, the pending files and the
// recovery copies.
#pragma once

#include <string>
#include <sys/types.h>

namespace kestrune {

// The folder part of a path ("." when it has none) and the last part.
std::string dirName(const std::string &path);
std::string baseName(const std::string &path);

// The file a path finally names once symbolic links are followed; a link to
// a missing file names that missing file. Empty after too many links.
std::string followLinks(std::string path);

// The process's file creation mask, read without changing it.
mode_t currentUmask();

// Writes all n bytes at offset at, or where the file stands when at is
// negative (a pipe or device). False with errno set.
bool writeAll(int fd, const char *p, size_t n, off_t at = -1);

// Copies n bytes of from, starting at its offset fromAt, to to at toAt.
// False with errno set; EIO when from ends early.
bool copyRange(int from, off_t fromAt, int to, off_t toAt, size_t n);

// Flushes a folder's entries, so that a rename or a new name in it lasts.
void syncFolder(const std::string &folder);

// The message for a failed read or write ("read", "write") with errno code.
std::string ioError(const char *what, int code);

}  // namespace kestrune
