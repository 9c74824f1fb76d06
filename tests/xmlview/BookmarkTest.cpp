// Bookmarks: marker 0 on 1-based lines, stepping to the next and the
// previous one without wrapping around.
#include "EditorFixture.h"

namespace {

class Bookmarks : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Load("l1\nl2\nl3\nl4\nl5\n");
    }

    bool MarkerOnIndex(long index, int marker)
    {
        // SCI_MARKERGET answers with a bit mask, one bit per marker number, so marker 1 shows up
        // as 1 << 1 = 2.
        return (Raw(Sci::SCI_MARKERGET, static_cast<unsigned long>(index)) & (1L << marker)) != 0;
    }

    void GoToLine(long line) { Raw(Sci::SCI_GOTOLINE, static_cast<unsigned long>(line - 1)); }
};

TEST_F(Bookmarks, AreMarkerZeroDrawnAsCircleOnOneBasedLines)
{
    EXPECT_EQ(Raw(Sci::SCI_MARKERSYMBOLDEFINED, 0), Sci::SC_MARK_CIRCLE);
    EXPECT_GE(m_wnd.SetBookmark(2), 0);
    EXPECT_TRUE(MarkerOnIndex(1, 0));
    EXPECT_FALSE(MarkerOnIndex(0, 0));
    EXPECT_TRUE(m_wnd.IsBookmarked(2));
    EXPECT_FALSE(m_wnd.IsBookmarked(1));
    EXPECT_FALSE(m_wnd.IsBookmarked(3));
}

TEST_F(Bookmarks, RemoveTakesOnlyTheBookmark)
{
    Raw(Sci::SCI_MARKERADD, 1, 1); // another marker on the same line
    m_wnd.SetBookmark(2);
    m_wnd.RemoveBookmark(2);
    EXPECT_FALSE(m_wnd.IsBookmarked(2));
    EXPECT_TRUE(MarkerOnIndex(1, 1));
}

TEST_F(Bookmarks, RemoveOnLineWithoutBookmarkLeavesMarkersAlone)
{
    Raw(Sci::SCI_MARKERADD, 2, 1);
    m_wnd.SetBookmark(2);
    m_wnd.RemoveBookmark(3);
    EXPECT_TRUE(MarkerOnIndex(2, 1));
    EXPECT_TRUE(m_wnd.IsBookmarked(2));
    // Comparing the whole mask also catches a stray marker, which testing bit 1 alone would miss.
    EXPECT_EQ(Raw(Sci::SCI_MARKERGET, 2), 1L << 1);
}

TEST_F(Bookmarks, NextAndPreviousStepWithoutWrapping)
{
    m_wnd.SetBookmark(2);
    m_wnd.SetBookmark(4);
    // A marker other than the bookmark is not a stop.
    Raw(Sci::SCI_MARKERADD, 2, 1);

    EXPECT_EQ(m_wnd.NextBookmark(), 1);
    EXPECT_EQ(m_wnd.CaretLine(), 2);
    EXPECT_EQ(m_wnd.NextBookmark(), 3);
    EXPECT_EQ(m_wnd.CaretLine(), 4);
    EXPECT_LT(m_wnd.NextBookmark(), 0);
    EXPECT_EQ(m_wnd.CaretLine(), 4);

    EXPECT_EQ(m_wnd.PrevBookmark(), 1);
    EXPECT_EQ(m_wnd.CaretLine(), 2);
    EXPECT_LT(m_wnd.PrevBookmark(), 0);
    EXPECT_EQ(m_wnd.CaretLine(), 2);
}

TEST_F(Bookmarks, PreviousOnFirstLineFindsNothing)
{
    m_wnd.SetBookmark(1);
    m_wnd.SetBookmark(3);
    GoToLine(1);
    EXPECT_LT(m_wnd.PrevBookmark(), 0);
    EXPECT_EQ(m_wnd.CaretLine(), 1);
}

TEST_F(Bookmarks, NextFromLastBookmarkedLineStaysPut)
{
    m_wnd.SetBookmark(1);
    GoToLine(5);
    m_wnd.MoveCaret(Raw(Sci::SCI_GETCURRENTPOS) + 1);
    const long caret = Caret();
    EXPECT_LT(m_wnd.NextBookmark(), 0);
    EXPECT_EQ(Caret(), caret);
}

} // namespace
