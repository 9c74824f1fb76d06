// Forward and backward search: where each direction starts, the options,
// letters of any case, what a hit selects, and searching across the place
// where the component's buffer has its gap.
#include "EditorFixture.h"

#include <QString>

#include <random>
#include <vector>

namespace {

using Search = EditorTest;

constexpr int kMatchCase = CScintillaWnd::kFindMatchCase;
constexpr int kWholeWord = CScintillaWnd::kFindWholeWord;
constexpr int kRegExp = CScintillaWnd::kFindRegExp;

// The starts of the hits found by repeating a search from the caret.
std::vector<long> Steps(CScintillaWnd &wnd, const char *text, bool forward)
{
    std::vector<long> starts;
    while (forward ? wnd.FindForward(text) : wnd.FindBackward(text))
        starts.push_back(wnd.SelectionStart());
    return starts;
}

TEST_F(Search, ForwardStartsAtTheCaretAndMissLeavesTheHit)
{
    Load("abc abc");
    ASSERT_EQ(Caret(), 0);
    ASSERT_TRUE(m_wnd.FindForward("abc"));
    EXPECT_EQ(Anchor(), 0);
    EXPECT_EQ(Caret(), 3);
    ASSERT_TRUE(m_wnd.FindForward("abc"));
    EXPECT_EQ(Anchor(), 4);
    EXPECT_EQ(Caret(), 7);

    // Nothing after the last hit: the miss changes nothing and does not wrap.
    EXPECT_FALSE(m_wnd.FindForward("abc"));
    EXPECT_FALSE(m_wnd.SearchCancelled());
    EXPECT_EQ(Anchor(), 4);
    EXPECT_EQ(Caret(), 7);
}

TEST_F(Search, ForwardStartsAtTheEndOfTheSelectionWhicheverEndHasTheCaret)
{
    Load("abcabcabc");
    for (const auto &[anchor, caret] : {std::pair{2L, 5L}, std::pair{5L, 2L}}) {
        Select(anchor, caret);
        ASSERT_TRUE(m_wnd.FindForward("abc"));
        EXPECT_EQ(Anchor(), 6);
        EXPECT_EQ(Caret(), 9);
    }
}

TEST_F(Search, BackwardEndsAtTheStartOfTheSelection)
{
    Load("abc abc abc");
    Select(11, 8);  // the last "abc", caret at its start
    ASSERT_TRUE(m_wnd.FindBackward("abc"));
    EXPECT_EQ(Anchor(), 4);
    EXPECT_EQ(Caret(), 7);
    ASSERT_TRUE(m_wnd.FindBackward("abc"));
    EXPECT_EQ(Anchor(), 0);
    EXPECT_EQ(Caret(), 3);
    EXPECT_FALSE(m_wnd.FindBackward("abc"));
    EXPECT_EQ(Anchor(), 0);

    // A match the selection starts inside of does not end before it.
    Select(6, 6);
    ASSERT_TRUE(m_wnd.FindBackward("abc"));
    EXPECT_EQ(Anchor(), 0);
}

// Adjacent matches are each found once, both ways, whatever the options.
TEST_F(Search, AdjacentMatchesAreEachFoundOnceInBothDirections)
{
    const struct {
        const char *text;
        const char *find;
        int flags;
        std::vector<long> starts;
    } cases[] = {
        {"aaaa", "a", 0, {0, 1, 2, 3}},
        {"aaaa", "a", kMatchCase, {0, 1, 2, 3}},
        {"aAaA", "A", 0, {0, 1, 2, 3}},
        {"aaaa", "a", kRegExp, {0, 1, 2, 3}},
        {"aaaa", "aa", 0, {0, 2}},
        {"中中中", "中", 0, {0, 3, 6}},
        {"中中中", "中", kRegExp, {0, 3, 6}},
        {"ÄäÄ", "ä", 0, {0, 2, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " / " + std::to_string(c.flags));
        Load(c.text);
        m_wnd.SetFindFlags(c.flags);
        EXPECT_EQ(Steps(m_wnd, c.find, true), c.starts);
        const long end = static_cast<long>(std::strlen(c.text));
        m_wnd.MoveCaret(end);
        EXPECT_EQ(Steps(m_wnd, c.find, false), std::vector<long>(c.starts.rbegin(), c.starts.rend()));
    }
}

TEST_F(Search, OptionsDecideWhichTextMatches)
{
    const struct {
        const char *text;
        const char *find;
        int flags;
        long start; // -1: not found
        long end;
    } cases[] = {
        {"x Abc abc", "abc", 0, 2, 5},
        {"x Abc abc", "abc", kMatchCase, 6, 9},
        {"x abcd abc", "abc", 0, 2, 5},
        {"x abcd abc", "abc", kWholeWord, 7, 10},
        {"x abcd", "abc", kWholeWord, -1, -1},
        {"x a1 a22", "a[0-9][0-9]", kRegExp, 5, 8},
        {"x a1 a22", "a[0-9][0-9]", 0, -1, -1},
        {"x <key>", "<[a-z]*>", kRegExp, 2, 7},
        // Letters beyond ASCII match in any case, as far as the case of
        // one character relates to one other character.
        {"x Größe", "GRÖSSE", 0, -1, -1},
        {"x GRÖßE", "größe", 0, 2, 9},
        {"x Größe", "GRÖßE", kMatchCase, -1, -1},
        {"x ΣΟΦΊΑ", "σοφία", 0, 2, 12},
        {"x λόγος", "ΛΌΓΟΣ", 0, 2, 12},  // the final sigma too
        {"x Жёлтый", "жЁЛТЫЙ", 0, 2, 14},
        {"x Ärger", "ärger", kWholeWord, 2, 8},
        {"x Ärgerlich", "ärger", kWholeWord, -1, -1},
        {"x 東京 数据", "数据", 0, 9, 15},
        // The component's regular expressions fold ASCII letters only.
        {"x Äb", "äB", kRegExp, -1, -1},
        {"x Ab", "aB", kRegExp, 2, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " / " + std::to_string(c.flags));
        Load(c.text);
        m_wnd.SetFindFlags(c.flags);
        EXPECT_EQ(m_wnd.FindForward(c.find), c.start >= 0);
        if (c.start >= 0) {
            EXPECT_EQ(Anchor(), c.start);
            EXPECT_EQ(Caret(), c.end);
        }
    }
}

TEST_F(Search, AMatchOfNoCharactersIsNoHit)
{
    const struct {
        const char *text;
        const char *find;
        std::vector<long> starts;
    } cases[] = {
        {"abc", "x*", {}},
        {"axxbxc", "x*", {1, 4}},
        {"ab\ncd\n", "^", {}},
        {"ab\ncd\n", "$", {}},
        {"ab\ncd\n", "^c", {3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find);
        Load(c.text);
        m_wnd.SetFindFlags(kRegExp);
        EXPECT_EQ(Steps(m_wnd, c.find, true), c.starts);
        m_wnd.MoveCaret(static_cast<long>(std::strlen(c.text)));
        EXPECT_EQ(Steps(m_wnd, c.find, false), std::vector<long>(c.starts.rbegin(), c.starts.rend()));
    }
}

TEST_F(Search, PositionsCountUtf8Bytes)
{
    Load("前 中文 中文");
    ASSERT_TRUE(m_wnd.FindForward("中文"));
    EXPECT_EQ(Anchor(), 4);
    EXPECT_EQ(Caret(), 10);
    EXPECT_EQ(m_wnd.SelectionStart(), 4);
    EXPECT_EQ(m_wnd.SelectionEnd(), 10);
    ASSERT_TRUE(m_wnd.FindForward("中文"));
    EXPECT_EQ(Anchor(), 11);
    ASSERT_TRUE(m_wnd.FindBackward("中文"));
    EXPECT_EQ(Anchor(), 4);
}

TEST_F(Search, NullOrEmptyTextFindsNothingAndLeavesSelection)
{
    Load("abc abc");
    Select(1, 2);
    for (const char *text : {static_cast<const char *>(nullptr), ""}) {
        EXPECT_FALSE(m_wnd.FindForward(text));
        EXPECT_FALSE(m_wnd.FindBackward(text));
        EXPECT_EQ(Anchor(), 1);
        EXPECT_EQ(Caret(), 2);
    }
}

TEST_F(Search, HitLeavesTheKeyboardFocusWhereItWas)
{
    Load("abc abc");
    m_parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_parent));
    QWidget other(&m_parent);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    ASSERT_TRUE(m_wnd.FindForward("abc"));
    EXPECT_TRUE(other.hasFocus());
    EXPECT_FALSE(m_wnd.Editor()->hasFocus());
}

// The component keeps its text in two runs with a gap where the last edit
// was; a match may lie before, after or across it, and the search may start
// right before it.
TEST_F(Search, MatchesAroundTheBuffersGapAreFound)
{
    const struct {
        const char *text;
        long gap;
        long caret;  // where the forward search starts
        int flags;
        const char *find;
        long start, end;
    } cases[] = {
        {"ab needle cd", 5, 0, 0, "needle", 3, 9},           // inside the match
        {"ab needle cd", 5, 0, kMatchCase, "needle", 3, 9},
        {"ab needle cd", 5, 0, kWholeWord, "NEEDLE", 3, 9},
        {"ab needle cd", 3, 0, 0, "needle", 3, 9},           // at its start
        {"ab needle cd", 9, 0, 0, "needle", 3, 9},           // at its end
        {"ab needle cd", 1, 0, 0, "NEEDLE", 3, 9},           // before it
        {"ab needle cd", 11, 0, kMatchCase, "needle", 3, 9}, // after it
        {"ab néedle cd", 6, 0, 0, "NÉEDLE", 3, 10},          // folding two-byte letters
        // The search starts one byte before the gap, the match runs on.
        {"ab needle cd", 4, 3, 0, "needle", 3, 9},
        {"ab needle cd", 4, 3, kMatchCase, "needle", 3, 9},
        {"needle cd", 1, 0, 0, "NEEDLE", 0, 6},
        {"needle cd", 1, 0, kMatchCase, "needle", 0, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.gap) + " / " + c.find);
        Load(c.text);
        GapAt(c.gap);
        ASSERT_EQ(Raw(Sci::SCI_GETGAPPOSITION), c.gap);
        m_wnd.SetFindFlags(c.flags);
        m_wnd.MoveCaret(c.caret);
        ASSERT_TRUE(m_wnd.FindForward(c.find));
        EXPECT_EQ(Anchor(), c.start);
        EXPECT_EQ(Caret(), c.end);
        m_wnd.MoveCaret(Raw(Sci::SCI_GETLENGTH));
        ASSERT_TRUE(m_wnd.FindBackward(c.find));
        EXPECT_EQ(Anchor(), c.start);
        EXPECT_EQ(Caret(), c.end);
        // Searching reads the text where it lies: the gap stays.
        EXPECT_EQ(Raw(Sci::SCI_GETGAPPOSITION), c.gap);
    }
}

