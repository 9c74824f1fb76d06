// The bands move as the user drags their grippers: along a row, into
// another row, onto a row of their own; widths follow; the layout comes
// back at the next start.
#include "AppHarness.h"
#include "CommandBars.h"
#include "FrameHelpers.h"
#include "ReBar.h"
#include "TestPrompt.h"

#include <QMenuBar>
#include <QToolButton>
#include <gtest/gtest.h>

using FrameBands = FreshFrameSettings;

namespace {

constexpr unsigned kMenu = CMainFrame::kMenuBarBandId;
constexpr unsigned kTool = CMainFrame::kToolBarBandId;
constexpr unsigned kLink = CMainFrame::kLinkBandId;

std::vector<unsigned> Order(CReBar *rebar)
{
    std::vector<unsigned> ids;
    for (int i = 0; i < rebar->GetBandCount(); ++i)
        ids.push_back(rebar->GetBandInfo(i).id);
    return ids;
}

bool SameRow(CReBar *rebar, unsigned a, unsigned b)
{
    return Band(rebar, a).top() == Band(rebar, b).top();
}

CReBar *StartedReBar(CAppHarness &run)
{
    EXPECT_TRUE(run.started);
    run.Frame()->resize(900, 600);
    CAppHarness::ProcessEvents();
    return run.Frame()->GetReBar();
}

} // namespace

TEST_F(FrameBands, AToolbarDraggedIntoTheMenuRowAndBeforeTheMenuBarStaysThere)
{
    {
        CTestPrompt prompt;
        CAppHarness run;
        CReBar *rebar = StartedReBar(run);
        ASSERT_FALSE(SameRow(rebar, kTool, kMenu));
        // Up into the first row, right of the menu bar's middle.
        DragBand(rebar, kTool, QPoint(Band(rebar, kMenu).center().x() + 4, Band(rebar, kMenu).center().y()));
        EXPECT_TRUE(SameRow(rebar, kTool, kMenu));
        EXPECT_EQ(Order(rebar), (std::vector<unsigned>{kMenu, kTool, kLink}));
        // Along the row, to the left of the menu bar.
        DragBand(rebar, kTool, QPoint(Band(rebar, kMenu).left() + 2, Band(rebar, kMenu).center().y()), 4);
        EXPECT_EQ(Order(rebar), (std::vector<unsigned>{kTool, kMenu, kLink}));
        EXPECT_TRUE(SameRow(rebar, kTool, kMenu));
        EXPECT_LT(Band(rebar, kTool).left(), Band(rebar, kMenu).left());
        // The link stays at the right end of the row.
        EXPECT_TRUE(SameRow(rebar, kLink, kMenu));
        ASSERT_TRUE(run.Frame()->close());
    }
    CTestPrompt prompt;
    CAppHarness run;
    CReBar *rebar = StartedReBar(run);
    EXPECT_EQ(Order(rebar), (std::vector<unsigned>{kTool, kMenu, kLink}));
    EXPECT_TRUE(SameRow(rebar, kTool, kMenu));
    EXPECT_TRUE(SameRow(rebar, kLink, kMenu));
    EXPECT_LT(Band(rebar, kTool).left(), Band(rebar, kMenu).left());
}

TEST_F(FrameBands, BandsGetRowsOfTheirOwnAboveAndBelow)
{
    CTestPrompt prompt;
    CAppHarness run;
    CReBar *rebar = StartedReBar(run);
    // The menu bar below the last row: the link is left alone in the first.
    DragBand(rebar, kMenu, QPoint(40, rebar->height() + 12));
    EXPECT_GT(Band(rebar, kMenu).top(), Band(rebar, kTool).top());
    EXPECT_GT(Band(rebar, kTool).top(), Band(rebar, kLink).top());
    // The toolbar above the first row.
    DragBand(rebar, kTool, QPoint(40, -6));
    EXPECT_LT(Band(rebar, kTool).top(), Band(rebar, kLink).top());
    EXPECT_LT(Band(rebar, kLink).top(), Band(rebar, kMenu).top());
    EXPECT_EQ(Order(rebar), (std::vector<unsigned>{kTool, kLink, kMenu}));
    // Three rows, each band the width of the container.
    for (unsigned id : {kTool, kMenu})
        EXPECT_GE(Band(rebar, id).width(), rebar->width() - 8) << id;
}

TEST_F(FrameBands, DraggingAlongTheRowSetsTheWidthBeforeIt)
{
    int widened = 0;
    {
        CTestPrompt prompt;
        CAppHarness run;
        CReBar *rebar = StartedReBar(run);
        DragBand(rebar, kTool, QPoint(Band(rebar, kMenu).center().x() + 4, Band(rebar, kMenu).center().y()));
        ASSERT_TRUE(SameRow(rebar, kTool, kMenu));
        // Left a little: the menu bar's band gets narrower by as much.
        const int before = Band(rebar, kMenu).width();
        const QPoint grip = Gripper(rebar, kTool);
        DragBand(rebar, kTool, grip - QPoint(40, 0), 4);
        EXPECT_EQ(Order(rebar), (std::vector<unsigned>{kMenu, kTool, kLink}));
        EXPECT_NEAR(Band(rebar, kMenu).width(), before - 40, 2);
        EXPECT_NEAR(Band(rebar, kTool).left(), grip.x() - 3 - 40, 2);
        widened = Band(rebar, kMenu).width();
        ASSERT_TRUE(run.Frame()->close());
    }
    CTestPrompt prompt;
    CAppHarness run;
    CReBar *rebar = StartedReBar(run);
    EXPECT_NEAR(Band(rebar, kMenu).width(), widened, 2);
}

// With the toolbar beside it, the menu bar's band grows with each menu the
// user adds instead of hiding menus behind a chevron; a drop right of the
// menus lands after the menu bar, however much of the row its band fills.
TEST_F(FrameBands, TheMenuBandGrowsWithItsMenusAndADropLandsWhereDropped)
{
    CTestPrompt prompt;
    CAppHarness run;
    CReBar *rebar = StartedReBar(run);
    QMenuBar *menus = run.Frame()->menuBar();
    // x = 400 of the menu row: past the last menu title, left of the
    // band's middle when it fills the row.
    const QRect last = menus->actionGeometry(menus->actions().back());
    ASSERT_LT(menus->mapTo(rebar, last.topRight()).x(), 400);
    DragBand(rebar, kTool, QPoint(400, Band(rebar, kMenu).center().y()));
    ASSERT_TRUE(SameRow(rebar, kTool, kMenu));
    EXPECT_EQ(Order(rebar), (std::vector<unsigned>{kMenu, kTool, kLink}));

    CCommandBars *bars = run.Frame()->GetCommandBars();
    for (int added = 1; added <= 6; ++added) {
        const CCommandBars::Controls popups = bars->Items({CCommandBars::kMenuBar, {}});
        ASSERT_TRUE(bars->Insert({CCommandBars::kMenuBar, {}}, int(popups.size()),
                                 {CCommandBars::Control::Popup, 0, QStringLiteral("菜单%1").arg(added), {}}));
        CAppHarness::ProcessEvents();
        // Every title fits: nothing goes behind the extension button.
        for (QAction *action : menus->actions())
            EXPECT_TRUE(menus->rect().contains(menus->actionGeometry(action))) << action->text().toStdString();
        auto *chevron = menus->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
        EXPECT_TRUE(!chevron || chevron->isHidden()) << added;
        EXPECT_TRUE(SameRow(rebar, kTool, kMenu));
    }
}
