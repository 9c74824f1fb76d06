// The editor colours only what it shows. Whatever way the user gets to a
// place (Ctrl+End, the scroll bar, paging up, an edit far above), the lines
// shown must carry exactly the styles, line states and fold levels that
// the component's XML lexer gives the whole text styled from the top.
#include "EditorFixture.h"
#include "EditorWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QScrollBar>

#include <functional>
#include <string>

namespace {

// A list as the runtime writes it: one element a line, one tab a level,
// the root object at the margin.
std::string GeneratedList(int records)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n<dict>\n\t<key>records</key>\n\t<array>\n";
    for (int i = 0; i < records; ++i) {
        const std::string n = std::to_string(i);
        text += "\t\t<dict>\n\t\t\t<key>id</key>\n\t\t\t<integer>" + n + "</integer>\n"
                "\t\t\t<key>name</key>\n\t\t\t<string>User " + n + " caf\xC3\xA9 &amp; &lt;b&gt;</string>\n"
                "\t\t\t<key>avatar</key>\n\t\t\t<data>\n\t\t\tCzzSU0I9rJIOQ8rn\n\t\t\t</data>\n"
                "\t\t\t<key>flags</key>\n\t\t\t<array>\n\t\t\t\t<true/>\n\t\t\t\t<real>1.5e3</real>\n"
                "\t\t\t</array>\n\t\t\t<key>empty</key>\n\t\t\t<dict/>\n\t\t</dict>\n";
    }
    text += "\t</array>\n</dict>\n</plist>\n";
    return text;
}

// Typed by hand: comments, CDATA and texts over several lines, attributes,
// a tag over two lines; every kind of line a jump can land on.
std::string HandWrittenList()
{
    std::string text = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        text += "  <key>k" + n + "</key>\n";
        switch (i % 8) {
        case 0:
            text += "  <!-- a comment\n  <key>commented</key>\n\n  <string>out</string>\n  -->\n";
            break;
        case 1:
            text += "  <string><![CDATA[\n<dict>\n  <key>raw</key>\n]]></string>\n";
            break;
        case 2:
            text += "  <string>first line\n<second> line\n  third &amp; last</string>\n";
            break;
        case 3:
            text += "  <dict\n     kind='x' size=\"2\">\n    <key>a</key><integer>-4</integer>\n  </dict>\n";
            break;
        case 4:
            text += "  <array>\n\t<false/>\n\t<date>2024-01-01T00:00:00Z</date>\n  </array>\n";
            break;
        case 5:
            text += "  <?pi data?>\n  <string>x</string>\n  <?pi over\n  three lines\n  ?>\n";
            break;
        case 6:
            text += "<!--\n<dict>\n<key>in</key>\n</dict>\n-->  <string>after</string>\n";
            break;
        default:
            text += "  <data>\n  AAEC\n  </data>\n";
        }
    }
    text += "</dict>\n</plist>\n";
    return text;
}

class ShownStyles : public EditorTest {
protected:
    void LoadBoth(const std::string &text, bool aside = false)
    {
        if (aside)
            LoadAside(text.c_str());
        else
            Load(text.c_str());
        Settle();
        m_full.SendScintilla(Sci::SCI_SETLEXER, Sci::SCLEX_XML);
        // The properties the editor's set-up gives its lexer.
        for (const char *key : {"fold", "fold.html", "fold.html.preprocessor", "fold.comment", "fold.at.else",
                                "fold.flags", "fold.preprocessor", "styling.within.preprocessor",
                                "asp.default.language"})
            m_full.SendScintilla(Sci::SCI_SETPROPERTY, key, "1");
        m_full.SendScintilla(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
        m_full.SendScintilla(Sci::SCI_SETTEXT, 0UL, text.c_str());
        m_full.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    }

    // Paints happen when events are processed; lines shown that could not
    // be styled from the top at once are checked in slices.
    void Settle()
    {
        QTest::qWait(30);
        QElapsedTimer clock;
        clock.start();
        while (Styler().IsCatchingUp() && clock.elapsed() < 20000)
            QTest::qWait(5);
        ASSERT_FALSE(Styler().IsCatchingUp());
    }

    CViewportStyler &Styler() { return static_cast<CEditorWidget *>(m_wnd.Editor())->Styler(); }

    // The fully styled copy takes the editor's text as it is now.
    void RestyleReference()
    {
        m_full.SendScintilla(Sci::SCI_SETTEXT, 0UL, Text().c_str());
        m_full.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    }

    void Show(long line)
    {
        Raw(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line));
        Settle();
    }

