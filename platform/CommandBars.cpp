/*
 * Keeps the menu bar and the toolbars as lists of controls (separators, commands and pop-ups with
 * lists of their own) and builds the Qt menus and buttons from them. An edit finds its list
 * through a Place, changes it and rebuilds the whole bar, so widgets are made from the lists and
 * not the reverse. Command actions belong to the frame and are shared, which gives a command the
 * same text, icon and keys on each bar. Shortcuts are kept twice, by command and by key, and both
 * maps must change together. SetMenu, LoadToolBar and SetAccelerators record the defaults and the
 * known commands, so they come before LoadState, which drops commands that are not known;
 * SaveState writes what differs from those defaults.
 */
#include "CommandBars.h"

#include "Bitmaps.h"
#include "FrameWnd.h"
#include "FrameworkIds.h"
#include "ImageContrast.h"
#include "Profile.h"
#include "ResourceManager.h"
#include "WinApp.h"

#include <QAction>
#include <QRegularExpression>
#include <QHelpEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// A stored list deeper or longer than this is damaged: what lies beyond
// is not read. No bar the user can build comes near either bound.
constexpr int kMaxDepth = 8;
// The bound holds for one list in sanitized; parseControls allows four times as many lines for a
// whole text, since nested lists share it.
constexpr int kMaxControls = 500;
// Keys per command: more than anyone assigns, few enough that a damaged
// value cannot make a command's shortcuts slow to install.
constexpr int kMaxKeysPerCommand = 16;

// The dynamic property in which buildMenu leaves a menu's place, for PlaceOf to read back from the
// widget.
const char *const kPlaceProperty = "commandBarsPlace";

// One control per line: dots for the depth, then "-" for a separator, a
// command's number, or ">" and a pop-up's caption, a tab and its origin
// when it has one.
void controlsText(const CCommandBars::Controls &controls, int depth, QStringList &lines)
{
    for (const CCommandBars::Control &c : controls) {
        QString line(depth, QLatin1Char('.'));
        switch (c.kind) {
        case CCommandBars::Control::Separator: line += QLatin1Char('-'); break;
        case CCommandBars::Control::Command: line += QString::number(c.id); break;
        case CCommandBars::Control::Popup: {
            // A tab or line break inside the caption would be read back as the start of the origin
            // or of the next control, so both become spaces.
            QString caption = c.caption;
            caption.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
            line += QLatin1Char('>') + caption;
            if (!c.origin.isEmpty())
                line += QLatin1Char('\t') + c.origin;
            break;
        }
        }
        // The pop-up's own line goes out before its items, because the reader attaches deeper
        // lines to the pop-up above them. A pop-up "&File" of origin m0 holding command 101 and a
        // separator gives three lines: ">&File", a tab and "m0"; then ".101"; then ".-".
        lines << line;
        if (c.kind == CCommandBars::Control::Popup)
            controlsText(c.items, depth + 1, lines);
    }
}

QString controlsText(const CCommandBars::Controls &controls)
{
    // An empty list gives an empty text, which parseControls reads back as an empty list.
    QStringList lines;
    controlsText(controls, 0, lines);
    return lines.join(QLatin1Char('\n'));
}

// Reads the text of controlsText, skipping lines it cannot use rather than giving up. The result
// may still hold unknown commands or stray separators; sanitized removes those afterwards.
CCommandBars::Controls parseControls(const QString &text)
{
    CCommandBars::Controls top;
    // stack[d] is the list that a line with d dots goes into. For the lines ">A", ".5", "7" the
    // stack grows to hold A's items, 5 goes into them, and 7 cuts the stack back to the top list.
    std::vector<CCommandBars::Controls *> stack{&top};
    int count = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Blank and unreadable lines count as well, so the work is bounded whatever the text
        // holds.
        if (++count > kMaxControls * 4)
            break;
        int depth = 0;
        while (depth < line.size() && line[depth] == QLatin1Char('.'))
            ++depth;
        const QStringView rest = line.mid(depth);
        // A line may be at most one level deeper than the pop-up it follows. Lines below a command
        // or a skipped control find no list of their depth and are dropped.
        if (rest.isEmpty() || depth >= int(stack.size()) || depth >= kMaxDepth)
            continue;
        // Deeper lists are closed before anything is added here: adding to this list can move its
        // controls in memory, and pointers to their items would then dangle.
        stack.resize(size_t(depth) + 1);
        CCommandBars::Controls &list = *stack.back();
        CCommandBars::Control control;
        if (rest == QLatin1String("-")) {
            control.kind = CCommandBars::Control::Separator;
        } else if (rest.front() == QLatin1Char('>')) {
            control.kind = CCommandBars::Control::Popup;
            const QStringView text = rest.mid(1);
            const qsizetype tab = text.indexOf(QLatin1Char('\t'));
            control.caption = (tab < 0 ? text : text.left(tab)).toString();
            if (tab >= 0)
                control.origin = text.mid(tab + 1).toString();
        } else {
            bool ok = false;
            // A command number of 0 is refused, since 0 means "no command" elsewhere, as in the
            // result of CommandForKey.
            control.id = rest.toUInt(&ok);
            if (!ok || control.id == 0)
                continue;
        }
        // The pointer to the pop-up's items is taken only after the control is in the list,
        // because the local one has been moved from.
        list.push_back(std::move(control));
        if (list.back().kind == CCommandBars::Control::Popup)
            stack.push_back(&list.back().items);
    }
    return top;
}

// A menu resource's entries as controls; origin names the pop-up they are
// in ("m" for the menu itself).
CCommandBars::Controls controlsOf(const CMenuEntry &popup, const QString &origin = QStringLiteral("m"))
{
    CCommandBars::Controls controls;
    // Separators and commands advance the index too, because popupAt uses it directly as a
    // position among the resource's entries.
    int index = 0;
    for (const CMenuEntry &entry : popup.items) {
        if (entry.separator) {
            controls.push_back({CCommandBars::Control::Separator, 0, {}, {}, {}});
        } else if (entry.popup) {
            // The dot goes only between numbers: the second entry of the menu is "m1", and the
            // third entry inside that one is "m1.2".
            const QString inner = origin + (origin.size() > 1 ? QStringLiteral(".") : QString()) + QString::number(index);
            controls.push_back({CCommandBars::Control::Popup, 0, entry.caption, controlsOf(entry, inner), inner});
        } else {
            controls.push_back({CCommandBars::Control::Command, entry.id, {}, {}, {}});
        }
        ++index;
    }
    return controls;
}

