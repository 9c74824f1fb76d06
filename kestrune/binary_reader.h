// Parses a binary property list ("bplist00").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "values.h"

namespace kestrune {

inline bool looksBinary(std::string_view bytes) { return bytes.substr(0, 6) == "bplist"; }

// Builds the list in doc.root. ASCII strings point into bytes, so the caller
// keeps bytes alive for as long as doc. Every offset, length, count and
// reference is checked before it is used. On failure returns false with a
// message. Throws std::bad_alloc.
//
// A large file is read by several threads; the result, or the error, is the
// same as one thread's. split says from what size on, so that tests can
// search the shared paths with small files.
struct BinarySplit {
    uint64_t objects = 65536;        // objects in the file
    uint64_t entries = 4096;         // entries of the container whose children are shared out
    uint64_t entriesPerPart = 1024;  // at least, per thread
    size_t threads = 0;              // at most; 0 for as many as help
};
bool readBinary(std::string_view bytes, Document &doc, std::string &error, const BinarySplit &split = {});

}  // namespace kestrune
