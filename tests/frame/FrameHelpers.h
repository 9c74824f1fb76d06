#pragma once
// What the frame tests share: reading the toolbar as the user sees it and
// the settings as the program left them.
#include "MainFrame.h"
#include "Profile.h"

#include <QAction>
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


// Every test starts as on a first run: nothing stored by the frame.
class FreshFrameSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        CProfile profile = Settings();
        profile.Remove(QStringLiteral("CommandBars"));
        profile.Remove(QStringLiteral("Settings"));
        profile.Sync();
    }
};