// The pop-up of a menu resource that an origin ("m1.2") names; null when
// there is none.
const CMenuEntry *popupAt(const CMenuEntry *menu, QStringView origin)
{
    // A bare "m" names the menu itself, which is no pop-up, so it gives null like a malformed
    // origin.
    if (!menu || !origin.startsWith(QLatin1Char('m')) || origin.size() < 2)
        return nullptr;
    // Each number picks an entry of the menu reached so far, and that entry must be a pop-up:
    // "m1.2" goes to entry 1, then to entry 2 within it.
    for (QStringView part : origin.mid(1).split(QLatin1Char('.'))) {
        bool ok = false;
        const int index = part.toInt(&ok);
        if (!ok || index < 0 || size_t(index) >= menu->items.size() || !menu->items[size_t(index)].popup)
            return nullptr;
        menu = &menu->items[size_t(index)];
    }
    return menu;
}

// A caption as the user reads it: no access key, neither "&File" nor
// "文件(&F)".
QString readCaption(const QString &caption)
{
    // Matches a bracketed key of exactly one character, and only at the end of the caption.
    static const QRegularExpression key(QStringLiteral("\\(&[^)]\\)$"));
    QString text = caption;
    text.remove(key);
    return text.remove(QLatin1Char('&')).trimmed();
}

// The origin of the pop-up in menu whose caption reads as caption.
QString originOf(const CMenuEntry *menu, const QString &caption, const QString &origin = QStringLiteral("m"))
{
    // The caption passed in must already have gone through readCaption, as only the entries' side
    // is stripped here. The search tries a pop-up before its contents and the contents before the
    // next entry; the first match wins.
    if (!menu)
        return {};
    int index = 0;
    for (const CMenuEntry &entry : menu->items) {
        if (entry.popup) {
            const QString inner = origin + (origin.size() > 1 ? QStringLiteral(".") : QString()) + QString::number(index);
            if (readCaption(entry.caption) == caption)
                return inner;
            if (QString found = originOf(&entry, caption, inner); !found.isEmpty())
                return found;
        }
        ++index;
    }
    return {};
}

// Gathers the caption of each command, at any depth, and marks it as known, which is what lets
// sanitized keep it on a bar.
void collectCaptions(const CMenuEntry &popup, std::map<unsigned, QString> &captions, std::unordered_set<unsigned> &known)
{
    for (const CMenuEntry &entry : popup.items) {
        if (entry.popup) {
            collectCaptions(entry, captions, known);
        } else if (!entry.separator && entry.id) {
            // emplace leaves an existing caption alone, so a command that appears several times
            // keeps the first one found.
            captions.emplace(entry.id, entry.caption);
            known.insert(entry.id);
        }
    }
}

QString keysText(const QList<QKeySequence> &keys)
{
    QStringList parts;
    for (const QKeySequence &key : keys)
        parts << key.toString(QKeySequence::PortableText);
    // A key's text never holds a tab, so a tab separates one from the next.
    return parts.join(QLatin1Char('\t'));
}

QString portable(const QKeySequence &key)
{
    // This text is the key of m_keyOwners. Lookups and changes must use the same form, or a key
    // would not find its owner.
    return key.toString(QKeySequence::PortableText);
}

// Where settings written by earlier versions kept a toolbar's visibility.
QString visibleKey(unsigned id)
{
    return QStringLiteral("ToolBar%1Visible").arg(id);
}

} // namespace

// The frame is also the QObject parent, so this object is deleted with the frame.
CCommandBars::CCommandBars(CFrameWnd *frame) : QObject(frame), m_pFrame(frame) {}

CCommandBars::~CCommandBars() = default;

// Returns null and changes nothing when the resource does not exist. A second call reuses the menu
// bar widget but puts the default controls back, discarding the user's arrangement.
QMenuBar *CCommandBars::SetMenu(const QString &title, unsigned menuId)
{
    const CMenuEntry *menu = LoadResMenu(menuId);
    if (!menu)
        return nullptr;
    m_nMenuId = menuId;
    if (!m_pMenuBar)
        m_pMenuBar = new QMenuBar(barParent());
    m_pMenuBar->setWindowTitle(title);
    // The captions must be in place before the bar is built, since buildMenu asks CommandCaption
    // for each item's text.
    collectCaptions(*menu, m_captions, m_known);
    m_menuDefaults = controlsOf(*menu);
    m_menuControls = m_menuDefaults;
    rebuildMenuBar();
    return m_pMenuBar;
}

const CMenuEntry *CCommandBars::GetMenuResource() const
{
    // A menu number of 0 means SetMenu has not succeeded yet.
    return m_nMenuId ? LoadResMenu(m_nMenuId) : nullptr;
}

CCommandBars::Controls CCommandBars::ResourcePopups() const
{
    // Taken from the defaults, so a pop-up the user has removed or renamed is still offered in its
    // resource form.
    Controls popups;
    for (const Control &c : m_menuDefaults)
        if (c.kind == Control::Popup)
            popups.push_back(c);
    return popups;
}

QMenu *CCommandBars::MenuPopup(int index) const
{
    // The index counts all of the bar's actions, separators included. An action without a menu
    // gives null, as an index out of range does.
    if (!m_pMenuBar || index < 0 || index >= m_pMenuBar->actions().size())
        return nullptr;
    return m_pMenuBar->actions().at(index)->menu();
}

