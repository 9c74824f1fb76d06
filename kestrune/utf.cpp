/*
 * Checks UTF-8 and converts between it and big-endian UTF-16, keeping no state between calls. The
 * conversions from UTF-8 trust the lead byte for the length of a character and read that many
 * bytes unchecked, so their text must already have passed validUtf8Prefix. utf16Length sizes the
 * buffer that writeUtf16BE then fills. The other way, utf16BEToUtf8 joins surrogate pairs and has
 * encodeUtf8 write each code point.
 */
#include "utf.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "parallel.h"

namespace kestrune {

namespace {

// On a fault the result is the index where the bad character starts, not the byte inside it that
// failed.
size_t validUtf8PrefixOnOneThread(std::string_view str)
{
    const auto *s = reinterpret_cast<const unsigned char *>(str.data());
    const size_t n = str.size();
    size_t i = 0;
    while (i < n) {
        // Most property-list text is ASCII: skip it eight bytes at a time.
        if (i + 8 <= n) {
            // memcpy because s + i may be unaligned. The mask tests the top bit of every byte, so
            // byte order does not matter.
            uint64_t w;
            std::memcpy(&w, s + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // C0 and C1 could only start overlong forms, so two-byte characters need no range check
        // below.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        if (n - i < len)
            return i;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Judged on the decoded value: E0 80 80 gives 0 (overlong), ED A0 80 gives 0xD800 (a
        // surrogate), F4 90 80 80 gives 0x110000 (too large).
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return i;
        i += len;
    }
    return n;
}

}  // namespace

size_t validUtf8Prefix(std::string_view str)
{
    // A large text is checked in parts on several threads. Each part but
    // the first starts at a byte that is no continuation byte, so in a
    // valid text every part starts a character, and the first part that
    // fails fails where one thread would.
    constexpr size_t kParallel = size_t(8) << 20;
    if (str.size() < kParallel)
        return validUtf8PrefixOnOneThread(str);
    // Each part gets about 2 MiB or more: 9 MiB makes at most 4 parts, however many workers there
    // are.
    const size_t parts = std::min(workerCount(), str.size() / (size_t(2) << 20));
    std::vector<size_t> bounds(parts + 1);
    bounds[0] = 0;
    bounds[parts] = str.size();
    for (size_t p = 1; p < parts; ++p) {
        size_t at = str.size() * p / parts;
        // A character has at most three continuation bytes, so three steps are enough in valid
        // text, and the cap stops a long invalid run from dragging the bound along.
        for (int k = 0; k < 3 && (static_cast<unsigned char>(str[at]) & 0xC0) == 0x80; ++k)
            ++at;
        bounds[p] = at;
    }
    std::vector<size_t> valid(parts);
    forEachPart(parts, [&](size_t p) {
        // Each part writes only its own slot of valid, so no lock is needed.
        valid[p] = validUtf8PrefixOnOneThread(str.substr(bounds[p], bounds[p + 1] - bounds[p]));
    });
    for (size_t p = 0; p < parts; ++p)
        if (bounds[p] + valid[p] < bounds[p + 1])
            return bounds[p] + valid[p];
    return str.size();
}

bool isAscii(std::string_view str)
{
    const auto *s = reinterpret_cast<const unsigned char *>(str.data());
    size_t n = str.size(), i = 0;
    uint64_t acc = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        acc |= w;
    }
    // Tested once after the loop, which keeps the loop free of branches; the price is no early
    // exit.
    if ((acc & 0x8080808080808080ull) != 0)
        return false;
    for (; i < n; ++i)
        if (s[i] >= 0x80)
            return false;
    return true;
}

size_t utf16Length(std::string_view str)
{
    size_t units = 0;
    for (unsigned char c : str) {
        // Counts characters by their lead bytes; a four-byte one needs a surrogate pair.
        // Characters of 2, 3 and 4 bytes give 1 + 1 + 2 = 4 units.
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

void writeUtf16BE(std::string_view str, unsigned char *out)
{
    const auto *s = reinterpret_cast<const unsigned char *>(str.data());
    size_t n = str.size(), i = 0;
    while (i < n) {
        unsigned char c = s[i];
        uint32_t cp;
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if (c < 0xE0) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            i += 2;
        } else if (c < 0xF0) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            i += 3;
        } else {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
                 (s[i + 3] & 0x3Fu);
            i += 4;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give D83D
            // DE00.
            cp -= 0x10000;
            uint32_t hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
            *out++ = static_cast<unsigned char>(hi >> 8);
            *out++ = static_cast<unsigned char>(hi);
            *out++ = static_cast<unsigned char>(lo >> 8);
            *out++ = static_cast<unsigned char>(lo);
        } else {
            *out++ = static_cast<unsigned char>(cp >> 8);
            *out++ = static_cast<unsigned char>(cp);
        }
    }
}

// Surrogates and values above 0x10FFFF are not rejected here, so callers must rule them out first.
// U+20AC becomes E2 82 AC.
size_t encodeUtf8(uint32_t cp, char *out)
{
    auto *o = reinterpret_cast<unsigned char *>(out);
    if (cp < 0x80) {
        o[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// When this returns -1, out may already hold the text converted before the fault.
ptrdiff_t utf16BEToUtf8(const unsigned char *in, size_t units, char *out)
{
    char *o = out;
    for (size_t k = 0; k < units; ++k) {
        uint32_t u = (uint32_t(in[2 * k]) << 8) | in[2 * k + 1];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (k + 1 >= units)
                return -1;
            uint32_t lo = (uint32_t(in[2 * k + 2]) << 8) | in[2 * k + 3];
            if (lo < 0xDC00 || lo > 0xDFFF)
                return -1;
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            // The low surrogate is used up too. A pair writes 4 bytes for 2 units, within the 3
            // bytes per unit that out must have.
            ++k;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return -1;
        }
        o += encodeUtf8(u, o);
    }
    return o - out;
}

}  // namespace kestrune
