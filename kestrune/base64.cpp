/*
 * Converts bytes to base64 text and back. A decode table, built at compile time from the encoding
 * alphabet, sorts each input byte into a sextet value, white space, padding or invalid, so both
 * directions share one alphabet. The decoder gathers four sextets before it writes three bytes, so
 * a call that returns -1 may already have written to the output.
 */
#include "base64.h"

#include <array>
#include <cstdint>

namespace kestrune {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Sextets are 0 to 63, so these markers cannot collide with one.
constexpr uint8_t kSpace = 0xFE, kBad = 0xFF, kPad = 0xFD;

constexpr std::array<uint8_t, 256> makeDecodeTable()
{
    std::array<uint8_t, 256> t{};
    for (auto &v : t)
        v = kBad;
    for (int k = 0; k < 64; ++k)
        t[static_cast<unsigned char>(kAlphabet[k])] = static_cast<uint8_t>(k);
    t[' '] = t['\t'] = t['\r'] = t['\n'] = kSpace;
    t['='] = kPad;
    return t;
}

constexpr auto kDecode = makeDecodeTable();

}  // namespace

void base64Encode(const unsigned char *in, size_t n, char *out)
{
    size_t k = 0;
    for (; k + 3 <= n; k += 3) {
        uint32_t v = (uint32_t(in[k]) << 16) | (uint32_t(in[k + 1]) << 8) | in[k + 2];
        // No mask needed: v has 24 bits, so this shift leaves six.
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = kAlphabet[(v >> 6) & 63];
        out[3] = kAlphabet[v & 63];
        out += 4;
    }
    // A lone byte 0x4D gives sextets 19 and 16, hence "TQ==".
    if (n - k == 1) {
        uint32_t v = uint32_t(in[k]) << 16;
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = out[3] = '=';
    } else if (n - k == 2) {
        uint32_t v = (uint32_t(in[k]) << 16) | (uint32_t(in[k + 1]) << 8);
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = kAlphabet[(v >> 6) & 63];
        out[3] = '=';
    }
}

ptrdiff_t base64Decode(std::string_view text, unsigned char *out)
{
    unsigned char *o = out;
    uint32_t acc = 0;
    int have = 0;     // sextets in acc
    int padding = 0;  // '=' seen; only white space and '=' may follow
    for (unsigned char c : text) {
        uint8_t v = kDecode[c];
        if (v == kSpace)
            continue;
        if (v == kBad)
            return -1;
        if (v == kPad) {
            // Padding completes a group of 2 or 3 sextets.
            if (have < 2 && padding == 0)
                return -1;
            // The sextet count stays as it was, so the sum shows how full the group is.
            ++padding;
            if (padding + have > 4)
                return -1;
            continue;
        }
        if (padding)
            return -1;
        acc = (acc << 6) | v;
        if (++have == 4) {
            *o++ = static_cast<unsigned char>(acc >> 16);
            *o++ = static_cast<unsigned char>(acc >> 8);
            *o++ = static_cast<unsigned char>(acc);
            acc = 0;
            have = 0;
        }
    }
    // Padding, once begun, must fill the group: "TQ=" is refused, while "TQ" passes.
    if (padding && padding + have != 4)
        return -1;
    // A missing final padding is tolerated; a lone sextet never encodes a byte.
    if (have == 1)
        return -1;
    // Two sextets hold 12 bits, and the shift drops the spare four: "TQ" gives 1232, then 77.
    if (have == 2) {
        *o++ = static_cast<unsigned char>(acc >> 4);
    } else if (have == 3) {
        *o++ = static_cast<unsigned char>(acc >> 10);
        *o++ = static_cast<unsigned char>(acc >> 2);
    }
    return o - out;
}

}  // namespace kestrune