// Cuts off the keys after the tab and the access key, and turns a doubled ampersand into a real
// one: "Cut && &Paste", a tab and "Ctrl+V" become "Cut & Paste".
QString CCommandBars::PlainCaption(const QString &caption)
{
    QString text = caption.section(QLatin1Char('\t'), 0, 0);
    // A doubled ampersand is a literal one. It is parked as a control character while the single
    // ones are removed, then put back.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    // "打开(&O)...": the access key in brackets goes with its brackets.
    static const QRegularExpression bracketedKey(QStringLiteral("\\(&[^)]\\)"));
    text.remove(bracketedKey);
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The result may still hold an access key and, after a tab, the shortcut; callers cut off what
// they do not show.
QString CCommandBars::CommandCaption(unsigned id) const
{
    if (auto it = m_captions.find(id); it != m_captions.end())
        return it->second;
    // A command outside the menu: its tooltip names it.
    const QString prompt = LoadResString(id);
    // A prompt holds the message-pane text, a line break and the short name: from "Saves the
    // file", a break and "Save" this takes "Save". Without a second part the first line serves,
    // and with no prompt at all the number does.
    const QString tip = prompt.section(QLatin1Char('\n'), 1).trimmed();
    if (!tip.isEmpty())
        return tip;
    if (!prompt.isEmpty())
        return prompt.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
    return QString::number(id);
}

void CCommandBars::connectMenu(QMenu *menu)
{
    // Command states are refreshed just before the menu shows. The frame is the context object of
    // these connections, so they end with it.
    connect(menu, &QMenu::aboutToShow, m_pFrame, [frame = m_pFrame] { frame->OnIdleUpdateCmdUI(); });
    // A highlighted item shows its prompt in the message pane, and closing
    // the menu brings the idle text back. The menu says so itself: a menu
    // opened from a toolbar button has no menu bar to pass status tips on.
    connect(menu, &QMenu::hovered, m_pFrame, [frame = m_pFrame](QAction *action) {
        // A separator or a submenu gives an empty text, so the prompt of the item highlighted
        // before does not linger.
        const QString prompt = action->isSeparator() || action->menu() ? QString() : action->statusTip();
        frame->SetMessageText(prompt);
    });
    connect(menu, &QMenu::aboutToHide, m_pFrame,
            [frame = m_pFrame] { frame->SetMessageText(QString()); });
}

void CCommandBars::buildMenu(QMenu *menu, const Controls &controls, const Place &place)
{
    // The place is stored as the bar's number followed by the path: the menu at item 2 inside
    // button 1 of toolbar 5 carries 5, 1, 2.
    QVariantList where{place.bar};
    for (int i : place.path)
        where << i;
    menu->setProperty(kPlaceProperty, where);
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control &c = controls[i];
        if (c.kind == Control::Separator) {
            menu->addSeparator();
        } else if (c.kind == Control::Popup) {
            // The path counts positions in the control list, separators included, which is how
            // listAt walks it.
            Place inner = place;
            inner.path.push_back(int(i));
            buildMenu(menu->addMenu(c.caption), c.items, inner);
        } else {
            QAction *action = m_pFrame->CommandAction(c.id);
            const QString caption = CommandCaption(c.id);
            action->setText(caption);
            action->setData(caption);  // the resource's text: recent-file placeholder, shortcut text
            menu->addAction(action);
            // Connected before connectMenu adds its own handler to the same signal. Qt calls
            // handlers in the order of connection, so the recent files are in the menu when the
            // frame updates the command states.
            if (c.id == ID_FILE_MRU_FILE1)
                connect(menu, &QMenu::aboutToShow, this, [this, menu, action] { updateRecentFiles(menu, action); });
            // Needs the action's data set above. For a command whose keys were changed it replaces
            // the text just given with one that shows the new keys.
            applyShortcuts(c.id);
            if (m_createControl)
                m_createControl(c.id, menu, action);
        }
    }
    connectMenu(menu);
}

// Whether an item of menu is enabled, its own menus brought in line on
// the way.
static bool updateSubmenus(QMenu *menu)
{
    // Separators and hidden items do not count, so a submenu with nothing else in it comes out
    // disabled.
    bool any = false;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        if (QMenu *inner = action->menu()) {
            // The submenu is visited before the result is combined, so it is brought up to date
            // even when an enabled item has already been found.
            const bool enabled = updateSubmenus(inner);
            if (action->isEnabled() != enabled)
                action->setEnabled(enabled);
            any = any || enabled;
        } else {
            any = any || action->isEnabled();
        }
    }
    return any;
}

// Derives the state of submenu items from the commands inside them, so the commands' own states
// must be current first. The result for the outermost menus is ignored: menu bar titles and
// toolbar pop-up buttons are not disabled here.
void CCommandBars::UpdatePopupStates()
{
    if (m_pMenuBar)
        for (QAction *action : m_pMenuBar->actions())
            if (QMenu *menu = action->menu())
                updateSubmenus(menu);
    for (const ToolBar &bar : m_toolBars)
        if (bar.bar)
            for (QMenu *menu : bar.bar->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
                updateSubmenus(menu);
}

// Fills the recent files in when the menu opens. The placeholder is itself the first file's
// action; the others are inserted after it once and are merely shown or hidden on later openings.
void CCommandBars::updateRecentFiles(QMenu *menu, QAction *placeholder)
{
    CWinApp *app = AfxGetApp();
    const CRecentFileList *list = app ? app->GetRecentFileList() : nullptr;
    const int count = list ? list->GetCount() : 0;
    // Without a list the size is 1, so the placeholder alone is handled and keeps the resource's
    // text.
    const int size = list ? list->GetSize() : 1;
    QAction *previous = placeholder;
    for (int i = 0; i < size; ++i) {
        QAction *action = m_pFrame->CommandAction(ID_FILE_MRU_FILE1 + unsigned(i));
        if (i > 0 && !menu->actions().contains(action)) {
            // Each action goes right behind the previous one, which keeps the files in order ahead
            // of whatever follows. A null "before" appends at the end of the menu.
            int at = int(menu->actions().indexOf(previous)) + 1;
            QAction *before = at < menu->actions().size() ? menu->actions().at(at) : nullptr;
            menu->insertAction(before, action);
        }
        // With room for 4 files and 2 in the list, items 0 and 1 show their files and items 2 and
        // 3 are hidden. With none, item 0 stays visible with the resource's text.
        action->setVisible(i == 0 || i < count);
        action->setText(i < count ? list->MenuText(i) : placeholder->data().toString());
        previous = action;
    }
}

void CCommandBars::rebuildMenuBar()
{
    if (!m_pMenuBar)
        return;
    // The pop-ups of the last build go with it; their actions stay, as the
    // frame's.
    const QList<QMenu *> old = m_pMenuBar->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    // The old menus were listed first because the new ones become children of the bar too and
    // would otherwise be deleted with them. deleteLater keeps a menu alive until the event loop
    // runs, in case the rebuild began in one of its own signals.
    m_pMenuBar->clear();
    for (QMenu *menu : old)
        menu->deleteLater();
    for (size_t i = 0; i < m_menuControls.size(); ++i) {
        const Control &c = m_menuControls[i];
        if (c.kind == Control::Popup)
            buildMenu(m_pMenuBar->addMenu(c.caption), c.items, {kMenuBar, {int(i)}});
        else if (c.kind == Control::Separator)
            m_pMenuBar->addSeparator();
        else
            m_pMenuBar->addAction(m_pFrame->CommandAction(c.id));
    }
}

QToolBar *CCommandBars::AddToolBar(const QString &title, unsigned barId)
{
    // The number identifies a bar in places, settings and object names, so it must be unique and
    // must not be the menu bar's.
    if (barId == kMenuBar || findBar(barId))
        return nullptr;
    auto *bar = new QToolBar(title, barParent());
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(barId));
    bar->setMovable(false);  // the band container moves it
    bar->toggleViewAction()->setVisible(false);
    bar->installEventFilter(this);
    bar->setIconSize(QSize(m_nIconSize, m_nIconSize));
    m_toolBars.push_back({barId, bar, false, {}, {}});
    return bar;
}

