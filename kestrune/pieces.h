// A destination that takes a text in pieces, each at its own offset from the
// start of the text, so that several threads can deliver their parts of one
// text at once and in any order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrune {

class PieceSink {
public:
    // Safe to call from several threads at once for pieces that do not
    // overlap. False once anything could not be stored.
    virtual bool put(const char *bytes, size_t n, uint64_t offset) = 0;

protected:
    ~PieceSink() = default;
};

}  // namespace kestrune
