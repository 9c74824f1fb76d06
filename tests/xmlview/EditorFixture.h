#pragma once
// A real editor window in a shown parent, as the XML view holds it, and a
// few ways to look at the component behind the wrapper's back.
#include "LoadedText.h"
#include "ScintillaClasses.h"
#include "ScintillaWnd.h"

#include <Qsci/qsciscintillabase.h>

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class EditorTest : public ::testing::Test {
protected:
    using Sci = QsciScintillaBase;

    void SetUp() override
    {
        Scintilla_RegisterClasses();
        m_parent.resize(640, 480);
        ASSERT_TRUE(m_wnd.Create("Title", WS_CHILD | WS_VISIBLE, QRect(0, 0, 640, 480),
                                 &m_parent, 10000));
        m_parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    }

    // What the XML view does with each document's text.
    void Load(const char *text)
    {
        m_wnd.ApplyXmlSettings();
        m_wnd.LoadXmlText(text);
    }

    // As an XML file is opened: the text loaded into a document of its own
    // first, then handed to the editor.
    void LoadAside(const char *text)
    {
        m_wnd.ApplyXmlSettings();
        std::unique_ptr<CLoadedText> loaded = m_wnd.LoadAside(std::strlen(text));
        ASSERT_TRUE(loaded);
        // In pieces, as a file is read.
        const std::string_view bytes(text);
        loaded->Add(bytes.substr(0, bytes.size() / 3));
        loaded->Add(bytes.substr(bytes.size() / 3));
        m_wnd.LoadXmlText(*loaded);
    }

    std::string Text()
    {
        std::unique_ptr<char[]> text(m_wnd.GetUtf8Text());
        return text ? std::string(text.get()) : std::string("<null>");
    }

    long Raw(unsigned int msg, unsigned long wParam = 0, long lParam = 0)
    {
        return m_wnd.Editor()->SendScintilla(msg, wParam, lParam);
    }

    long NineWidth()
    {
        return m_wnd.Editor()->SendScintilla(Sci::SCI_TEXTWIDTH, Sci::STYLE_LINENUMBER, "9");
    }

    void Select(long anchor, long caret) { Raw(Sci::SCI_SETSEL, anchor, caret); }
    // Puts the component's buffer gap at position (an edit there and back)
    // without leaving an undo step.
    void GapAt(long position)
    {
        m_wnd.Editor()->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(position), "#");
        Raw(Sci::SCI_DELETERANGE, static_cast<unsigned long>(position), 1);
        Raw(Sci::SCI_EMPTYUNDOBUFFER);
    }
    long Anchor() { return Raw(Sci::SCI_GETANCHOR); }
    long Caret() { return Raw(Sci::SCI_GETCURRENTPOS); }

    // Members in this order: the wrapper goes before the parent it is a
    // child of.
    QWidget m_parent;
    CScintillaWnd m_wnd;
};