QToolBar *CCommandBars::GetToolBar(unsigned barId) const
{
    // The menu bar is not among the toolbars, so its number gives null here.
    const ToolBar *bar = findBar(barId);
    return bar ? bar->bar : nullptr;
}

std::vector<unsigned> CCommandBars::ToolBarIds() const
{
    std::vector<unsigned> ids;
    for (const ToolBar &bar : m_toolBars)
        ids.push_back(bar.id);
    return ids;
}

CCommandBars::ToolBar *CCommandBars::findBar(unsigned barId)
{
    for (ToolBar &bar : m_toolBars)
        if (bar.id == barId)
            return &bar;
    return nullptr;
}

const CCommandBars::ToolBar *CCommandBars::findBar(unsigned barId) const
{
    return const_cast<CCommandBars *>(this)->findBar(barId);
}

// Only a bar made by AddToolBar can be loaded. If it, the resource or the picture strip is
// missing, nothing is changed.
bool CCommandBars::LoadToolBar(QToolBar *toolBar, unsigned toolbarId, unsigned bitmapId)
{
    const CToolbarResource *resource = LoadResToolbar(toolbarId);
    const QPixmap strip = LoadResBitmap(bitmapId);
    ToolBar *bar = nullptr;
    for (ToolBar &b : m_toolBars)
        if (b.bar == toolBar)
            bar = &b;
    if (!resource || strip.isNull() || !bar)
        return false;
    m_nIconSize = resource->buttonWidth;
    toolBar->setIconSize(QSize(resource->buttonWidth, resource->buttonHeight));
    const std::vector<QPixmap> images = SplitImageStrip(strip, resource->buttonWidth, resource->buttonHeight);
    bar->defaults.clear();
    // The cached icons were derived from the old pictures, so they must be made anew.
    m_shownIcons.clear();
    // Counts pictures, not buttons, because the strip has none for separators: buttons 10, 0, 11
    // take pictures 0 and 1 for commands 10 and 11. A command beyond the end of the strip stays on
    // the bar without a picture.
    size_t image = 0;
    for (unsigned id : resource->buttons) {
        if (id == 0) {
            bar->defaults.push_back({Control::Separator, 0, {}, {}, {}});
            continue;
        }
        m_known.insert(id);
        bar->defaults.push_back({Control::Command, id, {}, {}, {}});
        if (image < images.size())
            m_toolbarImages[id] = QIcon(images[image++]);
    }
    // Puts the bar back to its defaults, so a layout loaded earlier would be lost.
    bar->buttons = bar->defaults;
    rebuildToolBar(*bar);
    return true;
}

// Takes the lowest free number of the user range, so the number of a deleted bar is used again.
// Returns 0 when none is free.
unsigned CCommandBars::AddUserToolBar(const QString &title)
{
    for (unsigned id = kFirstUserToolBar; id <= kLastUserToolBar; ++id) {
        if (findBar(id))
            continue;
        QToolBar *bar = AddToolBar(title, id);
        if (!bar)
            return 0;
        findBar(id)->user = true;
        // AddToolBar gives the normal icon size; this brings the new bar in line with the
        // large-icons option before the handler sees it.
        applyIconSize(*findBar(id));
        if (m_toolBarHandler)
            m_toolBarHandler(bar, id, true);
        return id;
    }
    return 0;
}

bool CCommandBars::IsUserToolBar(unsigned barId) const
{
    const ToolBar *bar = findBar(barId);
    return bar && bar->user;
}

bool CCommandBars::DeleteToolBar(unsigned barId)
{
    auto it = std::find_if(m_toolBars.begin(), m_toolBars.end(), [barId](const ToolBar &b) { return b.id == barId; });
    if (it == m_toolBars.end() || !it->user)
        return false;
    // The widget pointer is taken out before the record is erased. The handler then runs with the
    // bar already gone from the list but the widget still alive, so it can be detached before it
    // is deleted.
    QToolBar *bar = it->bar;
    m_toolBars.erase(it);
    if (m_toolBarHandler)
        m_toolBarHandler(bar, barId, false);
    bar->deleteLater();
    return true;
}

bool CCommandBars::RenameToolBar(unsigned barId, const QString &title)
{
    ToolBar *bar = findBar(barId);
    if (!bar || title.trimmed().isEmpty())
        return false;
    // The window title is the only place the name is kept; SaveState reads it from there.
    bar->bar->setWindowTitle(title.trimmed());
    return true;
}

// Replaces the pictures of the commands in one toolbar resource; they take precedence over those
// from LoadToolBar. Load the normal strip before the large one: the normal strip starts a new icon
// for a command, discarding a large picture added earlier, while the large strip adds to the icon
// already there.
bool CCommandBars::SetIcons(unsigned toolbarId, const QPixmap &strip, int width, int height)
{
    const CToolbarResource *resource = LoadResToolbar(toolbarId);
    if (!resource || strip.isNull())
        return false;
    const std::vector<QPixmap> images = SplitImageStrip(strip, width, height);
    // Large means wider than the current normal size: with 16 in use, a strip of 24 is added as
    // large, and one of 16 or less replaces the normal pictures.
    const bool large = width > m_nIconSize;
    m_shownIcons.clear();
    size_t image = 0;
    for (unsigned id : resource->buttons) {
        // Separators use up no picture, and commands past the end of the strip keep the icon they
        // had.
        if (id == 0 || image >= images.size())
            continue;
        if (large)
            m_icons[id].addPixmap(images[image++]);
        else
            m_icons[id] = QIcon(images[image++]);
    }
    if (large)
        m_nLargeIconSize = width;
    else
        m_nIconSize = width;
    // All bars are rebuilt, since the user may have put these commands on any of them.
    for (ToolBar &bar : m_toolBars) {
        applyIconSize(bar);
        rebuildToolBar(bar);
    }
    return true;
}

QWidget *CCommandBars::barParent() const
{
    // Read when a bar is created; bars that exist already keep the parent they were given.
    return m_pBarParent ? m_pBarParent.data() : static_cast<QWidget *>(m_pFrame);
}

