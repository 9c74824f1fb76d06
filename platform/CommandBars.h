#pragma once
// The frame's command bars: the menu bar and the toolbars built from
// resources, the images of commands, the keyboard shortcuts, and the
// saving and restoring of all of it (visibility, toolbar buttons,
// shortcuts) in one profile section.
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

class CFrameWnd;
class CProfile;
struct CAccelEntry;
struct CMenuEntry;
class QAction;
class QMenu;
class QMenuBar;
class QPixmap;
class QToolBar;

class CCommandBars : public QObject {
public:
    // A toolbar button: a command, a separator, one of the menu bar's
    // popups, or a new empty popup the user made.
    struct Button {
        enum Kind { Command, Separator, MenuPopup, NewPopup } kind = Command;
        unsigned id = 0;  // the command, or the popup's position in the menu bar
        bool operator==(const Button &) const = default;
    };

    explicit CCommandBars(CFrameWnd *frame);
    ~CCommandBars() override;

    // The menu bar, titled, with the menu resource's popups.
    QMenuBar *SetMenu(const QString &title, unsigned menuId);
    QMenuBar *GetMenuBar() const { return m_pMenuBar; }
    const CMenuEntry *GetMenuResource() const;
    // The menu bar's popup at position index, or null.
    QMenu *MenuPopup(int index) const;

    // A toolbar with that id and title; its buttons come from LoadToolBar.
    QToolBar *AddToolBar(const QString &title, unsigned barId);
    QToolBar *GetToolBar(unsigned barId) const;
    // Fills the toolbar with the toolbar resource's buttons and their
    // images from the bitmap strip, in button order; false when either
    // resource is missing.
    bool LoadToolBar(QToolBar *bar, unsigned toolbarId, unsigned bitmapId);
    std::vector<Button> Buttons(unsigned barId) const;
    void SetButtons(unsigned barId, const std::vector<Button> &buttons);
    void ResetButtons(unsigned barId);
    // Display text of a button kind that is not a command.
    QString PopupCaption(const Button &button) const;

    // The image manager: images of the commands of a toolbar resource,
    // taken in button order from a strip; they replace the toolbar's own
    // images wherever the commands appear.
    bool SetIcons(unsigned toolbarId, const QPixmap &strip, int width, int height);

    // The shortcut manager: the accelerator table is the default; the user
    // may change any command's keys.
    void SetAccelerators(const std::vector<CAccelEntry> &table);
    QList<QKeySequence> Shortcuts(unsigned id) const;
    // Gives key to command id; any other command that had it loses it.
    // Returns the command that lost the key, or 0.
    unsigned AssignShortcut(unsigned id, const QKeySequence &key);
    void RemoveShortcut(unsigned id, const QKeySequence &key);
    void ResetShortcuts();
    // The command a key is given to, or 0.
    unsigned CommandForKey(const QKeySequence &key) const;

    // Saved under section: each toolbar's visibility and buttons, and the
    // shortcuts that differ from the accelerator table.
    void SaveState(CProfile &profile, const QString &section) const;
    void LoadState(const CProfile &profile, const QString &section);

private:
    struct ToolBar {
        unsigned id = 0;
        QToolBar *bar = nullptr;
        std::vector<Button> defaults;  // from the resource
        std::vector<Button> buttons;
    };

    void fillMenu(QMenu *menu, const CMenuEntry &popup);
    void updateRecentFiles(QMenu *menu, QAction *placeholder);
    void rebuild(ToolBar &bar);
    void applyShortcuts(unsigned id);
    ToolBar *findBar(unsigned barId);
    const ToolBar *findBar(unsigned barId) const;

    CFrameWnd *m_pFrame;
    unsigned m_nMenuId = 0;
    QMenuBar *m_pMenuBar = nullptr;
    std::vector<ToolBar> m_toolBars;
    QMenu *m_pNewPopup = nullptr;
    std::map<unsigned, QIcon> m_toolbarImages;  // the toolbars' own images
    std::map<unsigned, QIcon> m_icons;          // the image manager's
    std::map<unsigned, QList<QKeySequence>> m_defaultKeys;
    std::map<unsigned, QList<QKeySequence>> m_keys;
};
