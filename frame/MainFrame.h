#pragma once
// The program's main window.
#include "FrameWnd.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)

public:
    CMainFrame();
    ~CMainFrame() override;

    // Shows the window with the placement saved at the last close; the
    // show command given is used when none was saved.
    void ShowWithSavedPlacement(int showCommand);

    // Opens a web address in the user's browser. extension names the kind
    // of file whose opener would be the fallback on a desktop that has one.
    bool OpenUrl(const QString &url, int showCommand, const QString &extension);

protected:
    int OnCreate(CCreateContext *context) override;
};
