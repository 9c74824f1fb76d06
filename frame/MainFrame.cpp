#include "MainFrame.h"

#include "UserPrompt.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CMainFrame)

CMainFrame::CMainFrame()
{
    resize(900, 700);
}

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(CCreateContext *context)
{
    if (CFrameWnd::OnCreate(context) == -1)
        return -1;
    SetIndicators({ID_SEPARATOR, ID_INDICATOR_POSITION, ID_INDICATOR_OVR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                   ID_INDICATOR_SCRL});
    return 0;
}

void CMainFrame::ShowWithSavedPlacement(int showCommand)
{
    switch (showCommand) {
    case SW_HIDE:
        break;
    case SW_SHOWMINIMIZED:
        showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    default:
        show();
        break;
    }
}

bool CMainFrame::OpenUrl(const QString &url, int, const QString &)
{
    // The desktop picks the user's browser for the address.
    return UserPrompt().OpenUrl(url);
}
