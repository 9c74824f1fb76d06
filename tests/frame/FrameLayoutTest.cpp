// The main window as the user first meets it: the rows of the band
// container, the toolbar's buttons and pictures, the status bar's panes and
// the prompts of menu items.
#include "AppHarness.h"
#include "Bitmaps.h"
#include "CommandBars.h"
#include "FrameHelpers.h"
#include "HyperLink.h"
#include "ReBar.h"
#include "TestFiles.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <gtest/gtest.h>

using FrameLayout = FreshFrameSettings;

TEST_F(FrameLayout, MenuBarAndLinkInRowOneToolbarInRowTwo)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    CReBar *rebar = frame->GetReBar();
    ASSERT_EQ(rebar->GetBandCount(), 3);
    EXPECT_EQ(rebar->BandChild(0), frame->menuBar());
    EXPECT_EQ(rebar->BandChild(1), frame->GetLink());
    EXPECT_EQ(rebar->BandChild(2), ToolBarOf(frame));
    EXPECT_EQ(frame->menuBar()->windowTitle(), QStringLiteral("菜单栏"));
    EXPECT_EQ(ToolBarOf(frame)->windowTitle(), QStringLiteral("默认工具栏"));
    EXPECT_EQ(frame->menuWidget(), rebar);

    const QRect menu = rebar->BandRect(0), link = rebar->BandRect(1), tools = rebar->BandRect(2);
    EXPECT_EQ(menu.top(), link.top());
    EXPECT_GT(link.left(), menu.right());
    EXPECT_GT(tools.top(), menu.bottom());
    EXPECT_EQ(link.width(), 100);
    EXPECT_EQ(rebar->GetBandInfo(1).id, 140u);
    // The link sits at the right end of the row, the menu bar takes the rest.
    EXPECT_GE(link.right(), rebar->width() - 4);
    EXPECT_EQ(frame->GetLink()->size(), QSize(100, 23));
    EXPECT_EQ(frame->GetLink()->pixmap().size(), QSize(100, 23));
    // The toolbar's row is as wide as the container.
    EXPECT_GE(tools.width(), rebar->width() - 4);
    EXPECT_FALSE(frame->windowIcon().isNull());
}

TEST_F(FrameLayout, ToolbarButtonsInResourceOrderWithTooltipsAndAlphaImages)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    const std::vector<unsigned> expected{ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                                         0, ID_FILE_PRINT, 0, ID_APP_ABOUT, 0, ID_FILE_COMPARE};
    EXPECT_EQ(ToolBarIds(run.Frame()), expected);

    // The images shown are bitmap 130's 16x16 ones with alpha, in button
    // order, not the 16x15 sixteen-colour images of the toolbar itself;
    // only the edge pixels that stood out too little from the bar's
    // background are shaded.
    const QImage strip = LoadResBitmap(IDB_TOOLBAR_COLOR).toImage().convertToFormat(QImage::Format_ARGB32);
    const std::pair<unsigned, const char *> buttons[] = {
        {ID_FILE_OPEN, "打开"}, {ID_FILE_SAVE, "保存"}, {ID_EDIT_CUT, "剪切"}, {ID_EDIT_COPY, "复制"},
        {ID_EDIT_PASTE, "粘贴"}, {ID_FILE_PRINT, "打印"}, {ID_APP_ABOUT, "关于"}, {ID_FILE_COMPARE, "比较"},
    };
    int image = 0;
    for (auto [id, tip] : buttons) {
        QAction *action = run.Frame()->CommandAction(id);
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(tip)) << id;
        ASSERT_EQ(action->icon().availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)})) << id;
        const QImage shown = action->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage drawn = strip.copy(16 * image++, 0, 16, 16);
        int same = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                same += shown.pixel(x, y) == drawn.pixel(x, y);
        EXPECT_GE(same, 16 * 16 * 8 / 10) << id;
    }
    EXPECT_EQ(ToolBarOf(run.Frame())->iconSize(), QSize(16, 16));
}