    long First() { return Raw(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(Raw(Sci::SCI_GETFIRSTVISIBLELINE))); }

    // The lines shown, compared with the fully styled copy.
    void ExpectShownAsFullyStyled(const std::string &where)
    {
        SCOPED_TRACE(where);
        const long first = First();
        const long last = std::min(Raw(Sci::SCI_GETLINECOUNT) - 1, first + Raw(Sci::SCI_LINESONSCREEN));
        ASSERT_GT(last, first);
        const auto level = [&](Sci &editor, long line) {
            return editor.SendScintilla(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line));
        };
        int wrongBytes = 0, wrongLines = 0;
        for (long line = first; line <= last; ++line) {
            const unsigned long l = static_cast<unsigned long>(line);
            if (Raw(Sci::SCI_GETLINESTATE, l) != m_full.SendScintilla(Sci::SCI_GETLINESTATE, l)
                || level(*m_wnd.Editor(), line) != level(m_full, line))
                ++wrongLines;
            const long end = Raw(Sci::SCI_GETLINEENDPOSITION, l);
            for (long p = Raw(Sci::SCI_POSITIONFROMLINE, l); p < end; ++p)
                if (Raw(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(p))
                    != m_full.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(p))) {
                    ++wrongBytes;
                }
        }
        EXPECT_EQ(wrongBytes, 0) << "lines " << first << " to " << last;
        EXPECT_EQ(wrongLines, 0) << "lines " << first << " to " << last;
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_wnd.Editor(), Qt::Key(key), modifiers);
        Settle();
    }

    Sci m_full;
};

