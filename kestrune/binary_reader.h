// Parses a binary property list ("bplist00").
#pragma once

#include <string>
#include <string_view>

#include "values.h"

namespace kestrune {

inline bool looksBinary(std::string_view bytes) { return bytes.substr(0, 6) == "bplist"; }

// Builds the list in doc.root. ASCII strings point into bytes, so the caller
// keeps bytes alive for as long as doc. Every offset, length, count and
// reference is checked before it is used. On failure returns false with a
// message. Throws std::bad_alloc.
bool readBinary(std::string_view bytes, Document &doc, std::string &error);

}  // namespace kestrune
