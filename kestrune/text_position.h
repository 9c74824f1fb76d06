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

}  // namespace kestrune