// Returns the command's picture adjusted to the toolbar background, cached by command. Whoever
// changes the pictures or the background must clear the cache. A command without a picture is not
// cached and gives a null icon.
QIcon CCommandBars::shownIcon(unsigned id)
{
    if (auto it = m_shownIcons.find(id); it != m_shownIcons.end())
        return it->second;
    QIcon drawn;
    if (auto it = m_icons.find(id); it != m_icons.end())
        drawn = it->second;
    else if (auto own = m_toolbarImages.find(id); own != m_toolbarImages.end())
        drawn = own->second;
    if (drawn.isNull())
        return {};
    return m_shownIcons[id] = LegibleOn(drawn, m_iconBackground);
}

void CCommandBars::followBackground(const QColor &background)
{
    // Each toolbar reports a palette change; the first one does the work and the others, with the
    // same colour, stop here.
    if (background == m_iconBackground)
        return;
    m_iconBackground = background;
    // Must come before the loop, or shownIcon would hand back icons made for the old background.
    m_shownIcons.clear();
    for (const ToolBar &bar : m_toolBars)
        for (const Control &button : bar.buttons)
            if (button.kind == Control::Command)
                if (const QIcon icon = shownIcon(button.id); !icon.isNull())
                    m_pFrame->CommandAction(button.id)->setIcon(icon);
}

void CCommandBars::applyIconSize(ToolBar &bar)
{
    // Large icons use the width of the large strip when one was loaded, otherwise twice the normal
    // size: 16 becomes 32.
    const int size = !m_options.largeIcons ? m_nIconSize : m_nLargeIconSize ? m_nLargeIconSize : 2 * m_nIconSize;
    bar.bar->setIconSize(QSize(size, size));
}

CCommandBars::Controls CCommandBars::Buttons(unsigned barId) const
{
    if (barId == kMenuBar)
        return m_menuControls;
    const ToolBar *bar = findBar(barId);
    return bar ? bar->buttons : Controls{};
}

// What ends up on the bar is the sanitized list, which can be shorter than the one passed in. An
// unknown bar number is ignored.
void CCommandBars::SetButtons(unsigned barId, const Controls &buttons)
{
    if (barId == kMenuBar) {
        m_menuControls = sanitized(buttons, {barId, {}});
        rebuildMenuBar();
    } else if (ToolBar *bar = findBar(barId)) {
        bar->buttons = sanitized(buttons, {barId, {}});
        rebuildToolBar(*bar);
    }
}

// A user's toolbar starts with empty defaults, so resetting it empties it.
void CCommandBars::ResetButtons(unsigned barId)
{
    if (barId == kMenuBar)
        SetButtons(barId, m_menuDefaults);
    else if (ToolBar *bar = findBar(barId))
        SetButtons(barId, bar->defaults);
}

void CCommandBars::rebuild(unsigned barId)
{
    if (barId == kMenuBar)
        rebuildMenuBar();
    else if (ToolBar *bar = findBar(barId))
        rebuildToolBar(*bar);
}

void CCommandBars::rebuildToolBar(ToolBar &bar)
{
    // Collected before the new pop-ups are made, which become children of the bar as well.
    const QList<QMenu *> old = bar.bar->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    bar.bar->clear();
    for (QMenu *menu : old)
        menu->deleteLater();
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
        const Control &button = bar.buttons[i];
        switch (button.kind) {
        case Control::Separator:
            bar.bar->addSeparator();
            break;
        case Control::Command: {
            QAction *action = m_pFrame->CommandAction(button.id);
            // The background is read once, from the first bar that has a command; later changes
            // arrive through followBackground.
            if (!m_iconBackground.isValid())
                m_iconBackground = BackgroundColour(*bar.bar);
            if (const QIcon icon = shownIcon(button.id); !icon.isNull())
                action->setIcon(icon);
            // The text is empty when no menu has named the action yet; an action already in a menu
            // keeps its caption with the keys.
            if (action->text().isEmpty())
                action->setText(CommandCaption(button.id).section(QLatin1Char('\t'), 0, 0));
            // A button shows the command's name, never the keys a menu
            // item shows after it.
            action->setIconText(PlainCaption(action->text()));
            bar.bar->addAction(action);
            // Screen tips are the button's own events: they never reach
            // the toolbar unless the options see them here.
            if (QWidget *widget = bar.bar->widgetForAction(action))
                widget->installEventFilter(this);
            break;
        }
        case Control::Popup: {
            // The bar must be the menu's direct parent: that is how the next rebuild finds it to
            // delete and how UpdatePopupStates finds it to refresh.
            auto *menu = new QMenu(button.caption, bar.bar);
            buildMenu(menu, button.items, {bar.id, {int(i)}});
            QAction *action = bar.bar->addAction(button.caption);
            action->setMenu(menu);
            // The button has no command of its own, so a press opens the menu at once.
            if (auto *tool = qobject_cast<QToolButton *>(bar.bar->widgetForAction(action)))
                tool->setPopupMode(QToolButton::InstantPopup);
            break;
        }
        }
    }
}

const CCommandBars::Controls *CCommandBars::listAt(const Place &place) const
{
    return const_cast<CCommandBars *>(this)->listAt(place);
}

// An empty path gives the bar's own list; path 2, 0 gives the items of the first control inside
// the bar's third control, and both must be pop-ups. Null for an unknown bar or a broken path. The
// pointer holds only until a list on the way is changed.
CCommandBars::Controls *CCommandBars::listAt(const Place &place)
{
    Controls *list = nullptr;
    if (place.bar == kMenuBar)
        list = &m_menuControls;
    else if (ToolBar *bar = findBar(place.bar))
        list = &bar->buttons;
    for (int i : place.path) {
        if (!list || i < 0 || i >= int(list->size()) || (*list)[size_t(i)].kind != Control::Popup)
            return nullptr;
        list = &(*list)[size_t(i)].items;
    }
    return list;
}

CCommandBars::Controls CCommandBars::Items(const Place &place) const
{
    const Controls *list = listAt(place);
    return list ? *list : Controls{};
}

// An index equal to the list's size appends. A command may stand once in each list, though it can
// be in several lists. The list is sanitized afterwards, so a separator put first, last or next to
// another disappears again although the call returns true.
bool CCommandBars::Insert(const Place &place, int index, const Control &control)
{
    Controls *list = listAt(place);
    if (!list || index < 0 || index > int(list->size()) || int(place.path.size()) >= kMaxDepth)
        return false;
    if (!CanDrop(control, place))
        return false;
    if (control.kind == Control::Command) {
        if (!IsKnownCommand(control.id))
            return false;
        for (const Control &c : *list)
            if (c.kind == Control::Command && c.id == control.id)
                return false;
    }
    list->insert(list->begin() + index, control);
    *list = sanitized(*list, place);
    rebuild(place.bar);
    return true;
}

