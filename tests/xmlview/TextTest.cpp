// Text in and out as UTF-8 bytes, what a load leaves behind, and the
// caret's 1-based line and column.
#include "EditorFixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>

namespace {

using TextAndCaret = EditorTest;

// Mixes characters of one, three and four UTF-8 bytes, so a length counted in characters would
// differ from one counted in bytes.
constexpr const char *kChinese = "<dict>\n\t<key>名称</key>\n\t<string>中文 ✓ 😀</string>\n</dict>\n";

TEST_F(TextAndCaret, GetUtf8TextReturnsTheBytesLoaded)
{
    Load(kChinese);
    // Scintilla measures its text in bytes, which is why strlen is the right yardstick here.
    EXPECT_EQ(Raw(Sci::SCI_GETTEXTLENGTH), static_cast<long>(std::strlen(kChinese)));
    // The caller owns the returned array and must free it with delete[], which this pointer does.
    std::unique_ptr<char[]> text(m_wnd.GetUtf8Text());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text.get()), std::string(kChinese));
}

TEST_F(TextAndCaret, GetUtf8TextOfEmptyEditorIsEmptyString)
{
    // Nothing is loaded first: an empty editor still hands back an array, holding only the
    // terminator, and not null.
    std::unique_ptr<char[]> text(m_wnd.GetUtf8Text());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "");
}

TEST_F(TextAndCaret, TypedChineseComesBackAsUtf8)
{
    Load("<a></a>");
    m_wnd.MoveCaret(3);
    // Chinese arrives from the input method as a committed string.
    QInputMethodEvent commit;
    // Two characters of three bytes each go in at byte 3, then the one-byte x, so the caret ends
    // at 3 + 6 + 1 = 10.
    commit.setCommitString(QString::fromUtf8("中文"));
    QApplication::sendEvent(m_wnd.Editor(), &commit);
    QTest::keyClick(m_wnd.Editor(), Qt::Key_X);
    EXPECT_EQ(Text(), "<a>中文x</a>");
    EXPECT_EQ(m_wnd.CaretPosition(), 10);
}

TEST_F(TextAndCaret, LoadSetsXmlLexerUtf8SavePointAndEmptyUndo)
{
    m_wnd.SetUtf8Text("old");
    Raw(Sci::SCI_SETTEXT, 0, 0);
    Load("<a>b</a>");
    EXPECT_EQ(Raw(Sci::SCI_GETLEXER), Sci::SCLEX_XML);
    EXPECT_EQ(Raw(Sci::SCI_GETCODEPAGE), Sci::SC_CP_UTF8);
    EXPECT_FALSE(Raw(Sci::SCI_GETMODIFY));
    EXPECT_FALSE(m_wnd.CanUndo());
    EXPECT_EQ(m_wnd.CaretPosition(), 0);
    EXPECT_EQ(Text(), "<a>b</a>");
}

TEST_F(TextAndCaret, XmlIsColoured)
{
    Load("<a k=\"v\">x &amp; 1<!-- c --><b/></a>");
    // Styles the whole text at once; Scintilla otherwise styles only as far as it has needed to,
    // and the style bytes read below could still be unset.
    Raw(Sci::SCI_COLOURISE, 0, -1);
    // Byte offsets paired with the lexer's style numbers: 1 a tag, 6 a double-quoted value, 10 an
    // entity, 9 a comment, 11 the end of an empty element. Offset 11, for instance, is the
    // ampersand. Changing the loaded text shifts these offsets.
    const struct {
        long position;
        int style;
    } cases[] = {{0, 1}, {1, 1}, {5, 6}, {11, 10}, {20, 9}, {29, 1}, {30, 11}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(Raw(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(c.position)), c.style);
    }
    m_wnd.MoveCaret(5);
    EXPECT_EQ(m_wnd.CaretStyle(), 6);
}

