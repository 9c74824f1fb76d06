// Base64 for the <data> element.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrune {

inline size_t base64Length(size_t bytes) { return (bytes + 2) / 3 * 4; }

// Encodes n bytes to out, which has room for base64Length(n) characters.
void base64Encode(const unsigned char *in, size_t n, char *out);

// Decodes text, skipping XML white space; out has room for text.size() * 3 / 4
// + 3 bytes. Returns the bytes written, or -1 for characters outside the
// alphabet, misplaced padding or a length that is not a whole encoding.
ptrdiff_t base64Decode(std::string_view text, unsigned char *out);

}  // namespace kestrune
