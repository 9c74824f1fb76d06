// Forward and backward search: the range rules around the caret and the
// selection, the options, and where a hit leaves selection and caret.
#include "EditorFixture.h"

namespace {

using Search = EditorTest;

TEST_F(Search, ForwardAfterLoadSkipsMatchAtCaretAndSelectsNextOne)
{
    Load("abc abc");
    ASSERT_EQ(Caret(), 0);
    EXPECT_TRUE(m_wnd.FindForward("abc"));
    EXPECT_EQ(Anchor(), 4);
    EXPECT_EQ(Caret(), 7);

    // Nothing after the last hit: the miss changes nothing and does not wrap.
    EXPECT_FALSE(m_wnd.FindForward("abc"));
    EXPECT_EQ(Anchor(), 4);
    EXPECT_EQ(Caret(), 7);
}

TEST_F(Search, ForwardStartsOnePastCaret)
{
    Load("xaaaa");
    m_wnd.MoveCaret(1);
    ASSERT_TRUE(m_wnd.FindForward("a"));
    EXPECT_EQ(Anchor(), 2);
    EXPECT_EQ(Caret(), 3);
}

TEST_F(Search, ForwardFromEndOfTextFindsNothing)
{
    Load("abc abc");
    m_wnd.MoveCaret(7);
    EXPECT_FALSE(m_wnd.FindForward("abc"));
    EXPECT_EQ(Caret(), 7);
}

TEST_F(Search, BackwardFromStartFindsNothing)
{
    Load("abc abc");
    EXPECT_FALSE(m_wnd.FindBackward("abc"));
    EXPECT_EQ(Anchor(), 0);
    EXPECT_EQ(Caret(), 0);
}

TEST_F(Search, BackwardSelectsEarlierMatchWithCaretAtItsEnd)
{
    Load("abc abc abc");
    Select(8, 11);
    ASSERT_TRUE(m_wnd.FindBackward("abc"));
    EXPECT_EQ(Anchor(), 4);
    EXPECT_EQ(Caret(), 7);
    ASSERT_TRUE(m_wnd.FindBackward("abc"));
    EXPECT_EQ(Anchor(), 0);
    EXPECT_EQ(Caret(), 3);
    EXPECT_FALSE(m_wnd.FindBackward("abc"));
    EXPECT_EQ(Anchor(), 0);
}

TEST_F(Search, OptionsDecideWhichTextMatches)
{
    const struct {
        const char *text;
        const char *find;
        int flags;
        long start; // -1: not found
    } cases[] = {
        {"x Abc abc", "abc", 0, 2},
        {"x Abc abc", "abc", CScintillaWnd::kFindMatchCase, 6},
        {"x abcd abc", "abc", 0, 2},
        {"x abcd abc", "abc", CScintillaWnd::kFindWholeWord, 7},
        {"x abcd", "abc", CScintillaWnd::kFindWholeWord, -1},
        {"x a1 a22", "a[0-9][0-9]", CScintillaWnd::kFindRegExp, 5},
        {"x a1 a22", "a[0-9][0-9]", 0, -1},
        {"x <key>", "<[a-z]*>", CScintillaWnd::kFindRegExp, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find);
        Load(c.text);
        m_wnd.SetFindFlags(c.flags);
        EXPECT_EQ(m_wnd.FindForward(c.find), c.start >= 0);
        if (c.start >= 0) {
            EXPECT_EQ(Anchor(), c.start);
        }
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

TEST_F(Search, HitGivesEditorTheFocus)
{
    Load("abc abc");
    m_parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_parent));
    QWidget other(&m_parent);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    ASSERT_FALSE(m_wnd.Editor()->hasFocus());
    ASSERT_TRUE(m_wnd.FindForward("abc"));
    EXPECT_TRUE(m_wnd.Editor()->hasFocus());
}

} // namespace