bool CCommandBars::Remove(const Place &place, int index)
{
    Controls *list = listAt(place);
    if (!list || index < 0 || index >= int(list->size()))
        return false;
    list->erase(list->begin() + index);
    // A group mark that now leads, trails or doubles goes with the control.
    *list = sanitized(*list, place);
    rebuild(place.bar);
    return true;
}

bool CCommandBars::BeginsGroup(const Place &place, int index) const
{
    const Controls *list = listAt(place);
    // A group begins where a separator stands just before the control, so the first control never
    // begins one.
    return list && index > 0 && index < int(list->size()) && (*list)[size_t(index - 1)].kind == Control::Separator;
}

bool CCommandBars::SetPopupCaption(const Place &place, int index, const QString &caption)
{
    Controls *list = listAt(place);
    const QString name = caption.trimmed();
    if (!list || index < 0 || index >= int(list->size()) || (*list)[size_t(index)].kind != Control::Popup
        || name.isEmpty())
        return false;
    // An unchanged name keeps its origin and so still follows the language; it also needs no
    // rebuild.
    if ((*list)[size_t(index)].caption != name) {
        // A name the user typed is theirs: no language changes it.
        (*list)[size_t(index)].caption = name;
        (*list)[size_t(index)].origin.clear();
        rebuild(place.bar);
    }
    return true;
}

bool CCommandBars::SetBeginGroup(const Place &place, int index, bool begin)
{
    Controls *list = listAt(place);
    // The first control is refused because a list does not keep a leading separator, and a
    // separator cannot begin a group itself.
    if (!list || index <= 0 || index >= int(list->size()) || (*list)[size_t(index)].kind == Control::Separator)
        return false;
    const bool has = (*list)[size_t(index - 1)].kind == Control::Separator;
    if (has == begin)
        return true;
    // The control's own index moves by one: up when the separator goes in before it, down when it
    // is taken out. Callers that hold an index must allow for that.
    if (begin)
        list->insert(list->begin() + index, Control{Control::Separator, 0, {}, {}, {}});
    else
        list->erase(list->begin() + index - 1);
    rebuild(place.bar);
    return true;
}

// The bars are recognised by their widget, pop-up menus by the place buildMenu stored on them.
// When the result is false, place may already have been overwritten.
bool CCommandBars::PlaceOf(const QWidget *widget, Place &place) const
{
    if (!widget)
        return false;
    if (widget == m_pMenuBar) {
        place = {kMenuBar, {}};
        return true;
    }
    for (const ToolBar &bar : m_toolBars)
        if (bar.bar == widget) {
            place = {bar.id, {}};
            return true;
        }
    const QVariantList where = widget->property(kPlaceProperty).toList();
    if (where.isEmpty())
        return false;
    place.bar = where.front().toUInt();
    place.path.clear();
    for (qsizetype i = 1; i < where.size(); ++i)
        place.path.push_back(where[i].toInt());
    // A menu can outlive the list it was built from, as it is deleted later, so its path counts
    // only if it still leads to a list.
    return listAt(place) != nullptr;
}

// Brings a list into the form the rest of the code relies on: no leading, trailing or doubled
// separators, known commands once per list, bounded length and depth. For example "-, 5, -, -, 7,
// -" becomes "5, -, 7".
CCommandBars::Controls CCommandBars::sanitized(const Controls &controls, const Place &place) const
{
    Controls out;
    std::unordered_set<unsigned> seen;
    for (const Control &c : controls) {
        if (int(out.size()) >= kMaxControls)
            break;
        switch (c.kind) {
        case Control::Separator:
            // Compared with the cleaned list, not the input, so separators left side by side by a
            // dropped command also merge.
            if (!out.empty() && out.back().kind != Control::Separator)
                out.push_back(c);
            break;
        case Control::Command:
            // The number is marked as seen last, only once the command has passed the other tests.
            if (IsKnownCommand(c.id) && CanDrop(c, place) && seen.insert(c.id).second)
                out.push_back(c);
            break;
        case Control::Popup:
            // With a depth limit of 8, a list whose path has 6 steps may still hold pop-ups and
            // one with 7 steps may not.
            if (int(place.path.size()) + 1 < kMaxDepth) {
                Place inner = place;
                // The position in the cleaned list is used, since that is where the pop-up will be
                // found once controls before it have been dropped.
                inner.path.push_back(int(out.size()));
                out.push_back({Control::Popup, 0, c.caption, sanitized(c.items, inner), c.origin});
            }
            break;
        }
    }
    if (!out.empty() && out.back().kind == Control::Separator)
        out.pop_back();
    return out;
}

// Replaces the default keys and makes them current, discarding the user's changes. Commands named
// in the table become known, so they can be put on bars even when no menu has them.
void CCommandBars::SetAccelerators(const std::vector<CAccelEntry> &table)
{
    m_defaultKeys.clear();
    for (const CAccelEntry &accel : table) {
        m_defaultKeys[accel.command].append(QKeySequence(accel.key, QKeySequence::PortableText));
        m_known.insert(accel.command);
    }
    ResetShortcuts();
}

QList<QKeySequence> CCommandBars::Shortcuts(unsigned id) const
{
    auto it = m_keys.find(id);
    return it == m_keys.end() ? QList<QKeySequence>() : it->second;
}

unsigned CCommandBars::CommandForKey(const QKeySequence &key) const
{
    auto it = m_keyOwners.find(portable(key));
    // 0 means that no command has the key.
    return it == m_keyOwners.end() ? 0 : it->second;
}

// Returns the command that lost the key, or 0 when nobody did. 0 also comes back when nothing was
// done: an empty key, an unknown command, or a key the command already has.
unsigned CCommandBars::AssignShortcut(unsigned id, const QKeySequence &key)
{
    if (key.isEmpty() || !IsKnownCommand(id))
        return 0;
    const unsigned previous = CommandForKey(key);
    if (previous == id)
        return 0;
    // One key, one command: otherwise the key would do nothing at all.
    if (previous) {
        m_keys[previous].removeAll(key);
        applyShortcuts(previous);
    }
    // The new key goes last, so the first one, shown in menus and screen tips, stays the same.
    m_keys[id].append(key);
    m_keyOwners[portable(key)] = id;
    applyShortcuts(id);
    return previous;
}

