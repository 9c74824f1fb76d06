// Writes a binary property list ("bplist00").
#pragma once

#include "buffer.h"
#include "values.h"

namespace kestrune {

// Appends the list to out. Equal strings, numbers, dates, data and UIDs are
// stored once; integers, references and offsets take the smallest width that
// fits; dictionary keys keep the list's order. Returns false when the result
// would exceed what an int32_t length can count. Throws std::bad_alloc.
bool writeBinary(const Node &root, Buffer &out);

}  // namespace kestrune
