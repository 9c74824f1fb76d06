// Creating the editor window: the start-up registration gate and what the
// window looks like once it exists.
#include "EditorFixture.h"

#include <QFrame>

namespace {

using EditorWindow = EditorTest;

class Registration : public ::testing::Test {
protected:
    void TearDown() override { Scintilla_RegisterClasses(); }
};

TEST_F(Registration, CreateFailsAndCreatesNothingUnlessClassesRegistered)
{
    Scintilla_ReleaseResources();
    QWidget parent;
    CScintillaWnd wnd;
    EXPECT_FALSE(wnd.Create("Title", WS_CHILD | WS_VISIBLE, QRect(0, 0, 100, 50), &parent, 7));
    EXPECT_EQ(wnd.Editor(), nullptr);
    EXPECT_EQ(wnd.parentWidget(), nullptr);
    EXPECT_TRUE(wnd.findChildren<QWidget *>().isEmpty());

    // Operations on the window that never came to be read as nothing.
    EXPECT_EQ(wnd.CaretLine(), 1);
    std::unique_ptr<char[]> text(wnd.GetUtf8Text());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "");

    Scintilla_RegisterClasses();
    EXPECT_TRUE(wnd.Create("Title", WS_CHILD | WS_VISIBLE, QRect(0, 0, 100, 50), &parent, 7));
    EXPECT_NE(wnd.Editor(), nullptr);
}

TEST_F(Registration, WindowIsHiddenWithoutVisibleStyle)
{
    Scintilla_RegisterClasses();
    QWidget parent;
    CScintillaWnd wnd;
    ASSERT_TRUE(wnd.Create("Hidden", WS_CHILD, QRect(0, 0, 100, 50), &parent, 1));
    parent.show();
    EXPECT_FALSE(wnd.isVisible());
}

TEST_F(EditorWindow, CreatedWindowIsAChildWithNameIdAndSunkenEditorFillingIt)
{
    EXPECT_EQ(m_wnd.parentWidget(), &m_parent);
    EXPECT_EQ(m_wnd.GetDlgCtrlID(), 10000);
    EXPECT_EQ(m_wnd.windowTitle(), "Title");
    EXPECT_TRUE(m_wnd.isVisible());
    EXPECT_EQ(m_wnd.geometry(), QRect(0, 0, 640, 480));

    QsciScintillaBase *editor = m_wnd.Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), &m_wnd);
    EXPECT_EQ(editor->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(editor->geometry(), m_wnd.rect());

    // The view moves the window to its client size; the editor follows.
    m_wnd.setGeometry(0, 0, 300, 200);
    EXPECT_EQ(editor->geometry(), QRect(0, 0, 300, 200));
}

TEST_F(EditorWindow, SecondCreateFails)
{
    QsciScintillaBase *editor = m_wnd.Editor();
    EXPECT_FALSE(m_wnd.Create("Again", WS_CHILD | WS_VISIBLE, QRect(), &m_parent, 2));
    EXPECT_EQ(m_wnd.Editor(), editor);
    EXPECT_EQ(m_wnd.GetDlgCtrlID(), 10000);
}

TEST_F(EditorWindow, FreshEditorReportsFirstLineFirstColumn)
{
    // The status pane reads this from the hidden, empty editor.
    EXPECT_EQ(m_wnd.CaretLine(), 1);
    EXPECT_EQ(m_wnd.CaretColumn(), 1);
}

} // namespace
