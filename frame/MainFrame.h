#pragma once
// The program's main window: the band container with the menu bar, the
// forum link and the toolbar, the status bar, the customise dialog, and
// the saving of layout and placement at close.
#include "FrameWnd.h"

#include <QPixmap>

class CHyperLink;
class CReBar;

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)

public:
    // The bands' ids, as the stored band layout names them.
    static constexpr unsigned kMenuBarBandId = 0xE81A;
    static constexpr unsigned kToolBarBandId = 0xE800;
    static constexpr unsigned kLinkBandId = 140;

    CMainFrame();
    ~CMainFrame() override;

    // Shows the window with the placement saved at the last close, or
    // plainly shown when none was saved. The show command given is not
    // used: the stored one decides.
    void ShowWithSavedPlacement(int showCommand);

    // Opens a web address in the user's browser; false when it is not a
    // web address or nothing could open it.
    bool OpenUrl(const QString &url, int showCommand, const QString &extension);

    CReBar *GetReBar() const { return m_wndReBar; }
    CHyperLink *GetLink() const { return m_wndLink; }

protected:
    int OnCreate(CCreateContext *context) override;
    bool OnClose() override;

private:
    void OnCustomize();
    bool createBands();
    void savePlacement();

    int m_nSkin = 0;
    // Children of the frame, deleted with it; the container comes first so
    // that nothing it holds is deleted twice.
    CReBar *m_wndReBar = nullptr;
    CHyperLink *m_wndLink = nullptr;
    QPixmap m_bmpLink;
};
