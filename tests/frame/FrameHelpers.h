#pragma once
// What the frame tests share: reading the toolbar as the user sees it,
// dragging bands by their grippers, and the settings as the program left
// them.
#include "AppHarness.h"
#include "MainFrame.h"
#include "Profile.h"
#include "ReBar.h"

#include <QAction>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <vector>

inline CProfile Settings()
{
    return CProfile(QStringLiteral("Marbrook"), QStringLiteral("Quorvel"));
}

inline QToolBar *ToolBarOf(CMainFrame *frame)
{
    return frame->findChild<QToolBar *>(QStringLiteral("ToolBar59392"));
}

// The toolbar's buttons by command id, 0 for a separator.
inline std::vector<unsigned> ToolBarIds(CMainFrame *frame)
{
    std::vector<unsigned> ids;
    for (QAction *action : ToolBarOf(frame)->actions())
        ids.push_back(action->isSeparator() ? 0u : action->property("commandId").toUInt());
    return ids;
}

inline QRect Band(CReBar *rebar, unsigned id)
{
    return rebar->BandRect(rebar->IdToIndex(id));
}

inline QPoint Gripper(CReBar *rebar, unsigned id)
{
    const QRect r = Band(rebar, id);
    return QPoint(r.left() + 3, r.center().y());
}

// Pressed on the band's gripper, moved in steps to pos, let go there.
inline void DragBand(CReBar *rebar, unsigned id, QPoint to, int steps = 1)
{
    const QPoint from = Gripper(rebar, id);
    QTest::mousePress(rebar, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(rebar, from + (to - from) * step / steps);
    QTest::mouseRelease(rebar, Qt::LeftButton, Qt::NoModifier, to);
    CAppHarness::ProcessEvents();
}

// Every test starts as on a first run: nothing stored by the frame.
class FreshFrameSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        CProfile profile = Settings();
        profile.Remove(QStringLiteral("CommandBars"));
        profile.Remove(QStringLiteral("Settings"));
        profile.Remove(QStringLiteral("StyleColours"));
        profile.Sync();
    }
};