// Code points of a UTF-8 text with the byte offset each starts at.
struct Decoded {
    std::vector<char32_t> folded;
    std::vector<long> offsets;
};
Decoded FoldAll(const std::string &utf8)
{
    Decoded d;
    long offset = 0;
    for (const char32_t ch : QString::fromStdString(utf8).toUcs4()) {
        d.folded.push_back(QChar::toCaseFolded(ch));
        d.offsets.push_back(offset);
        offset += static_cast<long>(QString::fromUcs4(&ch, 1).toUtf8().size());
    }
    d.offsets.push_back(offset);
    return d;
}

// Random texts over a few letters of several cases and widths, with the
// gap anywhere: forward and backward steps give exactly the matches a
// simple reading of the folded characters gives.
TEST_F(Search, AgreesWithAPlainReadingOfTheFoldedText)
{
    const std::vector<std::string> alphabet{"a", "A", "b", "ä", "Ä", "ς", "Σ", "σ", "中", "\n", " "};
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = 20 + static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        std::string find;
        for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i)
            find += alphabet[random() % 9];
        const bool matchCase = random() % 2 == 0;
        SCOPED_TRACE(text + " / " + find + (matchCase ? " / case" : ""));

        // The reference: starts where the folded characters agree, taken
        // left to right without overlap, as forward steps take them.
        const Decoded t = matchCase ? Decoded{} : FoldAll(text);
        const Decoded f = matchCase ? Decoded{} : FoldAll(find);
        // Backward steps take the last match that ends before the one found.
        std::vector<long> expected, expectedBack;
        if (matchCase) {
            for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + find.size()))
                expected.push_back(static_cast<long>(at));
            for (std::size_t limit = text.size(); limit >= find.size();) {
                const std::size_t at = text.rfind(find, limit - find.size());
                if (at == std::string::npos)
                    break;
                expectedBack.push_back(static_cast<long>(at));
                limit = at;
            }
        } else {
            const auto matchesAt = [&](std::size_t i) {
                return i + f.folded.size() <= t.folded.size()
                       && std::equal(f.folded.begin(), f.folded.end(), t.folded.begin() + static_cast<long>(i));
            };
            for (std::size_t i = 0; i < t.folded.size();)
                if (matchesAt(i)) {
                    expected.push_back(t.offsets[i]);
                    i += f.folded.size();
                } else {
                    ++i;
                }
            for (std::size_t limit = t.folded.size(); limit >= f.folded.size();) {
                std::size_t i = limit - f.folded.size() + 1;
                while (i-- > 0 && !matchesAt(i)) {
                }
                if (i == static_cast<std::size_t>(-1))
                    break;
                expectedBack.push_back(t.offsets[i]);
                limit = i;
            }
        }

        Load(text.c_str());
        // The gap anywhere, inside a character too.
        const long gap = static_cast<long>(random() % text.size());
        GapAt(gap);
        ASSERT_EQ(Text(), text);

        m_wnd.SetFindFlags(matchCase ? kMatchCase : 0);
        m_wnd.MoveCaret(0);
        EXPECT_EQ(Steps(m_wnd, find.c_str(), true), expected);
        m_wnd.MoveCaret(static_cast<long>(text.size()));
        EXPECT_EQ(Steps(m_wnd, find.c_str(), false), expectedBack);

        // From a character just before the gap.
        const long from = Raw(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(gap));
        long next = -1;
        if (matchCase) {
            const std::size_t at = text.find(find, static_cast<std::size_t>(from));
            next = at == std::string::npos ? -1 : static_cast<long>(at);
        } else {
            for (std::size_t i = 0; i + f.folded.size() <= t.folded.size() && next < 0; ++i)
                if (t.offsets[i] >= from
                    && std::equal(f.folded.begin(), f.folded.end(), t.folded.begin() + static_cast<long>(i)))
                    next = t.offsets[i];
        }
        m_wnd.MoveCaret(from);
        EXPECT_EQ(m_wnd.FindForward(find.c_str()) ? m_wnd.SelectionStart() : -1, next) << "from " << from;
    }
}

} // namespace
