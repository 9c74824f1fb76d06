// Line and column of a place in a text, for the readers' messages.
#pragma once

#include <cstddef>
#include <string>

namespace kestrune {

// "line L, column C": lines count from 1 at each LF, columns count
// characters (not bytes) from 1.
inline std::string linePosition(const char *begin, const char *end, const char *at)
{
    size_t line = 1, column = 1;
    for (const char *q = begin; q < at && q < end; ++q) {
        if (*q == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The value of a hexadecimal digit, or -1.
inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A character as a message names it.
inline std::string shown(char c)
{
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        return "a control character";
    if (static_cast<unsigned char>(c) >= 0x80)
        return "a non-ASCII character";
    return std::string("'") + c + "'";
}

}  // namespace kestrune
