#pragma once
// The program's main window: the band container with the menu bar, the
// forum link and the toolbar, the status bar, the customise dialog, the
// skins, and the saving of layout, placement and skin at close.
#include "EditorScheme.h"
#include "FrameWnd.h"
#include "Skins.h"

#include <QPixmap>
#include <QPointer>

class CCustomizeSheet;
class CHyperLink;
class CReBar;
class QActionGroup;
class CScintillaWnd;
class QMenu;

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

    // Makes the skin of that index the look, and keeps the index even when
    // the skin cannot be loaded; repaints the window once it exists.
    void ApplySkin(int index);
    // Fills the custom-skin table from the skins folder; returns the count.
    int ScanCustomSkins();
    const CustomSkinTable &GetCustomSkins() const { return m_aCustomSkins; }
    // The skin items: one radio group, so the menu shows one round mark.
    QActionGroup *GetSkinGroup() const { return m_pSkinGroup; }
    int GetCustomSkinCount() const { return m_nCustomSkinCount; }

    // Gives an editor the current skin's colours and the user's own for
    // that skin; the XML view calls it after each set-up of its editor.
    void ApplyEditorScheme(CScintillaWnd &editor) const;
    // The user chose a text colour for a style: it is kept for the current
    // skin, now and at the next start.
    void KeepStyleColour(int style, quint32 colour);
    // The style goes back to the skin's colour, in every editor.
    void ForgetStyleColour(int style);

protected:
    int OnCreate(CCreateContext *context) override;
    bool OnClose() override;

    // The bars built item id of menu as action; true when the frame put a
    // control of its own in its place.
    bool OnCreateControl(unsigned id, QMenu *menu, QAction *action);

private:
    void OnCustomize();
    void OnSkin(unsigned id);
    void OnUpdateSkin(CCmdUI &ui);
    void RefreshAfterSkinChange();
    bool createBands();
    void savePlacement();

    // Without a skins folder nothing is loaded, and 0 says so.
    int m_nSkin = 0;
    QString m_strSkinFolder;  // ends with a slash; empty when there is none
    CustomSkinTable m_aCustomSkins;
    int m_nCustomSkinCount = 0;
    StyleColours m_styleColours;  // the user's, for m_nSkin
    // Children of the frame, deleted with it; the container comes first so
    // that nothing it holds is deleted twice.
    CReBar *m_wndReBar = nullptr;
    CHyperLink *m_wndLink = nullptr;
    QPixmap m_bmpLink;
    QActionGroup *m_pSkinGroup = nullptr;
    QPointer<CCustomizeSheet> m_pCustomize;  // while the customise dialog is open
};