TEST_F(FrameLayout, StatusBarHasEightPanesAndLockKeysStayEmptyWithoutAnXServer)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    CAppHarness::ProcessEvents();
    EXPECT_EQ(frame->statusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).size(), 8);
    EXPECT_EQ(frame->MessageText(), QStringLiteral("就绪"));
    // Here (no X server) the lock keys' states cannot be read: nothing is
    // guessed. Under X11 they follow the keyboard (FrameLockKeysTest).
    for (unsigned id : {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL})
        EXPECT_EQ(frame->PaneText(id), QString()) << id;
}

// The popup of the menu bar that holds the command, opened the way the
// user opens it, with the item highlighted.
static QMenu *OpenMenuWith(QMenuBar *bar, QAction *action)
{
    for (QAction *top : bar->actions()) {
        QMenu *menu = top->menu();
        for (QMenu *m : menu ? QList<QMenu *>{menu} + menu->findChildren<QMenu *>() : QList<QMenu *>{})
            if (m->actions().contains(action)) {
                m->popup(QPoint(10, 10));
                m->setActiveAction(action);
                return m;
            }
    }
    return nullptr;
}

TEST_F(FrameLayout, HighlightedMenuItemShowsItsPromptUntilTheMenuCloses)
{
    CTestPrompt prompt;
    // A document, so that the editing commands can be highlighted.
    CAppHarness run({FixturePath(QStringLiteral("Settings.xml.plist"))});
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    CAppHarness::ProcessEvents();
    const std::pair<unsigned, const char *> cases[] = {
        {ID_FILE_OPEN, "打开文件"},
        {ID_EDIT_SELECT_ALL, "选择整个文档"},
        {ID_BOOKMARK_TOGGLE, "添加/删除标记"},                        // no line break: all of it
        {ID_TOOLS_CUSTOMIZE, "自定义程序的外观,工具栏和菜单"},         // in a sub-popup
        {ID_FILE_MRU_FILE1, "打开这个文件"},
    };
    for (auto [id, text] : cases) {
        QMenu *menu = OpenMenuWith(frame->menuBar(), frame->CommandAction(id));
        ASSERT_NE(menu, nullptr) << id;
        CAppHarness::ProcessEvents();
        EXPECT_EQ(frame->MessageText(), QString::fromUtf8(text)) << id;
        menu->hide();
        CAppHarness::ProcessEvents();
        EXPECT_EQ(frame->MessageText(), QStringLiteral("就绪")) << id;
    }
}

TEST_F(FrameLayout, ToolbarAndStatusBarToggleWithTheirCheckMarks)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    CReBar *rebar = frame->GetReBar();
    const int toolBand = rebar->IdToIndex(CMainFrame::kToolBarBandId);
    const std::pair<unsigned, QWidget *> bars[] = {{ID_VIEW_TOOLBAR, ToolBarOf(frame)},
                                                   {ID_VIEW_STATUS_BAR, frame->statusBar()}};
    for (auto [id, bar] : bars) {
        EXPECT_EQ(frame->UpdateCommand(id).m_nCheck, 1) << id;
        EXPECT_TRUE(frame->SendCommand(id));
        EXPECT_TRUE(bar->isHidden()) << id;
        EXPECT_EQ(frame->UpdateCommand(id).m_nCheck, 0) << id;
        EXPECT_TRUE(frame->SendCommand(id));
        EXPECT_FALSE(bar->isHidden()) << id;
    }
    // A hidden toolbar takes its row with it.
    const int height = rebar->sizeHint().height();
    frame->SendCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(rebar->GetBandInfo(toolBand).style & CReBar::BandHidden);
    EXPECT_LT(rebar->sizeHint().height(), height);
    EXPECT_TRUE(rebar->BandRect(toolBand).isNull());
}
