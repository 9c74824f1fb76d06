// The three margins: line numbers sized for the line count (of the loaded
// text, and again whenever the count gains or loses a digit), the bookmark
// margin and the fold margin.
#include "EditorFixture.h"

#include <QApplication>
#include <QClipboard>

namespace {

using Margins = EditorTest;

std::string LinesOf(int count)
{
    return std::string(static_cast<size_t>(count - 1), '\n');
}

TEST_F(Margins, LineNumberWidthFollowsDigitsOfLineCount)
{
    const struct {
        int lines;
        int digits;
    } cases[] = {{1, 2}, {9, 2}, {10, 3}, {99, 3}, {100, 4}, {1234, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        m_wnd.SetUtf8Text(LinesOf(c.lines).c_str());
        ASSERT_EQ(Raw(Sci::SCI_GETLINECOUNT), c.lines);
        EXPECT_EQ(m_wnd.LineNumberDigits(), c.digits);
        EXPECT_EQ(m_wnd.LineNumberMarginWidth(), (c.digits + 1) * NineWidth());
        m_wnd.ShowLineNumbers(true);
        EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 0), (c.digits + 1) * NineWidth() + 4);
    }
}

TEST_F(Margins, LoadedTextGetsItsWidthAndBothSymbolMargins)
{
    // The set-up runs before the text is there; the width must still be
    // that of the loaded text, or numbers from 10,000 on are cut.
    ASSERT_GT(NineWidth(), 0);
    // A text loaded aside (an XML file) sizes it too.
    LoadAside(LinesOf(120000).c_str());
    EXPECT_EQ(m_wnd.LineNumberDigits(), 7);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 0), 8 * NineWidth() + 4);
    Load(LinesOf(12000).c_str());
    EXPECT_EQ(m_wnd.LineNumberDigits(), 6);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 0), 7 * NineWidth() + 4);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 1), 16);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 2), 16);
    EXPECT_EQ(static_cast<quint32>(Raw(Sci::SCI_GETMARGINMASKN, 2)), 0xFE000000U);
    EXPECT_TRUE(m_wnd.m_bLineNumbers && m_wnd.m_bMarkerMargin && m_wnd.m_bFoldMargin);
}

TEST_F(Margins, WidthFollowsLinesPastedAndDeleted)
{
    Load(LinesOf(50).c_str());
    ASSERT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 0), 4 * NineWidth() + 4);
    // A paste of a thousand lines, as the user does it.
    QApplication::clipboard()->setText(QString::fromStdString(LinesOf(1001)));
    m_wnd.Paste();
    QTest::qWait(50);
    EXPECT_EQ(Raw(Sci::SCI_GETLINECOUNT), 1050);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 0), 6 * NineWidth() + 4);
    m_wnd.Undo();
    QTest::qWait(50);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 0), 4 * NineWidth() + 4);
    // Switched off, it stays off whatever the count does.
    m_wnd.ShowLineNumbers(false);
    m_wnd.Redo();
    QTest::qWait(50);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 0), 0);
}

TEST_F(Margins, OnlyFoldMarginIsMouseSensitive)
{
    Load("<a/>");
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINSENSITIVEN, 0), 0);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINSENSITIVEN, 1), 0);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINSENSITIVEN, 2), 1);
}

TEST_F(Margins, LineNumbersOffThenOnRecomputesForCurrentLineCount)
{
    Load("<a/>");
    m_wnd.ShowLineNumbers(false);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 0), 0);
    EXPECT_FALSE(m_wnd.m_bLineNumbers);

    m_wnd.SetUtf8Text(LinesOf(100).c_str());
    m_wnd.ShowLineNumbers(true);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 0), 5 * NineWidth() + 4);
    EXPECT_TRUE(m_wnd.m_bLineNumbers);
}

TEST_F(Margins, SymbolMarginsSwitchOffAndOn)
{
    Load("<a/>");
    m_wnd.ShowMarkerMargin(false);
    m_wnd.ShowFoldMargin(false);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 1), 0);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 2), 0);
    EXPECT_FALSE(m_wnd.m_bMarkerMargin);
    EXPECT_FALSE(m_wnd.m_bFoldMargin);

    // The next document's set-up brings every margin back.
    Load("<b/>");
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 1), 16);
    EXPECT_EQ(Raw(Sci::SCI_GETMARGINWIDTHN, 2), 16);
    EXPECT_TRUE(m_wnd.m_bMarkerMargin && m_wnd.m_bFoldMargin);
}

} // namespace
