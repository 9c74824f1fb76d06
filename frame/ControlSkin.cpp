#include "ControlSkin.h"

#include "MainFrame.h"
#include "Skins.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

CControlSkin::CControlSkin(CMainFrame *frame, QMenu *menu, QAction *placeholder)
    : QObject(menu), m_pFrame(frame), m_pMenu(menu), m_pAction(new QAction(placeholder->text(), menu))
{
    // The command's shared action may also sit on a toolbar, where it stays
    // a plain, visible button; in the menu a hidden item of the control's
    // own keeps the place, and the entries follow it.
    m_pAction->setProperty("commandId", placeholder->property("commandId"));
    m_pAction->setVisible(false);
    menu->insertAction(placeholder, m_pAction);
    menu->removeAction(placeholder);
    connect(menu, &QMenu::aboutToShow, this, &CControlSkin::Layout);
}

void CControlSkin::Layout()
{
    const int count = m_pFrame->GetCustomSkinCount();
    const unsigned first = ID_SKIN_CUSTOM;

    // The entries of the previous layout directly follow this control.
    for (;;) {
        const QList<QAction *> actions = m_pMenu->actions();
        const qsizetype next = actions.indexOf(m_pAction) + 1;
        if (next <= 0 || next >= actions.size())
            break;
        QAction *entry = actions.at(next);
        const unsigned id = entry->property("commandId").toUInt();
        if (id < first || id >= first + unsigned(count))
            break;
        m_pMenu->removeAction(entry);
        delete entry;
    }

    const QList<QAction *> actions = m_pMenu->actions();
    const qsizetype next = actions.indexOf(m_pAction) + 1;
    QAction *before = next < actions.size() ? actions.at(next) : nullptr;
    const CustomSkinTable &table = m_pFrame->GetCustomSkins();
    for (int j = 0; j < count; ++j) {
        const unsigned id = first + unsigned(j);
        auto *entry = new QAction(table[size_t(j)].strTitle, m_pMenu);
        entry->setProperty("commandId", id);
        // The menu is laid out as it opens, so its state is current while it
        // shows; choosing an entry closes it.
        const CCmdUI ui = m_pFrame->UpdateCommand(id);
        entry->setEnabled(ui.m_bEnabled);
        entry->setCheckable(ui.m_nCheck >= 0);
        entry->setChecked(ui.m_nCheck > 0);
        if (QActionGroup *group = m_pFrame->GetSkinGroup())
            group->addAction(entry);
        connect(entry, &QAction::triggered, m_pFrame, [frame = m_pFrame, id] { frame->SendCommand(id); });
        m_pMenu->insertAction(before, entry);
    }
}
