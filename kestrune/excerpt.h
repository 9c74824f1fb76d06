// A piece of the input quoted in a message: at most a short excerpt, cut
// at a character's boundary, without control characters, so a message stays
// one readable line whatever the input holds (an element name of a
// megabyte still makes a message of a few dozen bytes).
#pragma once

#include <string>
#include <string_view>

#include "utf.h"

namespace kestrune {

// The first 40 characters of s, "..." after them when there are more.
inline std::string excerpt(std::string_view s)
{
    std::string q;
    size_t shown = 0;
    for (size_t k = 0; k < s.size();) {
        if (shown == 40) {
            q += "...";
            break;
        }
        auto c = static_cast<unsigned char>(s[k]);
        const size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length > 1 && isValidUtf8(s.substr(k, length)) && k + length <= s.size()) {
            q.append(s.substr(k, length));
            k += length;
        } else {
            // Control characters and bytes that are no UTF-8 would spoil the line.
            q += c < 0x20 || c >= 0x7F ? '?' : char(c);
            ++k;
        }
        ++shown;
    }
    return q;
}

// The same in double quotes.
inline std::string quotedExcerpt(std::string_view s) { return '"' + excerpt(s) + '"'; }

}  // namespace kestrune
