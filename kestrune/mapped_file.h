// A regular file's bytes seen in place, through the page cache, instead of
// copied into fresh memory: a large list is read without the cost of
// setting up and filling a buffer as large as the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <sys/types.h>

namespace kestrune {

// Maps n bytes of the open regular file fd from offset at, read-only and
// private; null when the system will not map it. The bytes stay valid as
// long as the returned owner lives. The caller checks afterwards that the
// file still has the size it mapped: a file cut short under a map cannot
// be read past its new end.
std::shared_ptr<const void> mapFile(int fd, off_t at, size_t n, std::string_view &bytes);

}  // namespace kestrune
