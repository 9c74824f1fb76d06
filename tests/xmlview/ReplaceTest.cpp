// Replacing the selection and replacing every match, with plain and
// regular-expression texts, and how the replacements undo.
#include "EditorFixture.h"
#include "LongOperation.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <cstring>

namespace {

using Replace = EditorTest;

constexpr int kRegExp = CScintillaWnd::kFindRegExp;

TEST_F(Replace, EmptySelectionInsertsAtCaret)
{
    Load("ab");
    m_wnd.MoveCaret(1);
    m_wnd.ReplaceSelection("中X");
    EXPECT_EQ(Text(), "a中Xb");
}

TEST_F(Replace, SelectionIsReplaced)
{
    Load("one two");
    Select(4, 7);
    m_wnd.ReplaceSelection("2");
    EXPECT_EQ(Text(), "one 2");
}

TEST_F(Replace, NullTextChangesNothing)
{
    Load("one two");
    Select(4, 7);
    m_wnd.ReplaceSelection(nullptr);
    EXPECT_EQ(Text(), "one two");
    EXPECT_FALSE(m_wnd.CanUndo());
}

TEST_F(Replace, RegExpReplacementUsesGroupsOfTheSearchThatSelected)
{
    Load(" key=value;");
    m_wnd.SetFindFlags(kRegExp);
    ASSERT_TRUE(m_wnd.FindForward("([a-z]*)=([a-z]*)"));
    m_wnd.ReplaceSelection("\\2=\\1");
    EXPECT_EQ(Text(), " value=key;");
}

TEST_F(Replace, WithoutRegExpFlagBackslashesAreLiteral)
{
    Load(" key=value;");
    m_wnd.SetFindFlags(0);
    ASSERT_TRUE(m_wnd.FindForward("key"));
    m_wnd.ReplaceSelection("\\1");
    EXPECT_EQ(Text(), " \\1=value;");
}

TEST_F(Replace, AllMatchesCountsAndReplacesEach)
{
    const struct {
        const char *text;
        const char *find;
        const char *replacement;
        int flags;
        int count;
        const char *result;
    } cases[] = {
        {"a.b.c", ".", "-", 0, 2, "a-b-c"},
        {"a.b.c", ".", "", 0, 2, "abc"},
        // A replacement that contains the find text is not searched again.
        {"aaa", "a", "aa", 0, 3, "aaaaaa"},
        {"Aa", "a", "b", CScintillaWnd::kFindMatchCase, 1, "Ab"},
        {"Aa", "a", "b", 0, 2, "bb"},
        {"cat catalog cat", "cat", "dog", CScintillaWnd::kFindWholeWord, 2, "dog catalog dog"},
        {"中文 中文。", "中文", "x", 0, 2, "x x。"},
        {"k1 k22", "k([0-9]*)", "<\\1>", kRegExp, 2, "<1> <22>"},
        {"<a>\n<b>\n", "^<([a-z])>$", "[\\1]", kRegExp, 2, "[a]\n[b]\n"},
        // Groups are written ( ); a parenthesis of the text is written \(.
        {"f(x) g(y)", "([a-z])\\(([a-z])\\)", "\\1[\\2]", kRegExp, 2, "f[x] g[y]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " / " + c.replacement);
        Load(c.text);
        m_wnd.SetFindFlags(c.flags);
        EXPECT_EQ(m_wnd.ReplaceAllMatches(c.find, c.replacement, false), c.count);
        EXPECT_EQ(Text(), c.result);
    }
}

TEST_F(Replace, AllMatchesWithoutMatchChangesNothing)
{
    Load("<dict/>");
    EXPECT_EQ(m_wnd.ReplaceAllMatches("array", "x", false), 0);
    EXPECT_EQ(Text(), "<dict/>");
    EXPECT_FALSE(m_wnd.CanUndo());
    EXPECT_FALSE(Raw(Sci::SCI_GETMODIFY));
}

TEST_F(Replace, AllMatchesAreOneUndoStep)
{
    Load("a.b.c");
    ASSERT_EQ(m_wnd.ReplaceAllMatches(".", "--", false), 2);
    EXPECT_EQ(Text(), "a--b--c");
    m_wnd.Undo();
    EXPECT_EQ(Text(), "a.b.c");
    EXPECT_FALSE(m_wnd.CanUndo());
    m_wnd.Redo();
    EXPECT_EQ(Text(), "a--b--c");
}

// Replaced match by match, the lines between keep their bookmarks, and a
// line moved down by a replacement takes its bookmark with it.
TEST_F(Replace, AllMatchesKeepBookmarksOnTheirLines)
{
    Load("k x\nl2 x\nl3\nl4 x\nl5\n");
    m_wnd.SetBookmark(2);
    m_wnd.SetBookmark(4);
    ASSERT_EQ(m_wnd.ReplaceAllMatches("x", "yy", false), 3);
    EXPECT_EQ(Text(), "k yy\nl2 yy\nl3\nl4 yy\nl5\n");
    EXPECT_TRUE(m_wnd.IsBookmarked(2));
    EXPECT_TRUE(m_wnd.IsBookmarked(4));
    EXPECT_FALSE(m_wnd.IsBookmarked(3));

    ASSERT_EQ(m_wnd.ReplaceAllMatches("k ", "k\n", false), 1);
    EXPECT_TRUE(m_wnd.IsBookmarked(3));
    EXPECT_TRUE(m_wnd.IsBookmarked(5));
    EXPECT_FALSE(m_wnd.IsBookmarked(2));
}

TEST_F(Replace, AllMatchesWithinSelectionStayInsideIt)
{
    Load("a.b.c.d.e");
    Select(2, 7); // "b.c.d"
    EXPECT_EQ(m_wnd.ReplaceAllMatches(".", "--", true), 2);
    EXPECT_EQ(Text(), "a.b--c--d.e");
}

// An empty match replaced by nothing is no replacement: it is not counted.
// An empty match with a replacement inserts it once; then the search steps
// over one whole character, so every place is matched once and the loop
// ends. A match at the very end of the range is outside it.
TEST_F(Replace, AllMatchesOfEmptyRegExpMatchesEndAndReplaceOnce)
{
    const struct {
        const char *text;
        const char *find;
        const char *replacement;
        int count;
        const char *result;
    } cases[] = {
        {"axxbxc", "x*", "", 2, "abc"},
        {"axxbxc", "x*", "-", 5, "-a--b--c"},
        {"abc", "q*", "", 0, "abc"},
        {"abc", "q*", "-", 3, "-a-b-c"},
        {"中文", "q*", "-", 2, "-中-文"},
        // The component reports no empty match at a line end the search
        // starts on; the line break is stepped over whole, never split.
        {"a\r\nb", "q*", "-", 2, "-a\r\n-b"},
        {"ab\ncd\n", "^", "> ", 2, "> ab\n> cd\n"},
        {"ab\ncd\n", "$", ";", 2, "ab;\ncd;\n"},
        {"", "q*", "-", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " / " + c.replacement);
        m_wnd.SetUtf8Text(c.text); // keeps CRLF: the set-up would convert it
        m_wnd.SetFindFlags(kRegExp);
        EXPECT_EQ(m_wnd.ReplaceAllMatches(c.find, c.replacement, false), c.count);
        EXPECT_EQ(Text(), c.result);
    }
}

TEST_F(Replace, AllMatchesWithNullOrEmptyTextsDoesNothing)
{
    Load("abc");
    for (int flags : {0, kRegExp}) {
        m_wnd.SetFindFlags(flags);
        EXPECT_EQ(m_wnd.ReplaceAllMatches(nullptr, "x", false), 0);
        EXPECT_EQ(m_wnd.ReplaceAllMatches("", "x", false), 0);
        EXPECT_EQ(m_wnd.ReplaceAllMatches("a", nullptr, false), 0);
    }
    EXPECT_EQ(Text(), "abc");
    EXPECT_FALSE(m_wnd.CanUndo());
}

// Plain and any-case replacement selects what the search finds: letters
// beyond ASCII in any case, matches across the buffer's gap.
TEST_F(Replace, AllMatchesAreWhatTheSearchFinds)
{
    const struct {
        const char *text;
        const char *find;
        const char *replacement;
        int flags;
        int count;
        const char *result;
    } cases[] = {
        {"Äpfel äpfel ÄPFEL", "äpfel", "Obst", 0, 3, "Obst Obst Obst"},
        {"Äpfel äpfel ÄPFEL", "äpfel", "Obst", CScintillaWnd::kFindMatchCase, 1, "Äpfel Obst ÄPFEL"},
        {"ΣΑΣ σας", "σας", "-", 0, 2, "- -"},
        {"aaaa", "a", "X", 0, 4, "XXXX"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find);
        Load(c.text);
        // The gap inside the second match.
        GapAt(std::string(c.text).find(' ') + 2);
        m_wnd.SetFindFlags(c.flags);
        EXPECT_EQ(m_wnd.ReplaceAllMatches(c.find, c.replacement, false), c.count);
        EXPECT_EQ(Text(), c.result);
    }
}

// Esc while a long replacement runs stops it and leaves the text as it was.
TEST_F(Replace, AllMatchesCancelledByEscLeaveTheText)
{
    CLongOperation::SetShowAfterMs(0);
    const std::string text(2000, 'a');
    for (int flags : {0, kRegExp}) {
        SCOPED_TRACE(flags);
        Load(text.c_str());
        m_wnd.SetFindFlags(flags);
        // Waiting in the queue, seen when the work first lets events in.
        QCoreApplication::postEvent(m_wnd.Editor(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        EXPECT_EQ(m_wnd.ReplaceAllMatches("a", "b", false), -1);
        EXPECT_TRUE(m_wnd.SearchCancelled());
        EXPECT_EQ(Text(), text);

        // Without Esc it runs to the end; keys typed meanwhile do not land
        // in the text.
        QCoreApplication::postEvent(m_wnd.Editor(), new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        EXPECT_EQ(m_wnd.ReplaceAllMatches("a", "b", false), 2000);
        EXPECT_FALSE(m_wnd.SearchCancelled());
        QCoreApplication::processEvents();
        EXPECT_EQ(Text(), std::string(2000, 'b'));
    }
    CLongOperation::SetShowAfterMs(300);
}

} // namespace
