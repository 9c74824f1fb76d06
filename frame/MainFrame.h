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

protected:
    int OnCreate(CCreateContext *context) override;
};
