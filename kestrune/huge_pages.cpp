/*
 * Rounds the block's start up and its end down to 2 MiB boundaries, and gives the advice only if a
 * whole page lies between.
 */
#include "huge_pages.h"

#include <cstdint>
#include <sys/mman.h>

namespace kestrune {

void adviseHugePages(void *p, size_t n)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

}  // namespace kestrune
