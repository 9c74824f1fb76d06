// The set-up the view applies before each document, as the user meets it:
// what a Tab press puts in, the blinking caret and the indentation guides,
// line ends, what folds and how, the markers in the margins, and the
// colours the XML is painted in.
#include "EditorFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <functional>
#include <vector>

namespace {

class XmlSettings : public EditorTest {
protected:
    QImage Shot() { return m_wnd.Editor()->viewport()->grab().toImage(); }

    int LineHeight() { return static_cast<int>(Raw(Sci::SCI_TEXTHEIGHT, 0)); }
    int X(long position) { return static_cast<int>(Raw(Sci::SCI_POINTXFROMPOSITION, 0, position)); }
    int Y(long position) { return static_cast<int>(Raw(Sci::SCI_POINTYFROMPOSITION, 0, position)); }
    long LineStart(long line) { return Raw(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)); }
    int TextWidth(const char *text) { return static_cast<int>(m_wnd.Editor()->SendScintilla(Sci::SCI_TEXTWIDTH, 0UL, text)); }

    // Where the character at position is painted.
    QRect CharRect(long position)
    {
        const long next = Raw(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
        return QRect(X(position), Y(position), std::max(X(next) - X(position), 1), LineHeight());
    }
    // A margin's cell on the line that holds position.
    QRect MarginCell(int margin, long position)
    {
        int left = 0;
        for (int m = 0; m < margin; ++m)
            left += static_cast<int>(Raw(Sci::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(m)));
        const int width = static_cast<int>(Raw(Sci::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(margin)));
        return QRect(left, Y(position), width, LineHeight());
    }

    static int Lightness(QRgb c) { return (qRed(c) + qGreen(c) + qBlue(c)) / 3; }
    // Pixels of rect darker than the light background and margin pattern:
    // what is drawn there in ink.
    static int DarkPixels(const QImage &image, const QRect &rect)
    {
        int n = 0;
        const QRect r = rect.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += Lightness(image.pixel(x, y)) < 128;
        return n;
    }
    // The colour text is painted in within rect: its darkest pixel, where
    // the glyph is solid and not blended with the background.
    static QRgb Ink(const QImage &image, const QRect &rect)
    {
        QRgb ink = qRgb(255, 255, 255);
        const QRect r = rect.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (Lightness(image.pixel(x, y)) < Lightness(ink))
                    ink = image.pixel(x, y) | 0xFF000000;
        return ink;
    }
    static bool Near(QRgb a, QRgb b)
    {
        return std::abs(qRed(a) - qRed(b)) < 48 && std::abs(qGreen(a) - qGreen(b)) < 48
               && std::abs(qBlue(a) - qBlue(b)) < 48;
    }
    // Pixels of rect that are not the text area's white.
    static int Painted(const QImage &image, const QRect &rect)
    {
        int n = 0;
        const QRect r = rect.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    }
    static std::string Hex(QRgb c) { return QString::number(c & 0xFFFFFF, 16).rightJustified(6, '0').toStdString(); }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_wnd.Editor(), Qt::Key(key), modifiers);
    }
    std::string LineText(long line)
    {
        const long start = LineStart(line);
        const long end = Raw(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        return Text().substr(size_t(start), size_t(end - start));
    }
    void FoldMarginClick(long line)
    {
        const QRect cell = MarginCell(2, LineStart(line));
        QTest::mouseClick(m_wnd.Editor()->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

// A Tab press puts in one tab, three columns wide; with lines selected it
// indents each of them by one tab, and Shift+Tab takes it back.
TEST_F(XmlSettings, ATabPressInsertsOneTabThreeColumnsWide)
{
    Load("<a>\n<b/>\n<c/>\n</a>\n");
    m_wnd.MoveCaret(LineStart(1));
    Key(Qt::Key_Tab);
    EXPECT_EQ(LineText(1), "\t<b/>");
    EXPECT_EQ(Raw(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(m_wnd.CaretPosition())), 3);
    EXPECT_NEAR(X(LineStart(1) + 1) - X(LineStart(1)), TextWidth("   "), 1) << "the tab is painted three spaces wide";

    Select(LineStart(1), LineStart(3));
    Key(Qt::Key_Tab);
    EXPECT_EQ(LineText(1), "\t\t<b/>");
    EXPECT_EQ(LineText(2), "\t<c/>");
    EXPECT_EQ(LineText(3), "</a>");
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(LineText(1), "\t<b/>");
    EXPECT_EQ(LineText(2), "<c/>");
}

// The caret in the focused editor blinks: it is seen drawn and then not.
TEST_F(XmlSettings, TheCaretBlinks)
{
    // Between two spaces, so that nothing but the caret is drawn there.
    Load("<a/>    \n");
    QApplication::setActiveWindow(&m_parent);
    m_wnd.Editor()->setFocus();
    m_wnd.MoveCaret(6);
    const QRect caret(X(6) - 1, Y(6), 3, LineHeight());
    bool on = false;
    bool off = false;
    QElapsedTimer clock;
    clock.start();
    while (!(on && off) && clock.elapsed() < 3000) {
        QTest::qWait(40);
        (DarkPixels(Shot(), caret) > 0 ? on : off) = true;
    }
    EXPECT_TRUE(on) << "the caret is drawn";
    EXPECT_TRUE(off) << "and blinks";
}

// Guides mark each level of real indentation: the leading tabs are drawn
// on, the same tabs after the text are not.
TEST_F(XmlSettings, IndentationGuidesShowInLeadingTabs)
{
    Load("<a>\n\t\t<b/>\n<c/>\t\t<d/>\n</a>\n");
    const QImage image = Shot();
    const long leading = LineStart(1);
    const long trailing = LineStart(2) + 4;
    const QRect inLeading(X(leading) + 1, Y(leading), X(leading + 2) - X(leading) - 1, LineHeight());
    const QRect inTrailing(X(trailing) + 1, Y(trailing), X(trailing + 2) - X(trailing) - 1, LineHeight());
    EXPECT_GT(Painted(image, inLeading), 0);
    EXPECT_EQ(Painted(image, inTrailing), 0);
}

// Typing tells the listeners of each change before it is made, and of
// nothing else: the notices after a change cost a count of characters from
// the top of the text in the component's accessibility code.
TEST_F(XmlSettings, TypingReportsEachChangeOnlyBeforeItIsMade)
{
    Load("<a>b</a>\n");
    std::vector<int> notices;
    QObject::connect(m_wnd.Editor(), &Sci::SCN_MODIFIED, m_wnd.Editor(),
                     [&](int, int type) { notices.push_back(type); });
    m_wnd.MoveCaret(4);
    QTest::keyClicks(m_wnd.Editor(), "cd");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(), "<a>bc</a>\n");
    const int before = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE;
    int inserts = 0;
    int deletes = 0;
    for (int type : notices) {
        EXPECT_EQ(type & ~(before | Sci::SC_PERFORMED_USER | Sci::SC_STARTACTION), 0) << std::hex << type;
        inserts += (type & Sci::SC_MOD_BEFOREINSERT) != 0;
        deletes += (type & Sci::SC_MOD_BEFOREDELETE) != 0;
    }
    EXPECT_EQ(inserts, 2);
    EXPECT_EQ(deletes, 1);
}

// The fold margin shows a box on each line that starts an element, with a
// minus while it is open and a plus once folded; the lines inside show
// nothing. A bookmark shows in its own margin on its line only.
TEST_F(XmlSettings, MarkersShowInTheMarginsOnTheirLines)
{
    Load("<dict>\n\t<key>a</key>\n\t<dict>\n\t\t<key>b</key>\n\t</dict>\n</dict>\n");
    QObject::connect(&m_wnd, &CScintillaWnd::marginClicked, &m_wnd, &CScintillaWnd::HandleMarginClick);
    QImage image = Shot();
    const auto foldInk = [&](long line) { return DarkPixels(image, MarginCell(2, LineStart(line))); };
    const int open = foldInk(2);
    EXPECT_GT(foldInk(0), 0);
    EXPECT_GT(open, 0);
    for (long line : {1, 3, 4, 5, 6})
        EXPECT_EQ(foldInk(line), 0) << "line " << line;

    // An element inside another is marked as the outermost one is.
    const auto cellImage = [&](long line) { return image.copy(MarginCell(2, LineStart(line))); };
    EXPECT_EQ(cellImage(2), cellImage(0));

    FoldMarginClick(2);
    ASSERT_FALSE(Raw(Sci::SCI_GETLINEVISIBLE, 3));
    image = Shot();
    EXPECT_GT(foldInk(2), open) << "a plus has a stroke more than a minus";
    EXPECT_EQ(foldInk(0), open) << "the outer element is still open";
    const QImage nestedFolded = cellImage(2);
    FoldMarginClick(2);
    FoldMarginClick(0);
    ASSERT_FALSE(Raw(Sci::SCI_GETLINEVISIBLE, 1));
    image = Shot();
    EXPECT_EQ(cellImage(0), nestedFolded) << "folded, both show the same plus";
    FoldMarginClick(0);

    const auto bookmarkInk = [&](long line) { return DarkPixels(Shot(), MarginCell(1, LineStart(line))); };
    for (long line : {0, 1, 2})
        EXPECT_EQ(bookmarkInk(line), 0) << "line " << line;
    ASSERT_GE(m_wnd.SetBookmark(2), 0);
    EXPECT_EQ(bookmarkInk(0), 0);
    EXPECT_GT(bookmarkInk(1), 0);
    EXPECT_EQ(bookmarkInk(2), 0);
    m_wnd.RemoveBookmark(2);
    EXPECT_EQ(bookmarkInk(1), 0);
}

// A click in the fold margin folds an element or a comment of several
// lines: what is inside is no longer shown, the next line comes right
// under it, and a line drawn under the folded one marks what is hidden.
TEST_F(XmlSettings, FoldingHidesTheLinesOfAnElementOrAComment)
{
    Load("<dict>\n\t<key>a</key>\n\t<string>b</string>\n</dict>\n<!--\n note\n-->\n<x/>\n");
    QObject::connect(&m_wnd, &CScintillaWnd::marginClicked, &m_wnd, &CScintillaWnd::HandleMarginClick);
    const auto underline = [&](long line) {
        const QRect cell = CharRect(LineStart(line));
        return DarkPixels(Shot(), QRect(cell.left() + 200, cell.bottom(), 200, 1));
    };
    EXPECT_EQ(underline(0), 0);

    FoldMarginClick(0);
    for (long line : {1, 2, 3})
        EXPECT_FALSE(Raw(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line))) << "line " << line;
    EXPECT_EQ(Raw(Sci::SCI_DOCLINEFROMVISIBLE, 1), 4);
    EXPECT_GT(underline(0), 100);

    FoldMarginClick(4);
    for (long line : {5, 6})
        EXPECT_FALSE(Raw(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line))) << "line " << line;
    EXPECT_EQ(Raw(Sci::SCI_DOCLINEFROMVISIBLE, 2), 7);

    FoldMarginClick(0);
    EXPECT_TRUE(Raw(Sci::SCI_GETLINEVISIBLE, 1));
    EXPECT_EQ(underline(0), 0);
}

