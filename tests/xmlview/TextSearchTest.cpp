// The plain-text search on its own: which bytes match a text in any case,
// the first and the last match of a span, and that the quick sieve and the
// block-wise backward search miss nothing a position-by-position check finds.
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Match = CTextPattern::Match;

std::optional<Match> First(const std::string &text, const std::string &find, bool matchCase)
{
    return CTextPattern(find, matchCase).First(text.data(), text.size());
}

std::optional<Match> Last(const std::string &text, const std::string &find, bool matchCase)
{
    return CTextPattern(find, matchCase).Last(text.data(), text.size());
}

TEST(TextSearch, FirstAndLastMatchOfTheSpan)
{
    const struct {
        std::string text, find;
        bool matchCase;
        std::optional<Match> first, last;
    } cases[] = {
        {"abc abc", "abc", true, Match{0, 3}, Match{4, 3}},
        {"abc ABC", "abc", true, Match{0, 3}, Match{0, 3}},
        {"abc ABC", "ABC", false, Match{0, 3}, Match{4, 3}},
        {"ab", "abc", false, std::nullopt, std::nullopt},
        {"", "a", false, std::nullopt, std::nullopt},
        {"xyz", "", false, std::nullopt, std::nullopt},
        {"xyzA", "a", false, Match{3, 1}, Match{3, 1}},     // the very last byte
        {"aaa", "aa", true, Match{0, 2}, Match{1, 2}},
        {"Straße STRASSE", "strasse", false, Match{8, 7}, Match{8, 7}},  // no ß to ss
        {"ÄRGER ärger", "äRgEr", false, Match{0, 6}, Match{7, 6}},
        {"ΣΑΣ σας", "σας", false, Match{0, 6}, Match{7, 6}},
        {"數據 数据", "数据", false, Match{7, 6}, Match{7, 6}},  // no traditional to simplified
        // The Kelvin sign folds to k: one letter of three bytes.
        {"x\u212Ay", "KY", false, Match{1, 4}, Match{1, 4}},
        {"x\u212Ay", "ky", true, std::nullopt, std::nullopt},
        // Bytes that are no character stand alone and match nothing but
        // themselves.
        {"\xff\xc3\x84", "ä", false, Match{1, 2}, Match{1, 2}},
        {"\xc3\xff", "\xc3", true, Match{0, 1}, Match{0, 1}},
        {"\x84\xc3\x84", "Ä", false, Match{1, 2}, Match{1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text + " / " + c.find + (c.matchCase ? " / case" : ""));
        EXPECT_EQ(First(c.text, c.find, c.matchCase), c.first);
        EXPECT_EQ(Last(c.text, c.find, c.matchCase), c.last);
    }
}

TEST(TextSearch, AMatchCanSpanMoreOrFewerBytesThanTheText)
{
    const CTextPattern k("k", false);
    EXPECT_EQ(k.MinMatchLength(), 1u);
    EXPECT_EQ(k.MaxMatchLength(), 3u);
    const CTextPattern exact("kk", true);
    EXPECT_EQ(exact.MinMatchLength(), 2u);
    EXPECT_EQ(exact.MaxMatchLength(), 2u);
    const std::string kelvin = "\u212A";
    EXPECT_EQ(k.MatchAt(kelvin.data(), kelvin.size()), 3u);
    EXPECT_EQ(k.MatchAt(kelvin.data(), 2), 0u);  // cut short by the span
}

TEST(TextSearch, TheAcceptingCallbackPassesOverCandidates)
{
    for (const bool matchCase : {true, false}) {
        const CTextPattern pattern("CAT", matchCase);
        const std::string upper = "CAT CATALOG CAT";
        std::vector<std::size_t> seen;
        const auto onlyLast = [&](std::size_t offset, std::size_t) {
            seen.push_back(offset);
            return offset == 12;
        };
        EXPECT_EQ(pattern.First(upper.data(), upper.size(), onlyLast), (Match{12, 3}));
        EXPECT_EQ(seen, (std::vector<std::size_t>{0, 4, 12}));
        seen.clear();
        const auto onlyFirst = [&](std::size_t offset, std::size_t) {
            seen.push_back(offset);
            return offset == 0;
        };
        EXPECT_EQ(pattern.Last(upper.data(), upper.size(), onlyFirst), (Match{0, 3}));
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::size_t>{0, 4, 12}));
    }
}

// Backwards, the text is read in blocks from the end: matches on either
// side of a block's edge, and one at the very start of a long text.
TEST(TextSearch, LastFindsMatchesAcrossTheBackwardBlocks)
{
    for (const std::size_t at : {std::size_t(0), std::size_t(1), std::size_t(65536 - 3), std::size_t(65536),
                                 std::size_t(300000 - 196608 - 2), std::size_t(299990)}) {
        for (const bool matchCase : {true, false}) {
            std::string text(300000, '.');
            text.replace(at, 6, "needle");
            SCOPED_TRACE(std::to_string(at) + (matchCase ? " / case" : ""));
            EXPECT_EQ(Last(text, "needle", matchCase), (Match{at, 6}));
            EXPECT_EQ(First(text, "needle", matchCase), (Match{at, 6}));
        }
    }
}

