/*
 * Maps part of a file into memory and ties the mapping's life to a shared owner.
 */
#include "mapped_file.h"

#include <sys/mman.h>
#include <unistd.h>

namespace kestrune {

namespace {

// Unmaps in its destructor, so a copy would unmap the same range twice.
class Mapping {
public:
    Mapping(void *base, size_t length) : base_(base), length_(length) {}
    ~Mapping() { munmap(base_, length_); }
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;

private:
    void *base_;
    size_t length_;
};

}  // namespace

std::shared_ptr<const void> mapFile(int fd, off_t at, size_t n, std::string_view &bytes)
{
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || at < 0 || n == 0)
        return nullptr;
    // mmap needs an offset on a page boundary: with 4096-byte pages, at = 5000 gives start 4096
    // and lead 904.
    const off_t start = at - at % page;
    const size_t lead = size_t(at - start);
    // Populated at once: the readers then touch every page without a fault,
    // from several threads at the same time.
    void *base = mmap(nullptr, lead + n, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, start);
    if (base == MAP_FAILED)
        return nullptr;
    std::shared_ptr<const void> owner;
    // If make_shared throws, no Mapping exists yet to release the range.
    try {
        owner = std::make_shared<const Mapping>(base, lead + n);
    } catch (...) {
        munmap(base, lead + n);
        throw;
    }
    bytes = std::string_view(static_cast<const char *>(base) + lead, n);
    return owner;
}

}  // namespace kestrune