// A list in the runtime's own layout is shown right at once, before the
// lines above have been checked: what the view assumes about them holds.
TEST_F(ShownStyles, AGeneratedListIsRightBeforeTheCheckFromTheTop)
{
    LoadBoth(GeneratedList(3000));
    QScrollBar *bar = m_wnd.Editor()->verticalScrollBar();
    for (const int percent : {100, 50, 23, 77}) {
        bar->setValue(bar->maximum() * percent / 100);
        QTest::qWait(30);
        ExpectShownAsFullyStyled("the scroll bar at " + std::to_string(percent) + "%, not yet checked");
    }
    QTest::keyClick(m_wnd.Editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::qWait(30);
    ExpectShownAsFullyStyled("Ctrl+End, not yet checked");
    Settle();
    ExpectShownAsFullyStyled("Ctrl+End, checked");
}

TEST_F(ShownStyles, JumpsAndScrollsInAGeneratedList)
{
    for (const bool aside : {false, true}) {
        SCOPED_TRACE(aside ? "loaded aside" : "loaded in place");
        LoadBoth(GeneratedList(3000), aside);
        ExpectShownAsFullyStyled("top");
        Key(Qt::Key_End, Qt::ControlModifier);
        ExpectShownAsFullyStyled("Ctrl+End");
        for (int i = 0; i < 4; ++i)
            Key(Qt::Key_PageUp);
        ExpectShownAsFullyStyled("four pages up from the end");
        QScrollBar *bar = m_wnd.Editor()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        Settle();
        ExpectShownAsFullyStyled("scroll bar to the middle");
        bar->setValue(bar->maximum() / 2 - 7);
        Settle();
        ExpectShownAsFullyStyled("a little up from the middle");
        Key(Qt::Key_Home, Qt::ControlModifier);
        ExpectShownAsFullyStyled("Ctrl+Home");
    }
}

TEST_F(ShownStyles, LandingInsideCommentsCdataAndTextsOverSeveralLines)
{
    const std::string text = HandWrittenList();
    LoadBoth(text);
    const long lines = Raw(Sci::SCI_GETLINECOUNT);
    // Every line of a stretch far from the top, each shown first in turn
    // after a jump from the other end: no lexing from above can help.
    for (long target = lines / 2; target < lines / 2 + 48; ++target) {
        Load(text.c_str());
        Settle();
        Raw(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(target));
        Settle();
        ExpectShownAsFullyStyled("first line shown " + std::to_string(target));
    }
}

TEST_F(ShownStyles, AnEditAboveChangesWhatIsShownBelow)
{
    std::string text = GeneratedList(2000);
    LoadBoth(text);
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Home, Qt::ControlModifier);
    // A comment opened near the top and never closed turns the rest of the
    // text into comment, the end included, which was styled before.
    Raw(Sci::SCI_GOTOLINE, 4);
    Settle();
    for (const char c : std::string("<!--"))
        QTest::keyClick(m_wnd.Editor(), c);
    Settle();
    text.insert(static_cast<size_t>(Raw(Sci::SCI_POSITIONFROMLINE, 4)), "<!--");
    m_full.SendScintilla(Sci::SCI_SETTEXT, 0UL, text.c_str());
    m_full.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    ASSERT_EQ(Text(), text);
    ExpectShownAsFullyStyled("after typing at the top");
    Key(Qt::Key_End, Qt::ControlModifier);
    ExpectShownAsFullyStyled("the end after the edit at the top");
    // Undone, the end is elements again.
    text.erase(static_cast<size_t>(Raw(Sci::SCI_POSITIONFROMLINE, 4)), 4);
    m_full.SendScintilla(Sci::SCI_SETTEXT, 0UL, text.c_str());
    m_full.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    while (m_wnd.CanUndo())
        m_wnd.Undo();
    ASSERT_EQ(Text(), text);
    Key(Qt::Key_End, Qt::ControlModifier);
    ExpectShownAsFullyStyled("the end after undo");
}

TEST_F(ShownStyles, FoldingNearTheEndHidesTheWholeBlock)
{
    LoadBoth(GeneratedList(3000));
    Key(Qt::Key_End, Qt::ControlModifier);
    // The array that holds every record starts at line 5, far above what
    // was ever shown; the record dicts near the end are shown.
    const long lines = Raw(Sci::SCI_GETLINECOUNT);
    const long record = lines - 4 - 17;
    ASSERT_TRUE(Raw(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(record)) & Sci::SC_FOLDLEVELHEADERFLAG);
    m_wnd.HandleMarginClick(2, Raw(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(record)));
    EXPECT_EQ(Raw(Sci::SCI_GETLASTCHILD, static_cast<unsigned long>(record), -1),
              m_full.SendScintilla(Sci::SCI_GETLASTCHILD, static_cast<unsigned long>(record), -1L));
    EXPECT_FALSE(Raw(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(record + 1)));
    EXPECT_TRUE(Raw(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(record + 17)));
    // The outer array, from the top down.
    m_wnd.HandleMarginClick(2, Raw(Sci::SCI_POSITIONFROMLINE, 5));
    EXPECT_EQ(Raw(Sci::SCI_GETLASTCHILD, 5, -1), m_full.SendScintilla(Sci::SCI_GETLASTCHILD, 5UL, -1L));
    EXPECT_FALSE(Raw(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(lines - 5)));
    EXPECT_TRUE(Raw(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(lines - 3)));
}

} // namespace