void CCommandBars::RemoveShortcut(unsigned id, const QKeySequence &key)
{
    if (auto it = m_keys.find(id); it != m_keys.end()) {
        // The command keeps its entry in m_keys even when the list becomes empty; that is what
        // tells "all keys removed" from "default keys".
        it->second.removeAll(key);
        if (CommandForKey(key) == id)
            m_keyOwners.erase(portable(key));
        applyShortcuts(id);
    }
}

void CCommandBars::ResetShortcuts()
{
    std::vector<unsigned> ids;
    for (const auto &[id, keys] : m_keys)
        ids.push_back(id);
    m_keys = m_defaultKeys;
    // The map from key to command is the reverse of m_keys, so it is built again from the restored
    // lists.
    m_keyOwners.clear();
    for (const auto &[id, keys] : m_keys) {
        ids.push_back(id);
        for (const QKeySequence &key : keys)
            m_keyOwners[portable(key)] = id;
    }
    for (unsigned id : ids)
        applyShortcuts(id);
}

void CCommandBars::applyShortcuts(unsigned id)
{
    const QList<QKeySequence> keys = Shortcuts(id);
    auto def = m_defaultKeys.find(id);
    // The order of the keys counts in this comparison, so the same keys in another order are a
    // change.
    const bool changed = keys != (def == m_defaultKeys.end() ? QList<QKeySequence>() : def->second);
    if (!changed && keys.isEmpty() && def == m_defaultKeys.end() && !m_keys.count(id))
        return;  // a command nobody gave keys: leave its action alone
    QAction *action = m_pFrame->CommandAction(id);
    action->setShortcuts(keys);
    // The menu shows the keys after the tab of its caption; the resource's
    // caption is right for the default keys, a changed key needs its own.
    const QString caption = action->data().toString();
    // Only buildMenu sets the data, so an action that is in no menu gets its keys but keeps its
    // text.
    if (caption.isEmpty())
        return;
    // If the resource's caption is "&Save", a tab and "Ctrl+S", a command changed to F2 shows
    // "&Save", a tab and "F2", and one with no keys shows just "&Save".
    if (!changed)
        action->setText(caption);
    else if (keys.isEmpty())
        action->setText(caption.section(QLatin1Char('\t'), 0, 0));
    else
        action->setText(caption.section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t')
                        + keys.first().toString(QKeySequence::NativeText));
}

void CCommandBars::SetOptions(const Options &options)
{
    // Only the icon size has to be applied to the bars; the screen tip options are read when a tip
    // is asked for.
    m_options = options;
    for (ToolBar &bar : m_toolBars)
        applyIconSize(bar);
}

