// A large text's UTF-8 is checked in parts on several threads; the first
// invalid byte is found where one pass from the start would find it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf.h"

using namespace kestrune;

namespace {

// 24 MB of two-, three- and four-byte characters and ASCII after three
// bytes of ASCII, so that part boundaries fall inside characters.
std::string largeText()
{
    const std::string unit = "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // 12 bytes
    std::string s = "xyz";
    s.reserve((size_t(24) << 20) + 3);
    while (s.size() + unit.size() <= (size_t(24) << 20) + 3)
        s += unit;
    return s;
}

TEST(Utf8Check, ALargeTextFailsAtItsFirstInvalidByte)
{
    const std::string text = largeText();
    ASSERT_EQ(validUtf8Prefix(text), text.size());
    // Near each eighth of the text, where parts are likely to meet, and at
    // both ends: a byte never valid, a character cut short, stray
    // continuation bytes where a character starts, a surrogate.
    const size_t unit = 12, lead = 3;
    struct Case {
        size_t at;
        std::string bytes;
        size_t invalidAt;  // the first byte that starts no valid character
    };
    std::vector<Case> cases = {{lead + 5, "\xFF", lead + 4}, {text.size() - 1, "\xF0", text.size() - 1}};
    for (size_t p = 1; p < 8; ++p) {
        const size_t at = lead + (text.size() * p / 8) / unit * unit;
        cases.push_back({at + 8, "\xFF", at + 7});                // inside a four-byte character
        cases.push_back({at + 4, "\xE2\x82" "a", at + 4});         // a three-byte character cut short
        cases.push_back({at + unit, "\x80\x80\x80\x80", at + unit}); // where a character starts
        cases.push_back({at + 2 * unit + 4, "\xED\xA0\x80", at + 2 * unit + 4});
    }
    for (const Case &c : cases) {
        std::string bad = text;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_EQ(validUtf8Prefix(bad), c.invalidAt) << "bad bytes at " << c.at;
    }
    // Two faults: the earlier one counts, though the later part fails too.
    std::string twice = text;
    twice[text.size() / 8 * 7] = '\xFF';
    twice[lead + text.size() / 8 / unit * unit + 1] = '\xFE';
    EXPECT_EQ(validUtf8Prefix(twice), lead + text.size() / 8 / unit * unit + 1);
}

}  // namespace
