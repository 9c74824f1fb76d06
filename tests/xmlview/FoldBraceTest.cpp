// Folding from the fold margin and highlighting of matching braces, seen
// in the component's fold state and in what it paints.
#include "BraceMatch.h"
#include "EditorFixture.h"

#include <QImage>
#include <QSignalSpy>

namespace {

constexpr const char *kDict = "<dict>\n   <key>a</key>\n   <string>b</string>\n</dict>\n";

class Folding : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Load(kDict);
        Raw(Sci::SCI_COLOURISE, 0, -1);
        // Each fixture is a fresh editor, so this is its first document:
        // the set-up's fold properties must reach the lexer already here.
        ASSERT_TRUE(Raw(Sci::SCI_GETFOLDLEVEL, 0) & Sci::SC_FOLDLEVELHEADERFLAG);
    }

    bool Expanded() { return Raw(Sci::SCI_GETFOLDEXPANDED, 0) != 0; }
    bool InnerVisible() { return Raw(Sci::SCI_GETLINEVISIBLE, 1) != 0; }

    QPoint InMargin(int margin)
    {
        int x = 0;
        for (int m = 0; m < margin; ++m)
            x += static_cast<int>(Raw(Sci::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(m)));
        const int halfLine = static_cast<int>(Raw(Sci::SCI_TEXTHEIGHT, 0)) / 2;
        return QPoint(x + 8, halfLine);
    }
};

TEST_F(Folding, ClickOnFoldMarginTogglesStartTagsElement)
{
    m_wnd.HandleMarginClick(2, 3); // inside "<dict>"
    EXPECT_FALSE(Expanded());
    EXPECT_FALSE(InnerVisible());
    m_wnd.HandleMarginClick(2, 3);
    EXPECT_TRUE(Expanded());
    EXPECT_TRUE(InnerVisible());
}

TEST_F(Folding, OtherMarginsDoNotFold)
{
    m_wnd.HandleMarginClick(0, 0);
    m_wnd.HandleMarginClick(1, 0);
    EXPECT_TRUE(Expanded());
    EXPECT_TRUE(InnerVisible());
}

TEST_F(Folding, MouseInFoldMarginReportsMarginAndPosition)
{
    QSignalSpy spy(&m_wnd, &CScintillaWnd::marginClicked);
    // Connected as the view connects it.
    QObject::connect(&m_wnd, &CScintillaWnd::marginClicked, &m_wnd, &CScintillaWnd::HandleMarginClick);

    QTest::mouseClick(m_wnd.Editor()->viewport(), Qt::LeftButton, {}, InMargin(2));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), 0);
    EXPECT_FALSE(Expanded());
}

TEST_F(Folding, MouseInLineNumberOrBookmarkMarginReportsNothing)
{
    QSignalSpy spy(&m_wnd, &CScintillaWnd::marginClicked);
    QTest::mouseClick(m_wnd.Editor()->viewport(), Qt::LeftButton, {}, InMargin(0));
    QTest::mouseClick(m_wnd.Editor()->viewport(), Qt::LeftButton, {}, InMargin(1));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(Expanded());
}

class Braces : public EditorTest {
protected:
    // Whether the editor paints the brace highlight's green anywhere.
    bool ShowsBraceHighlight()
    {
        const QImage image = m_wnd.Editor()->viewport()->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == 0x00FF00)
                    return true;
        return false;
    }

    void CaretAt(long position)
    {
        m_wnd.MoveCaret(position);
        m_wnd.HighlightBraces();
    }
};

TEST_F(Braces, BraceJustBeforeCaretIsHighlightedWithItsPartner)
{
    Load("<a>x (y [z]) w</a>");
    CaretAt(4); // after "x"
    ASSERT_FALSE(ShowsBraceHighlight());
    CaretAt(3); // just after the tag's ">"
    EXPECT_TRUE(ShowsBraceHighlight());
    CaretAt(6); // just after "("
    EXPECT_TRUE(ShowsBraceHighlight());
    CaretAt(7); // after "y": no brace before the caret
    EXPECT_FALSE(ShowsBraceHighlight());
    CaretAt(12); // just after ")"
    EXPECT_TRUE(ShowsBraceHighlight());
}

TEST_F(Braces, UnmatchedBraceIsNotHighlighted)
{
    Load("<a>x (y</a>");
    CaretAt(6);
    EXPECT_FALSE(ShowsBraceHighlight());
}

TEST_F(Braces, BoundedMatchAgreesWithTheComponentsOwn)
{
    // Every position of a text with brackets in tags, texts, attributes
    // and comments, nested and unmatched: the same partner as the
    // component's unbounded search, when the bounds take in the whole text.
    Load("<dict a='(x' b=\"[y]\">\n <key>(k) {[z]}</key>\n <!-- <c> ) -->\n"
         " <string>a > b < c {</string>\n <true/>\n</dict>\n");
    const long length = Raw(Sci::SCI_GETLENGTH);
    m_wnd.StyleLines(0, Raw(Sci::SCI_GETLINECOUNT) - 1);
    for (long p = 0; p < length; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(MatchBraceWithin(m_wnd.Editor(), p, 0, length), Raw(Sci::SCI_BRACEMATCH, static_cast<unsigned long>(p)));
    }
    // Outside the bounds is no partner.
    EXPECT_EQ(MatchBraceWithin(m_wnd.Editor(), 0, 0, 5), -1);
}

TEST_F(Braces, UpdateNotificationReachesTheView)
{
    Load("<a>(y)</a>");
    QSignalSpy spy(&m_wnd, &CScintillaWnd::updateUi);
    QObject::connect(&m_wnd, &CScintillaWnd::updateUi, &m_wnd, &CScintillaWnd::HighlightBraces);
    m_wnd.MoveCaret(4);
    m_wnd.Editor()->viewport()->grab(); // the component reports on painting
    EXPECT_GE(spy.count(), 1);
    EXPECT_TRUE(ShowsBraceHighlight());
}

} // namespace