namespace {

// A generated list with inserted after its fourth line, inside the root
// dictionary, where an edit near the top goes.
std::string WithNearTop(const std::string &inserted)
{
    std::string text = GeneratedList(700);
    size_t at = 0;
    for (int i = 0; i < 4; ++i)
        at = text.find('\n', at) + 1;
    return text.insert(at, inserted);
}

std::string Repeated(const std::string &piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Where the view is when the edit far above it is made: well beyond what
// a paint styles on its way down.
constexpr long kViewLine = 3800;

} // namespace

// Every text to edit is styled all the way down first, then the lines at
// 3800 shown; the edit is made above them, from the top of the text. A
// text as loaded is shown at 3800 straight away. After it,
// after a page down, after Ctrl+End and back, and after its undo, the lines
// shown are what a full styling gives.
TEST_F(ShownStyles, EditsFarAboveAViewStyledAllTheWayDown)
{
    const auto replaceAll = [this](const char *find, const char *replacement, int count) {
        return [=, this] { EXPECT_EQ(m_wnd.ReplaceAllMatches(find, replacement, false), count); };
    };
    const auto type = [this](long line, const char *keys) {
        return [=, this] {
            Raw(Sci::SCI_GOTOLINE, static_cast<unsigned long>(line));
            Settle();
            QTest::keyClicks(m_wnd.Editor(), QString::fromUtf8(keys));
        };
    };
    const auto paste = [this](long line, const char *text) {
        return [=, this] {
            Raw(Sci::SCI_GOTOLINE, static_cast<unsigned long>(line));
            QApplication::clipboard()->setText(QString::fromUtf8(text));
            QTest::keyClick(m_wnd.Editor(), Qt::Key_V, Qt::ControlModifier);
        };
    };
    const auto removeLines = [this](long first, long count) {
        return [=, this] {
            Select(Raw(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first)),
                   Raw(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first + count)));
            QTest::keyClick(m_wnd.Editor(), Qt::Key_Delete);
        };
    };
    const std::string opener = "<!-- the records below are old:\n";
    const struct {
        const char *name;
        std::string text;
        std::function<void()> edit;
    } kCases[] = {
        {"Replace All of the one comment opener", WithNearTop(opener), replaceAll("<!--", "", 1)},
        {"Replace All of 64 comment openers, the bulk limit",
         WithNearTop(Repeated("<!-- c -->\n", 63) + opener), replaceAll("<!--", "", 64)},
        {"Replace All of 100 comment openers", WithNearTop(Repeated("<!-- c -->\n", 99) + opener),
         replaceAll("<!--", "", 100)},
        {"Replace All that opens a comment", WithNearTop("<key>note</key><string>x</string>\n"),
         replaceAll("<key>note</key>", "<!--", 1)},
        {"an attribute's quote typed and left open", WithNearTop(""), type(4, "<dict a=\"")},
        {"a tag typed and left open", WithNearTop(""), type(4, "<dict")},
        {"a comment opener typed", WithNearTop(""), type(4, "<!--")},
        {"a CDATA opener typed", WithNearTop(""), type(4, "<string><![CDATA[")},
        {"a closing quote typed", WithNearTop("<dict a=\"\n"), type(5, "\">")},
        {"lines that open an element pasted", WithNearTop(""), paste(4, "<dict>\n<key>new</key>\n<dict>\n")},
        {"lines that close an element pasted", WithNearTop(""), paste(4, "</dict>\n</array>\n")},
        {"a comment over lines pasted", WithNearTop(""), paste(4, "<!--\n<key>a</key>\n")},
        {"lines removed from an element", WithNearTop(""), removeLines(6, 5)},
        {"lines removed from a comment", WithNearTop("<!--\n<key>a</key>\n-->\n"), removeLines(6, 2)},
        {"the lines that close a comment removed", WithNearTop("<!--\n<key>a</key>\n-->\n"), removeLines(5, 2)},
        {"a quote left open far above", WithNearTop("<dict a=\"\n"), nullptr},
        {"a tag left open far above", WithNearTop("<dict\n"), nullptr},
        {"a comment left open far above", WithNearTop(opener), nullptr},
        {"a CDATA section left open far above", WithNearTop("<string><![CDATA[\n"), nullptr},
        {"a DOCTYPE subset left open far above", WithNearTop("<!DOCTYPE plist [\n<!ENTITY e \"x\">\n"), nullptr},
        {"a processing instruction left open far above", WithNearTop("<?pi data\n"), nullptr},
        {"a processing instruction over 4,000 lines", WithNearTop("<?pi\n" + Repeated("data\n", 4000) + "?>\n"),
         nullptr},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        LoadBoth(c.text);
        // A text as loaded is shown there at once, nothing above styled.
        if (c.edit)
            m_wnd.StyleLines(0, Raw(Sci::SCI_GETLINECOUNT) - 1);
        Show(kViewLine);
        ExpectShownAsFullyStyled("as loaded");
        if (!c.edit)
            continue;
        const std::string before = Text();
        c.edit();
        Settle();
        ASSERT_NE(Text(), before);
        RestyleReference();
        Show(kViewLine);
        ExpectShownAsFullyStyled("after the edit");
        Raw(Sci::SCI_GOTOLINE, static_cast<unsigned long>(kViewLine + 10));
        Show(kViewLine);
        Key(Qt::Key_PageDown);
        ExpectShownAsFullyStyled("a page down");
        Key(Qt::Key_End, Qt::ControlModifier);
        ExpectShownAsFullyStyled("Ctrl+End");
        Show(kViewLine);
        ExpectShownAsFullyStyled("back");
        while (m_wnd.CanUndo())
            m_wnd.Undo();
        Settle();
        ASSERT_EQ(Text(), before);
        RestyleReference();
        Show(kViewLine);
        ExpectShownAsFullyStyled("undone");
        Key(Qt::Key_End, Qt::ControlModifier);
        ExpectShownAsFullyStyled("Ctrl+End after the undo");
    }
}