TEST_F(XmlSettings, ConvertsHeldLineEndsAndTypesLf)
{
    // The text mixes CR LF pairs with a lone CR. Each pair must become one LF, not two, so the 8
    // bytes shrink to 6. Setting the line end mode alone would not do this, as it governs only
    // line ends typed later.
    m_wnd.SetUtf8Text("a\r\nb\rc\r\n");
    m_wnd.ApplyXmlSettings();
    EXPECT_EQ(Text(), "a\nb\nc\n");
    EXPECT_EQ(Raw(Sci::SCI_GETEOLMODE), Sci::SC_EOL_LF);

    // Position 1 lies between the a and its LF, so Return adds exactly one more LF there. A CR in
    // the result would mean that typing does not follow the mode.
    m_wnd.MoveCaret(1);
    QTest::keyClick(m_wnd.Editor(), Qt::Key_Return);
    EXPECT_EQ(Text(), "a\n\nb\nc\n");
}

// The colours the user sees each kind of XML text in, read off the painted
// editor; the colour command recolours the tags until the next document's
// set-up puts the XML colours back.
TEST_F(XmlSettings, StyleColoursAreBgrAndComeBackAtEachSetUp)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<a k=\"v\" n=7>x &amp; y<!-- note --><b/></a>\n";
    Load(text.c_str());
    const auto inkOf = [&](const std::string &token, size_t from = 0) {
        const size_t at = text.find(token, from);
        EXPECT_NE(at, std::string::npos) << token;
        QRect rect;
        for (size_t k = 0; k < token.size(); ++k)
            rect |= CharRect(long(at + k));
        return Ink(Shot(), rect);
    };
    const QRgb blue = qRgb(0x00, 0x00, 0xFF);
    const QRgb black = qRgb(0, 0, 0);
    const struct {
        const char *what;
        std::string token;
        size_t from;
        QRgb colour;
    } cases[] = {
        {"the declaration's name", "xml", 0, blue},
        {"the declaration's value", "1.0", 0, qRgb(0xC8, 0x14, 0x00)},
        {"a tag", "a", 23, blue},
        {"an attribute's quoted value", "\"v\"", 0, qRgb(0xC8, 0x14, 0x00)},
        {"an attribute's number", "7", 0, blue},
        {"text", "x", 34, black},
        {"an entity", "&amp;", 0, qRgb(0xFF, 0x00, 0x40)},
        {"a comment", "note", 0, blue},
        {"the end of an empty element", "/>", 0, black},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(Near(inkOf(c.token, c.from), c.colour)) << c.what << ": " << Hex(inkOf(c.token, c.from));

    // The colour command recolours the style under the caret until the
    // next document's set-up.
    m_wnd.SetStyleFore(1, 0x123456);
    m_wnd.SetStyleFore(6, 0x00FF00);
    EXPECT_TRUE(Near(inkOf("a", 23), qRgb(0x56, 0x34, 0x12))) << Hex(inkOf("a", 23));
    EXPECT_TRUE(Near(inkOf("\"v\""), qRgb(0x00, 0xFF, 0x00))) << Hex(inkOf("\"v\""));
    EXPECT_EQ(Raw(Sci::SCI_STYLEGETFORE, 1), 0x123456);
    Load(text.c_str());
    EXPECT_TRUE(Near(inkOf("a", 23), blue)) << Hex(inkOf("a", 23));
    EXPECT_TRUE(Near(inkOf("\"v\""), qRgb(0xC8, 0x14, 0x00))) << Hex(inkOf("\"v\""));
    EXPECT_EQ(Raw(Sci::SCI_STYLEGETFORE, 1), 0xFF0000);
    EXPECT_EQ(Raw(Sci::SCI_STYLEGETFORE, 6), 0x0014C8);
}

} // namespace
