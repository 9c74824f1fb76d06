// Builds binary property lists byte by byte, so tests can make every width,
// sharing pattern and corruption the reader must handle.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kstest {

std::string be(uint64_t v, unsigned bytes);

class Bplist {
public:
    struct Trailer {
        unsigned offsetSize, refSize;
        uint64_t objects, top, tableOffset;
    };

    explicit Bplist(unsigned refSize = 1, unsigned offsetSize = 0)
        : refSize_(refSize), offsetSize_(offsetSize) {}

    // Adds an object's encoded bytes; returns its number.
    uint64_t add(const std::string &bytes)
    {
        objects_.push_back(bytes);
        return objects_.size() - 1;
    }

    // Object encodings.
    static std::string integer(unsigned sizeLog2, uint64_t v) { return char(0x10 | sizeLog2) + be(v, 1u << sizeLog2); }
    static std::string ascii(const std::string &s);
    static std::string utf16(const std::vector<uint16_t> &units);
    std::string array(const std::vector<uint64_t> &refs) const;
    std::string dict(const std::vector<uint64_t> &keys, const std::vector<uint64_t> &values) const;

    // The file; `edit` may change the trailer fields before they are written.
    std::string build(uint64_t top = 0, const std::function<void(Trailer &)> &edit = {}) const;

    // A file of given object bytes (from offset 8) and a table of given
    // offsets, for tables no writer makes: shared or overlapping entries.
    static std::string withTable(const std::string &objectBytes, const std::vector<uint64_t> &offsets,
                                 unsigned refSize, uint64_t top);

private:
    static std::string marker(unsigned type, uint64_t length);
    std::string refs(const std::vector<uint64_t> &r) const;

    unsigned refSize_;
    unsigned offsetSize_;  // 0: smallest that fits
    std::vector<std::string> objects_;
};

}  // namespace kstest
