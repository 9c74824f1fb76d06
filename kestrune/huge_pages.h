// Large blocks of memory touched once from start to end (an input file, the
// nodes of a large list) fault in far fewer steps with huge pages.
#pragma once

#include <cstddef>

namespace kestrune {

// Asks the system to back the whole 2 MiB pages inside [p, p + n) with huge
// pages where it can. Only advice: nothing changes if it cannot.
void adviseHugePages(void *p, size_t n);

// Blocks at least this large are worth the advice.
inline constexpr size_t kHugePageWorthy = size_t(4) << 20;

}  // namespace kestrune
