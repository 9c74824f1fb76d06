// The editor colours only what it shows. Whatever way the user gets to a
// place (Ctrl+End, the scroll bar, paging up, an edit far above), the lines
// shown must carry exactly the styles, line states and fold levels that
// the component's XML lexer gives the whole text styled from the top.
#include "EditorFixture.h"

#include <QScrollBar>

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
            text += "  <?pi data?>\n  <string>x</string>\n";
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

    // Paints happen when events are processed.
    void Settle() { QTest::qWait(30); }

    long First() { return Raw(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(Raw(Sci::SCI_GETFIRSTVISIBLELINE))); }

    // The lines shown, compared with the fully styled copy. Fold levels
    // count from where the lines shown start: a list indented by hand does
    // not tell how deep its first line shown lies, and folding needs only
    // the levels' steps; the runtime's own text gets them exact.
    void ExpectShownAsFullyStyled(const char *where, bool exactLevels = true)
    {
        SCOPED_TRACE(where);
        const long first = First();
        const long last = std::min(Raw(Sci::SCI_GETLINECOUNT) - 1, first + Raw(Sci::SCI_LINESONSCREEN));
        ASSERT_GT(last, first);
        const auto level = [&](Sci &editor, long line) {
            const long value = editor.SendScintilla(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line));
            const long firstValue = editor.SendScintilla(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(first));
            return exactLevels ? value : value - (firstValue & Sci::SC_FOLDLEVELNUMBERMASK);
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
        ExpectShownAsFullyStyled(("first line shown " + std::to_string(target)).c_str(), false);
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
