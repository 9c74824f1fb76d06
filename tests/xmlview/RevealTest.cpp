// What search and bookmark jumps land on is shown: a folded block around it
// opens and the view scrolls to it; folding a block around the caret by
// hand stays folded.
#include "EditorFixture.h"

namespace {

class Reveal : public EditorTest {
protected:
    // A list whose second element holds the target far down, below a
    // screenful of lines.
    void SetUp() override
    {
        EditorTest::SetUp();
        std::string text = "<dict>\n<key>top</key>\n<array>\n";
        for (int i = 0; i < 300; ++i)
            text += "<string>filler " + std::to_string(i) + "</string>\n";
        text += "<string>target</string>\n</array>\n</dict>\n";
        Load(text.c_str());
        Raw(Sci::SCI_COLOURISE, 0, -1);
        m_targetLine = 303;
        ASSERT_TRUE(Raw(Sci::SCI_GETFOLDLEVEL, kArrayLine) & Sci::SC_FOLDLEVELHEADERFLAG);
    }

    void FoldArray()
    {
        Raw(Sci::SCI_FOLDLINE, kArrayLine, Sci::SC_FOLDACTION_CONTRACT);
        ASSERT_FALSE(Visible(m_targetLine));
    }
    bool Visible(long line) { return Raw(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) != 0; }
    // On the screen, not only unfolded.
    bool OnScreen(long line)
    {
        const long display = Raw(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
        const long top = Raw(Sci::SCI_GETFIRSTVISIBLELINE);
        return Visible(line) && display >= top && display < top + Raw(Sci::SCI_LINESONSCREEN);
    }
    long LineOf(long position) { return Raw(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)); }
    void Paint()
    {
        m_wnd.Editor()->viewport()->repaint();
        QCoreApplication::processEvents();
    }

    static constexpr unsigned long kArrayLine = 2;
    long m_targetLine = 0;
};

TEST_F(Reveal, AHitInsideAFoldedBlockIsUnfoldedAndScrolledTo)
{
    for (const int flags : {0, CScintillaWnd::kFindRegExp}) {
        SCOPED_TRACE(flags);
        m_wnd.MoveCaret(0);
        FoldArray();
        m_wnd.SetFindFlags(flags);
        ASSERT_TRUE(m_wnd.FindForward("target"));
        EXPECT_EQ(LineOf(m_wnd.SelectionStart()), m_targetLine);
        EXPECT_TRUE(OnScreen(m_targetLine));
        EXPECT_FALSE(m_wnd.SelectionScreenRect().isEmpty());

        m_wnd.MoveCaret(Raw(Sci::SCI_GETLENGTH));
        FoldArray();
        ASSERT_TRUE(m_wnd.FindBackward("filler 7<"));
        EXPECT_TRUE(OnScreen(LineOf(m_wnd.SelectionStart())));
    }
}

TEST_F(Reveal, ABookmarkInsideAFoldedBlockIsUnfoldedAndScrolledTo)
{
    m_wnd.SetBookmark(m_targetLine + 1);
    m_wnd.SetBookmark(5);
    FoldArray();
    EXPECT_EQ(m_wnd.NextBookmark(), 4);
    EXPECT_TRUE(OnScreen(4));
    FoldArray();
    EXPECT_EQ(m_wnd.NextBookmark(), m_targetLine);
    EXPECT_TRUE(OnScreen(m_targetLine));

    m_wnd.MoveCaret(Raw(Sci::SCI_GETLENGTH));
    FoldArray();
    EXPECT_EQ(m_wnd.PrevBookmark(), m_targetLine);
    EXPECT_TRUE(OnScreen(m_targetLine));
}

TEST_F(Reveal, TheCaretMovedIntoAFoldedBlockUnfoldsIt)
{
    FoldArray();
    // Past the folded block's last line, as Ctrl+End or a click on a
    // line number would put it there.
    Raw(Sci::SCI_GOTOLINE, static_cast<unsigned long>(m_targetLine));
    Paint();
    EXPECT_TRUE(OnScreen(m_targetLine));
}

TEST_F(Reveal, FoldingTheBlockAroundTheCaretKeepsItFolded)
{
    Raw(Sci::SCI_GOTOLINE, 10);
    Paint();
    FoldArray();
    Paint();
    EXPECT_FALSE(Visible(10));
    EXPECT_FALSE(Raw(Sci::SCI_GETFOLDEXPANDED, kArrayLine));
}

TEST_F(Reveal, TheSelectionOffScreenHasNoScreenRectangle)
{
    Raw(Sci::SCI_SETSEL, 0, 6);
    Raw(Sci::SCI_SETFIRSTVISIBLELINE, 200);
    EXPECT_TRUE(m_wnd.SelectionScreenRect().isEmpty());
    Raw(Sci::SCI_SETFIRSTVISIBLELINE, 0);
    const QRect rect = m_wnd.SelectionScreenRect();
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_TRUE(QRect(m_wnd.Editor()->viewport()->mapToGlobal(QPoint(0, 0)), m_wnd.Editor()->viewport()->size())
                    .contains(rect));
}

} // namespace
