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

// Random bytes over a few letters of several cases and widths, and spans
// longer than the sixteen bytes the sieve takes at a time: First and Last
// agree with trying every position.
TEST(TextSearch, AgreesWithTryingEveryPosition)
{
    const std::vector<std::string> pieces{"a", "A", "b", "B", "ä", "Ä", "\u212A", "k", "中", " ", "\n", "\xff", "\x84"};
    std::mt19937 random(7);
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
        std::optional<Match> first, last;
        for (std::size_t at = 0; at < text.size(); ++at)
            if (const std::size_t length = pattern.MatchAt(text.data() + at, text.size() - at)) {
                if (!first)
                    first = Match{at, length};
                last = Match{at, length};
            }
        EXPECT_EQ(pattern.First(text.data(), text.size()), first);
        EXPECT_EQ(pattern.Last(text.data(), text.size()), last);
    }
}

} // namespace
