// Writes a binary property list ("bplist00").
#pragma once

#include <cstddef>

#include "buffer.h"
#include "pieces.h"
#include "values.h"

namespace kestrune {

// Appends the list to out. Equal strings, numbers, dates, data and UIDs are
// stored once; integers, references and offsets take the smallest width that
// fits; dictionary keys keep the list's order. Returns false when the result
// would exceed what an int32_t length can count. Throws std::bad_alloc.
bool writeBinary(const Node &root, Buffer &out);

// Writes the same bytes to sink, from offset 0, in pieces made on several
// threads; length is then their count. False as above, or when the sink
// refused a piece.
bool writeBinary(const Node &root, PieceSink &sink, size_t &length);

}  // namespace kestrune