TEST_F(TextAndCaret, FirstEditLeavesSavePointAndUndoDoesNotReturnSilently)
{
    Load("<a/>");
    QSignalSpy left(&m_wnd, &CScintillaWnd::savePointLeft);
    QTest::keyClick(m_wnd.Editor(), Qt::Key_X);
    EXPECT_EQ(left.count(), 1);
    EXPECT_TRUE(m_wnd.CanUndo());
    QTest::keyClick(m_wnd.Editor(), Qt::Key_Y);
    // The signal marks the step from saved to modified, so a second key in an already modified
    // text adds none.
    EXPECT_EQ(left.count(), 1);
    // Scintilla joins adjacent typed characters into one undo step, so a single undo removes both
    // x and y and leaves nothing more to undo.
    m_wnd.Undo();
    EXPECT_EQ(Text(), "<a/>");
    EXPECT_FALSE(m_wnd.CanUndo());
    EXPECT_TRUE(m_wnd.CanRedo());
}

TEST_F(TextAndCaret, NullTextsLeaveTheTextAndPutCaretAtStart)
{
    Load("<a/>");
    m_wnd.MoveCaret(3);
    // A null load reports success and moves nothing, whereas the null SetUtf8Text below keeps the
    // text but sends the caret to the start.
    EXPECT_TRUE(m_wnd.LoadXmlText(nullptr));
    EXPECT_EQ(Text(), "<a/>");
    EXPECT_EQ(m_wnd.CaretPosition(), 3);
    m_wnd.SetUtf8Text(nullptr);
    EXPECT_EQ(Text(), "<a/>");
    EXPECT_EQ(m_wnd.CaretPosition(), 0);
}

// The column counts characters, a tab one, as the runtime does in the place
// of an error.
TEST_F(TextAndCaret, CaretLineAndColumnAreOneBasedInCharacters)
{
    // The second line starts at byte 2. Position 7 is five bytes further but only three characters
    // (tab, b, 中), hence column 4.
    Load("a\n\tb中c\n\t\tx");
    const struct {
        long position;
        long line;
        long column;
    } cases[] = {
        {0, 1, 1},
        {1, 1, 2},
        {2, 2, 1},
        {3, 2, 2},  // after a tab (of width 3 on the screen)
        {4, 2, 3},
        {7, 2, 4},  // after the three bytes of one character
        {9, 3, 1},
        {11, 3, 3}, // after two tabs
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        m_wnd.MoveCaret(c.position);
        EXPECT_EQ(m_wnd.CaretPosition(), c.position);
        EXPECT_EQ(m_wnd.CaretLine(), c.line);
        EXPECT_EQ(m_wnd.CaretColumn(), c.column);
    }
}

TEST_F(TextAndCaret, ClipboardAndSelectionOperations)
{
    Load("one two");
    Select(0, 3);
    m_wnd.Copy();
    EXPECT_TRUE(m_wnd.CanPaste());
    m_wnd.MoveCaret(7);
    m_wnd.Paste();
    EXPECT_EQ(Text(), "one twoone");

    // Takes " two" with its leading space, which the paste at the start then puts before "oneone",
    // making the ten bytes that SelectAll must cover.
    Select(3, 7);
    m_wnd.Cut();
    EXPECT_EQ(Text(), "oneone");
    m_wnd.MoveCaret(0);
    m_wnd.Paste();
    EXPECT_EQ(Text(), " twooneone");

    m_wnd.SelectAll();
    EXPECT_EQ(m_wnd.SelectionStart(), 0);
    EXPECT_EQ(m_wnd.SelectionEnd(), 10);
    m_wnd.Clear();
    EXPECT_EQ(Text(), "");
}

TEST_F(TextAndCaret, OvertypeReplacesInsteadOfInserting)
{
    Load("abc");
    EXPECT_FALSE(m_wnd.IsOvertype());
    m_wnd.SetOvertype(true);
    EXPECT_TRUE(m_wnd.IsOvertype());
    QTest::keyClick(m_wnd.Editor(), Qt::Key_X);
    EXPECT_EQ(Text(), "xbc");
    m_wnd.SetOvertype(false);
    EXPECT_FALSE(m_wnd.IsOvertype());
    // The overtyped x left the caret at 1, so y now goes in between x and b.
    QTest::keyClick(m_wnd.Editor(), Qt::Key_Y);
    EXPECT_EQ(Text(), "xybc");
}

} // namespace