bool CCommandBars::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        if (auto *bar = qobject_cast<QToolBar *>(watched))
            followBackground(BackgroundColour(*bar));
    // Screen tips on the toolbars follow the options: none at all, or the
    // command's name, with its first key when asked for.
    if (event->type() == QEvent::ToolTip) {
        auto *button = qobject_cast<QToolButton *>(watched);
        // The filter sits on the bars and on their buttons, so the bar is either the button's
        // parent or the watched object itself.
        auto *bar = qobject_cast<QToolBar *>(button ? button->parentWidget() : watched);
        auto *help = static_cast<QHelpEvent *>(event);
        if (!bar)
            return false;
        if (!m_options.screenTips) {
            QToolTip::hideText();
            // Returning true ends the event here, so Qt does not show its own tip.
            return true;
        }
        QAction *action = button ? button->defaultAction() : bar->actionAt(help->pos());
        if (!action || action->isSeparator())
            return false;
        QString tip = action->toolTip();
        if (m_options.shortcutsInTips && !action->shortcut().isEmpty())
            tip += QStringLiteral(" (%1)").arg(action->shortcut().toString(QKeySequence::NativeText));
        QToolTip::showText(help->globalPos(), tip, button ? static_cast<QWidget *>(button) : bar);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Gives stored pop-ups the caption of the current resources. An origin starting with "m" is a path
// in the menu and one starting with "s" the number of a string, so "s1200" loads string 1200. When
// neither leads to a text, the stored caption stays and the origin is cleared.
void CCommandBars::translateCaptions(Controls &controls) const
{
    const CMenuEntry *menu = GetMenuResource();
    const auto builtin = BuiltinResources().Menus().find(m_nMenuId);
    const CMenuEntry *builtinMenu = builtin == BuiltinResources().Menus().end() ? nullptr : &builtin->second;
    for (Control &c : controls) {
        if (c.kind != Control::Popup)
            continue;
        // Written before pop-ups kept their origin: the caption tells.
        if (c.origin.isEmpty()) {
            const QString caption = readCaption(c.caption);
            // The built-in menu is searched first, then the one in use, so a stored caption in the
            // wording of either is recognised.
            c.origin = originOf(builtinMenu, caption);
            if (c.origin.isEmpty())
                c.origin = originOf(menu, caption);
        }
        if (const CMenuEntry *popup = popupAt(menu, c.origin)) {
            c.caption = popup->caption;
        } else if (c.origin.startsWith(QLatin1Char('s'))) {
            bool ok = false;
            const unsigned id = c.origin.mid(1).toUInt(&ok);
            if (const QString text = ok ? LoadResString(id) : QString(); !text.isEmpty())
                c.caption = text;
            else
                c.origin.clear();
        } else {
            // The resources no longer have it: the caption is all there is.
            c.origin.clear();
        }
        // Done whatever became of the pop-up itself, as its inner pop-ups have origins of their
        // own.
        translateCaptions(c.items);
    }
}

void CCommandBars::SaveState(CProfile &profile, const QString &section) const
{
    // Only lists the user changed are written, so that a later program's
    // new items still reach bars the user never touched.
    if (m_menuControls != m_menuDefaults)
        profile.WriteString(section, QStringLiteral("MenuBar"), controlsText(m_menuControls));
    else
        profile.Remove(section, QStringLiteral("MenuBar"));
    QStringList users;
    for (const ToolBar &bar : m_toolBars) {
        // Whether a toolbar shows is kept once, in the layout of the bands
        // that hold the toolbars; the value older settings carried goes.
        profile.Remove(section, visibleKey(bar.id));
        // A user's toolbar has no resource to fall back on, so its list is written even when it
        // equals its empty defaults.
        const QString buttons = QStringLiteral("ToolBar%1Buttons").arg(bar.id);
        if (bar.user || bar.buttons != bar.defaults)
            profile.WriteString(section, buttons, controlsText(bar.buttons));
        else
            profile.Remove(section, buttons);
        if (bar.user) {
            users << QString::number(bar.id);
            profile.WriteString(section, QStringLiteral("ToolBar%1Title").arg(bar.id), bar.bar->windowTitle());
        }
    }
    profile.WriteString(section, QStringLiteral("UserToolBars"), users.join(QLatin1Char(',')));
    profile.WriteInt(section, QStringLiteral("LargeIcons"), m_options.largeIcons ? 1 : 0);
    profile.WriteInt(section, QStringLiteral("ScreenTips"), m_options.screenTips ? 1 : 0);
    profile.WriteInt(section, QStringLiteral("ShortcutsInTips"), m_options.shortcutsInTips ? 1 : 0);

    // Each line is a command, an equals sign and its keys separated by tabs. A command whose keys
    // were all removed gives "57=", which LoadState reads as no keys rather than as the defaults.
    QStringList lines;
    std::vector<unsigned> ids;
    for (const auto &[id, keys] : m_keys)
        ids.push_back(id);
    // Commands that have default keys but no entry in m_keys are compared as well; the test keeps
    // those already listed from being added twice.
    for (const auto &[id, keys] : m_defaultKeys)
        if (!m_keys.count(id))
            ids.push_back(id);
    for (unsigned id : ids) {
        auto def = m_defaultKeys.find(id);
        const QList<QKeySequence> defaults = def == m_defaultKeys.end() ? QList<QKeySequence>() : def->second;
        if (Shortcuts(id) != defaults)
            lines << QString::number(id) + QLatin1Char('=') + keysText(Shortcuts(id));
    }
    profile.WriteString(section, QStringLiteral("Shortcuts"), lines.join(QLatin1Char('\n')));
}

// Settings that are missing leave the matching part as it was, except the options, which fall back
// to small icons and tips without keys. The toolbar handler should be set beforehand, as it is
// called for each user toolbar made here.
void CCommandBars::LoadState(const CProfile &profile, const QString &section)
{
    Options options;
    options.largeIcons = profile.GetInt(section, QStringLiteral("LargeIcons"), 0) != 0;
    options.screenTips = profile.GetInt(section, QStringLiteral("ScreenTips"), 1) != 0;
    options.shortcutsInTips = profile.GetInt(section, QStringLiteral("ShortcutsInTips"), 0) != 0;
    SetOptions(options);

    if (profile.Contains(section, QStringLiteral("MenuBar"))) {
        // Captions are brought up to date before SetButtons, which sanitizes the list and builds
        // the menus from them.
        Controls menu = parseControls(profile.GetString(section, QStringLiteral("MenuBar")));
        translateCaptions(menu);
        SetButtons(kMenuBar, menu);
    }

    // The user's toolbars first, so that their buttons are read below.
    const QString users = profile.GetString(section, QStringLiteral("UserToolBars"));
    int made = 0;
    for (QStringView part : QStringView(users).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const unsigned id = part.toUInt(&ok);
        // The count is raised last in the condition, so only numbers that would really make a bar
        // use up the 64 allowed. A number listed twice is caught by findBar.
        if (!ok || id < kFirstUserToolBar || id > kLastUserToolBar || findBar(id) || ++made > 64)
            continue;
        QString title = profile.GetString(section, QStringLiteral("ToolBar%1Title").arg(id)).trimmed();
        // A bar stored without a usable title is named by its number.
        QToolBar *bar = AddToolBar(title.isEmpty() ? QString::number(id) : title, id);
        if (!bar)
            continue;
        findBar(id)->user = true;
        applyIconSize(*findBar(id));
        if (m_toolBarHandler)
            m_toolBarHandler(bar, id, true);
    }
    for (ToolBar &bar : m_toolBars) {
        const QString buttons = QStringLiteral("ToolBar%1Buttons").arg(bar.id);
        if (profile.Contains(section, buttons)) {
            // A bar with no stored list keeps its current buttons, so commands newly added to its
            // resource appear there.
            Controls stored = parseControls(profile.GetString(section, buttons));
            translateCaptions(stored);
            bar.buttons = sanitized(stored, {bar.id, {}});
            rebuildToolBar(bar);
        }
        // Settings written before the band layout held it; the layout,
        // restored after the bars, has the last word.
        if (profile.Contains(section, visibleKey(bar.id)))
            bar.bar->setVisible(profile.GetInt(section, visibleKey(bar.id), 1) != 0);
    }

    // Read whole first, then applied once per command: a damaged value of
    // any length costs one pass, not one pass per line.
    std::map<unsigned, QList<QKeySequence>> stored;
    const QString shortcuts = profile.GetString(section, QStringLiteral("Shortcuts"));
    for (QStringView line : QStringView(shortcuts).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        bool ok = false;
        // A line without an equals sign, or with nothing before it, leaves ok false and is skipped
        // below.
        const unsigned id = eq > 0 ? line.left(eq).toUInt(&ok) : 0;
        if (!ok || !IsKnownCommand(id))
            continue;
        QList<QKeySequence> keys;
        std::unordered_set<QString> seen;
        for (QStringView text : line.mid(eq + 1).split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
            if (keys.size() >= kMaxKeysPerCommand)
                break;
            if (QKeySequence key(text.toString(), QKeySequence::PortableText); !key.isEmpty()
                && seen.insert(portable(key)).second)
                keys.append(key);
        }
        stored[id] = keys;  // the last line of a command counts
    }
    std::vector<unsigned> touched;
    // The map goes through the commands in rising order. With "5=F2" and "9=F2" stored, 5 takes F2
    // first, then 9 takes it over and it is removed from 5's list.
    for (auto &[id, keys] : stored) {
        // A key stays with one command, whatever the stored text says: the
        // command read last keeps it.
        for (const QKeySequence &key : keys) {
            const unsigned other = CommandForKey(key);
            if (other && other != id) {
                // This also takes the key from a command that has it by default and has no stored
                // line of its own, so that command must be applied again too.
                m_keys[other].removeAll(key);
                touched.push_back(other);
            }
            m_keyOwners[portable(key)] = id;
        }
        // Keys the command had before and no longer has lose their owner entry, unless another
        // command has taken them over meanwhile. This must run before the old list is replaced.
        for (const QKeySequence &key : m_keys[id])
            if (!keys.contains(key) && CommandForKey(key) == id)
                m_keyOwners.erase(portable(key));
        m_keys[id] = keys;
        touched.push_back(id);
    }
    // A command can be noted several times, for its own line and for each key it lost; sorting and
    // removing repeats leaves one update for each.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (unsigned id : touched)
        applyShortcuts(id);
}