// Lines added or removed just above styled lines, by Replace All, which
// leaves the view where it is. A comment leaves the lexer's state changed
// on the lines after it up to the next element, so the line after a
// removal can need another state than it was styled from, though the
// changed line ends as the component's copy of its old state says.
TEST_F(ShownStyles, LinesAddedOrRemovedAboveStyledLines)
{
    const std::string text = WithNearTop("<!-- c -->\n<key>a</key>\ntext\nmore text\n<key>b</key>\n");
    const struct {
        const char *name;
        const char *find;
        const char *replacement;
    } kEdits[] = {
        {"the element after the comment removed with its line", "\n<key>a</key>", ""},
        {"the element and a line of text removed", "\n<key>a</key>\ntext", ""},
        {"the comment's line removed", "\n<!-- c -->", ""},
        {"an element over two lines put in after the comment", "c -->", "c -->\n<key>x</key>\n<string>y</string>"},
        {"a comment over two lines put in after the element", "<key>a</key>", "<key>a</key>\n<!-- d\n-->"},
        {"lines put in the comment", "c -->", "c\nd\n-->"},
    };
    for (const bool far : {false, true}) {
        for (const auto &edit : kEdits) {
            // A few lines below the first changed line, or far below.
            const long view = far ? kViewLine : long(std::count(text.begin(), text.begin() + long(text.find(edit.find)), '\n')) + 3;
            SCOPED_TRACE(std::string(edit.name) + ", line " + std::to_string(view) + " shown");
            LoadBoth(text);
            m_wnd.StyleLines(0, Raw(Sci::SCI_GETLINECOUNT) - 1);
            Show(view);
            EXPECT_EQ(m_wnd.ReplaceAllMatches(edit.find, edit.replacement, false), 1);
            Settle();
            RestyleReference();
            ExpectShownAsFullyStyled("after the edit");
            m_wnd.Undo();
            Settle();
            ASSERT_EQ(Text(), text);
            RestyleReference();
            Show(view);
            ExpectShownAsFullyStyled("undone");
        }
    }
}
