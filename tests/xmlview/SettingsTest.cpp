// The set-up the view applies before each document: tabs, line ends,
// folding, markers and the XML colours, as the component reports them.
#include "EditorFixture.h"

namespace {

using XmlSettings = EditorTest;

TEST_F(XmlSettings, TabsCaretAndGuides)
{
    // No document is loaded first: the set-up works on the empty editor, and each value is read
    // back from the component itself.
    m_wnd.ApplyXmlSettings();
    EXPECT_EQ(Raw(Sci::SCI_GETTABWIDTH), 3);
    EXPECT_EQ(Raw(Sci::SCI_GETINDENT), 3);
    EXPECT_EQ(Raw(Sci::SCI_GETCARETPERIOD), 400);
    EXPECT_EQ(Raw(Sci::SCI_GETINDENTATIONGUIDES), 1);
    // Only the notices before a change: those after it cost a count of
    // characters from the top in the component's accessibility code.
    EXPECT_EQ(Raw(Sci::SCI_GETMODEVENTMASK), Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE);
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

TEST_F(XmlSettings, FoldAndLexerProperties)
{
    m_wnd.ApplyXmlSettings();
    for (const char *key : {"fold", "fold.html", "fold.html.preprocessor", "fold.comment",
                            "fold.at.else", "fold.flags", "fold.preprocessor",
                            "styling.within.preprocessor", "asp.default.language"}) {
        SCOPED_TRACE(key);
        // SCI_GETPROPERTY is told no buffer size and writes the value with its closing zero. The
        // expected "1" takes two of the eight bytes, and a longer value needs a larger buffer
        // here.
        char value[8] = {};
        m_wnd.Editor()->SendScintilla(Sci::SCI_GETPROPERTY, reinterpret_cast<uintptr_t>(key),
                                      value);
        EXPECT_STREQ(value, "1");
    }
}

TEST_F(XmlSettings, MarkerSymbols)
{
    m_wnd.ApplyXmlSettings();
    const struct {
        int marker;
        int symbol;
    } cases[] = {
        {Sci::SC_MARKNUM_FOLDEROPEN, Sci::SC_MARK_MINUS},
        {Sci::SC_MARKNUM_FOLDER, Sci::SC_MARK_PLUS},
        {Sci::SC_MARKNUM_FOLDERSUB, Sci::SC_MARK_EMPTY},
        {Sci::SC_MARKNUM_FOLDERTAIL, Sci::SC_MARK_EMPTY},
        {Sci::SC_MARKNUM_FOLDEREND, Sci::SC_MARK_EMPTY},
        {Sci::SC_MARKNUM_FOLDEROPENMID, Sci::SC_MARK_EMPTY},
        {Sci::SC_MARKNUM_FOLDERMIDTAIL, Sci::SC_MARK_EMPTY},
        {0, Sci::SC_MARK_CIRCLE},
    };
    // Just the two fold headers draw a sign, minus when open and plus when closed. The other fold
    // markers are empty, so no lines join them. Marker 0 lies outside the fold markers' range.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.marker);
        EXPECT_EQ(Raw(Sci::SCI_MARKERSYMBOLDEFINED, static_cast<unsigned long>(c.marker)),
                  c.symbol);
    }
}

TEST_F(XmlSettings, StyleColoursAreBgrAndComeBackAtEachSetUp)
{
    const struct {
        int style;
        long colour;
    } cases[] = {
        {0, 0x000000}, {1, 0xFF0000}, {2, 0x004000}, {5, 0xFF0000},
        {6, 0x0014C8}, {9, 0xFF0000}, {10, 0x4000FF}, {11, 0x000000},
    };
    m_wnd.ApplyXmlSettings();
    // Blue is the high byte and red the low one: 0x0014C8 is red 200, green 20, blue 0, and
    // 0xFF0000 is pure blue.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(Raw(Sci::SCI_STYLEGETFORE, static_cast<unsigned long>(c.style)), c.colour);
    }
    EXPECT_EQ(Raw(Sci::SCI_STYLEGETBACK, Sci::STYLE_BRACELIGHT), 0x00FF00);

    // The colour command recolours the style under the caret until the
    // next document's set-up.
    m_wnd.SetStyleFore(1, 0x123456);
    m_wnd.SetStyleFore(6, 0x00FF00);
    // This shows that the new colour took hold; without it, the check after the second set-up
    // could pass with nothing to restore.
    EXPECT_EQ(Raw(Sci::SCI_STYLEGETFORE, 1), 0x123456);
    m_wnd.ApplyXmlSettings();
    EXPECT_EQ(Raw(Sci::SCI_STYLEGETFORE, 1), 0xFF0000);
    EXPECT_EQ(Raw(Sci::SCI_STYLEGETFORE, 6), 0x0014C8);
}

} // namespace
