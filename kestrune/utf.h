// UTF-8 checks and the conversions between UTF-8 and UTF-16 that binary
// lists need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrune {

// Length of the longest valid UTF-8 prefix of s; s.size() when all of it is
// valid. Overlong forms, surrogates and code points above U+10FFFF are invalid.
size_t validUtf8Prefix(std::string_view s);
inline bool isValidUtf8(std::string_view s) { return validUtf8Prefix(s) == s.size(); }

bool isAscii(std::string_view s);

// Number of UTF-16 code units that the (valid) UTF-8 text s needs.
size_t utf16Length(std::string_view s);

// Writes the (valid) UTF-8 text s as big-endian UTF-16 to out, which has room
// for 2 * utf16Length(s) bytes.
void writeUtf16BE(std::string_view s, unsigned char *out);

// Converts `units` big-endian UTF-16 code units to UTF-8. out must have room
// for 3 * units bytes. Returns the bytes written, or -1 for an unpaired
// surrogate.
ptrdiff_t utf16BEToUtf8(const unsigned char *in, size_t units, char *out);

// Appends the UTF-8 form of code point cp (at most 4 bytes) at out; returns
// the byte count.
size_t encodeUtf8(uint32_t cp, char *out);

}  // namespace kestrune