// A search of the test's own, written for the few letters the random texts
// below are made of: the text is cut into characters (a byte that starts
// no well-formed UTF-8 sequence is one of its own), each folded by a table
// of those letters' cases, and the characters of the text searched for are
// compared one by one at every character boundary and every byte between.
struct Unit {
    char32_t code;   // the character, or the lone byte with 0x80000000 set
    std::size_t bytes;
};

Unit UnitAt(const std::string &text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const auto continuation = [&](std::size_t k) { return at + k < text.size() && (byte(k) & 0xC0) == 0x80; };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1))
        return {char32_t((lead & 0x1F) << 6 | (byte(1) & 0x3F)), 2};
    if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
        const char32_t code = (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF))
            return {code, 3};
    }
    return {0x80000000u | lead, 1};
}

char32_t Folded(char32_t code)
{
    switch (code) {
    case U'A': return U'a';
    case U'B': return U'b';
    case U'K': return U'k';
    case U'\u00C4': return U'\u00E4';  // Ä
    case U'\u212A': return U'k';       // the Kelvin sign
    default: return code;
    }
}

std::vector<char32_t> Characters(const std::string &text, bool matchCase)
{
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < text.size();) {
        const Unit unit = UnitAt(text, at);
        out.push_back(matchCase ? unit.code : Folded(unit.code));
        at += unit.bytes;
    }
    return out;
}

// The bytes the text searched for takes when it starts at byte at, or 0.
std::size_t ReferenceMatchAt(const std::string &text, std::size_t at, const std::vector<char32_t> &find, bool matchCase)
{
    std::size_t end = at;
    for (const char32_t wanted : find) {
        if (end >= text.size())
            return 0;
        const Unit unit = UnitAt(text, end);
        if ((matchCase ? unit.code : Folded(unit.code)) != wanted)
            return 0;
        end += unit.bytes;
    }
    return end - at;
}

TEST(TextSearch, TheReferenceFoldsAndCutsAsTheEditorReadsText)
{
    EXPECT_EQ(ReferenceMatchAt("x\u212Ab", 1, Characters("KB", false), false), 4u);
    EXPECT_EQ(ReferenceMatchAt("x\u212Ab", 1, Characters("kb", true), true), 0u);
    EXPECT_EQ(ReferenceMatchAt("\xff\xc3\x84", 1, Characters("\xc3\xa4", false), false), 2u);
    EXPECT_EQ(ReferenceMatchAt("\xc3\x84", 1, Characters("\x84", true), true), 1u) << "a lone byte";
    EXPECT_EQ(ReferenceMatchAt("ab", 1, Characters("ab", true), true), 0u);
}

// Random bytes over a few letters of several cases and widths, and spans
// longer than the sixteen bytes the sieve takes at a time: First, Last and
// MatchAt agree with the search above at every position.
TEST(TextSearch, AgreesWithTryingEveryPosition)
{
    // Besides stray bytes, an overlong "a" and a lead byte before one that
    // cannot continue it: neither is a character the search may match.
    const std::vector<std::string> pieces{"a", "A", "b", "B", "ä", "Ä", "\u212A", "k", "中", " ", "\n", "\xff", "\x84",
                                          "\xc1\xa1", "\xc3\xe4"};
    std::mt19937 random(7);
    int matched = 0;  // rounds whose text holds a match: the agreement is not all on "none"
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (int i = 0, n = static_cast<int>(random() % 80); i < n; ++i)
            text += pieces[random() % pieces.size()];
        std::string find;
        for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i)
            find += pieces[random() % 10];
        const bool matchCase = random() % 3 == 0;
        SCOPED_TRACE(text + " / " + find + (matchCase ? " / case" : ""));
        const CTextPattern pattern(find, matchCase);
        const std::vector<char32_t> wanted = Characters(find, matchCase);
        std::optional<Match> first, last;
        for (std::size_t at = 0; at < text.size(); ++at) {
            const std::size_t length = ReferenceMatchAt(text, at, wanted, matchCase);
            EXPECT_EQ(pattern.MatchAt(text.data() + at, text.size() - at), length) << "at " << at;
            if (length) {
                if (!first)
                    first = Match{at, length};
                last = Match{at, length};
            }
        }
        EXPECT_EQ(pattern.First(text.data(), text.size()), first);
        EXPECT_EQ(pattern.Last(text.data(), text.size()), last);
        matched += first.has_value();
    }
    EXPECT_GT(matched, 100);
}

} // namespace
