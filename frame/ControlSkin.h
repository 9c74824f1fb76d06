#pragma once
// The "[自定义皮肤]" item of the skins menu. Each time the menu is about to
// show, it stands aside for one item per custom skin the frame found, so the
// menu always lists the current table. Elsewhere (a toolbar) the command is
// a plain button: this control lives only in the menu it was made for.
#include "CommandBars.h"

#include <QObject>
#include <vector>

class CMainFrame;
class QAction;
class QMenu;

class CControlSkin : public QObject {
    Q_OBJECT

public:
    // Takes the place of the item placeholder in menu.
    CControlSkin(CMainFrame *frame, QMenu *menu, QAction *placeholder);

    // The menu's layout: the entries of the previous one go, and the
    // current ones take the control's place.
    void Layout();

    // The customise drag-over test: the placeholder goes only into menus.
    // On a toolbar or the menu bar it would be a plain button that applies
    // whatever skin sits first among the custom ones, or none.
    static bool IsDropAllowed(const CCommandBars::Place &target) { return target.IsPopup(); }

private:
    CMainFrame *m_pFrame;
    QMenu *m_pMenu;
    QAction *m_pAction;  // hidden; marks the place of the entries
};
