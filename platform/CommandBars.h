#pragma once
// The frame's command bars: the menu bar and the toolbars built from
// resources, the images of commands, the keyboard shortcuts, the options,
// and the saving and restoring of all of it in one profile section.
//
// Every bar is a list of controls: commands, separators and pop-ups, a
// pop-up holding a list of its own. The user changes those lists while
// customising; the bars' widgets are rebuilt from them.
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <unordered_set>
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
    struct Control {
        enum Kind { Command, Separator, Popup } kind = Command;
        unsigned id = 0;               // a command's
        QString caption;               // a pop-up's
        std::vector<Control> items;    // a pop-up's
        // Where a pop-up's caption comes from, so that it follows the
        // resources' language: "m" and the positions of its pop-up in the
        // menu resource ("m0", "m1.2"), "s" and a string's number, or
        // empty for a caption of the user's own, which stays as typed.
        QString origin = {};
        bool operator==(const Control &) const = default;
    };
    using Controls = std::vector<Control>;

    // A list of controls: a bar (0 is the menu bar, otherwise a toolbar's
    // id) and the positions of the pop-ups leading into it from there.
    struct Place {
        unsigned bar = 0;
        std::vector<int> path;
        bool IsPopup() const { return !path.empty(); }
        bool operator==(const Place &) const = default;
    };

    struct Options {
        bool largeIcons = false;
        bool screenTips = true;
        bool shortcutsInTips = false;
        bool operator==(const Options &) const = default;
    };

    static constexpr unsigned kMenuBar = 0;
    // The ids of toolbars the user makes.
    static constexpr unsigned kFirstUserToolBar = 0xE830;
    static constexpr unsigned kLastUserToolBar = 0xE8FF;

    explicit CCommandBars(CFrameWnd *frame);
    ~CCommandBars() override;

    // The menu bar, titled, with the menu resource's popups.
    // The widget the bars are made in, the frame unless this names the
    // band container they go in: a bar that has to move there later has
    // every one of its controls styled again.
    void SetBarParent(QWidget *parent) { m_pBarParent = parent; }
    QMenuBar *SetMenu(const QString &title, unsigned menuId);
    QMenuBar *GetMenuBar() const { return m_pMenuBar; }
    const CMenuEntry *GetMenuResource() const;
    // The menu bar's popup at position index, or null.
    QMenu *MenuPopup(int index) const;
    // The menu resource's popups as controls, as a new menu would copy them.
    Controls ResourcePopups() const;

    // A toolbar with that id and title; its buttons come from LoadToolBar.
    QToolBar *AddToolBar(const QString &title, unsigned barId);
    QToolBar *GetToolBar(unsigned barId) const;
    std::vector<unsigned> ToolBarIds() const;
    // Fills the toolbar with the toolbar resource's buttons and their
    // images from the bitmap strip, in button order; false when either
    // resource is missing.
    bool LoadToolBar(QToolBar *bar, unsigned toolbarId, unsigned bitmapId);
    // A new, empty toolbar of the user's; 0 when no id is left.
    unsigned AddUserToolBar(const QString &title);
    bool IsUserToolBar(unsigned barId) const;
    // Only the user's own toolbars can be deleted.
    bool DeleteToolBar(unsigned barId);
    bool RenameToolBar(unsigned barId, const QString &title);
    // Told of each toolbar added or removed after the first ones, so the
    // frame can give it a place (and take it away).
    void SetToolBarHandler(std::function<void(QToolBar *, unsigned barId, bool added)> handler) { m_toolBarHandler = std::move(handler); }

    Controls Buttons(unsigned barId) const;
    void SetButtons(unsigned barId, const Controls &buttons);
    // A toolbar gets its resource's buttons back, the menu bar its menu.
    void ResetButtons(unsigned barId);

    // The controls of a list, and the changes customising makes to them.
    // Each refuses what the list cannot take (a place that is not there, a
    // command the program does not have, a command the list has already).
    Controls Items(const Place &place) const;
    bool Insert(const Place &place, int index, const Control &control);
    bool Remove(const Place &place, int index);
    // Renames the pop-up at index; refuses an empty caption.
    bool SetPopupCaption(const Place &place, int index, const QString &caption);
    // Starts a group before the control at index, or ends it.
    bool SetBeginGroup(const Place &place, int index, bool begin);
    bool BeginsGroup(const Place &place, int index) const;
    // Where a bar's widget or one of its menus shows a list, and back.
    bool PlaceOf(const QWidget *widget, Place &place) const;

    // A menu inside a menu can be opened only while one of its items is
    // enabled; run after the commands' states are brought up to date. The
    // menus on the bars themselves always open.
    void UpdatePopupStates();

    // The caption a command shows in a menu, its keys after a tab.
    QString CommandCaption(unsigned id) const;
    // A menu caption as a button or a list shows it: no access-key marks
    // ("打开(&O)..." is "打开..."), no key text.
    static QString PlainCaption(const QString &caption);
    // Whether the program has the command: its menu, toolbar or
    // accelerator resources name it.
    bool IsKnownCommand(unsigned id) const { return m_known.count(id) != 0; }

    // Whether a control may go into a list; the frame's say over its own
    // controls. Customising and restoring both ask it.
    void SetDropTest(std::function<bool(const Control &, const Place &)> test) { m_dropTest = std::move(test); }
    bool CanDrop(const Control &control, const Place &place) const
    {
        return !m_dropTest || m_dropTest(control, place);
    }

    // Each item of a menu is offered to the frame as it is built, which may
    // put a control of its own in its place.
    void SetCreateControlHandler(std::function<void(unsigned id, QMenu *, QAction *)> handler)
    {
        m_createControl = std::move(handler);
    }

    // The image manager: images of the commands of a toolbar resource,
    // taken in button order from a strip; they replace the toolbar's own
    // images wherever the commands appear. A strip of images larger than the
    // toolbar's buttons adds that size to the same images: large icons are
    // drawn from it instead of being scaled up.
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

    const Options &GetOptions() const { return m_options; }
    void SetOptions(const Options &options);

    // Saved under section: the menu bar and each toolbar's buttons where
    // the user changed them, the user's toolbars, the options and the
    // shortcuts that differ from the accelerator table. Whether a toolbar
    // shows belongs to the bands that hold it (CReBar::SaveState); a
    // visibility stored here by older settings is read and then dropped.
    void SaveState(CProfile &profile, const QString &section) const;
    // Whatever the stored text says, only what the program has comes back:
    // a command it does not know is dropped, and the work stays linear in
    // the text's length.
    void LoadState(const CProfile &profile, const QString &section);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ToolBar {
        unsigned id = 0;
        QToolBar *bar = nullptr;
        bool user = false;
        Controls defaults;  // from the resource
        Controls buttons;
    };

    void buildMenu(QMenu *menu, const Controls &controls, const Place &place);
    void connectMenu(QMenu *menu);
    void updateRecentFiles(QMenu *menu, QAction *placeholder);
    void rebuild(unsigned barId);
    void rebuildMenuBar();
    void rebuildToolBar(ToolBar &bar);
    void addControls(QWidget *widget, const Controls &controls, const Place &place);
    void applyShortcuts(unsigned id);
    void applyIconSize(ToolBar &bar);
    // A command's image as shown: made legible on the bars' background.
    QWidget *barParent() const;
    QIcon shownIcon(unsigned id);
    // The bars' background changed (a skin): the images follow it.
    void followBackground(const QColor &background);
    ToolBar *findBar(unsigned barId);
    const ToolBar *findBar(unsigned barId) const;
    Controls *listAt(const Place &place);
    const Controls *listAt(const Place &place) const;
    // The captions of the pop-ups that come from the resources, in the
    // resources' language; a pop-up stored without its origin gets the
    // one whose caption it has, in the built-in language or this one.
    void translateCaptions(Controls &controls) const;
    // Drops unknown commands, repeated commands and stray separators.
    Controls sanitized(const Controls &controls, const Place &place) const;

    CFrameWnd *m_pFrame;
    QPointer<QWidget> m_pBarParent;
    unsigned m_nMenuId = 0;
    QMenuBar *m_pMenuBar = nullptr;
    Controls m_menuDefaults;
    Controls m_menuControls;
    std::vector<ToolBar> m_toolBars;
    std::unordered_set<unsigned> m_known;
    std::map<unsigned, QString> m_captions;    // the menu resource's captions
    std::map<unsigned, QIcon> m_toolbarImages;  // the toolbars' own images
    std::map<unsigned, QIcon> m_icons;          // the image manager's
    std::map<unsigned, QIcon> m_shownIcons;     // either, legible on m_iconBackground
    QColor m_iconBackground;
    std::map<unsigned, QList<QKeySequence>> m_defaultKeys;
    std::map<unsigned, QList<QKeySequence>> m_keys;
    std::map<QString, unsigned> m_keyOwners;  // portable key text -> command
    Options m_options;
    int m_nIconSize = 16;
    int m_nLargeIconSize = 0;  // 0: no large images, small ones doubled
    std::function<void(unsigned, QMenu *, QAction *)> m_createControl;
    std::function<void(QToolBar *, unsigned, bool)> m_toolBarHandler;
    std::function<bool(const Control &, const Place &)> m_dropTest;
};
