#include "CommandBars.h"

#include "Bitmaps.h"
#include "FrameWnd.h"
#include "FrameworkIds.h"
#include "Profile.h"
#include "ResourceManager.h"
#include "WinApp.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The string of the caption of a new, empty popup.
constexpr unsigned IDS_NEW_MENU = 9162;

QString buttonsText(const std::vector<CCommandBars::Button> &buttons)
{
    QStringList parts;
    for (const CCommandBars::Button &b : buttons) {
        switch (b.kind) {
        case CCommandBars::Button::Command: parts << QString::number(b.id); break;
        case CCommandBars::Button::Separator: parts << QStringLiteral("0"); break;
        case CCommandBars::Button::MenuPopup: parts << QStringLiteral("popup%1").arg(b.id); break;
        case CCommandBars::Button::NewPopup: parts << QStringLiteral("newpopup"); break;
        }
    }
    return parts.join(QLatin1Char(','));
}

QString keysText(const QList<QKeySequence> &keys)
{
    QStringList parts;
    for (const QKeySequence &key : keys)
        parts << key.toString(QKeySequence::PortableText);
    // A key's text never holds a tab, so a tab separates one from the next.
    return parts.join(QLatin1Char('\t'));
}

} // namespace

CCommandBars::CCommandBars(CFrameWnd *frame) : QObject(frame), m_pFrame(frame) {}

CCommandBars::~CCommandBars() = default;

QMenuBar *CCommandBars::SetMenu(const QString &title, unsigned menuId)
{
    const CMenuEntry *menu = LoadResMenu(menuId);
    if (!menu)
        return nullptr;
    m_nMenuId = menuId;
    if (!m_pMenuBar)
        m_pMenuBar = new QMenuBar(m_pFrame);
    m_pMenuBar->clear();
    m_pMenuBar->setWindowTitle(title);
    for (const CMenuEntry &entry : menu->items) {
        if (entry.popup)
            fillMenu(m_pMenuBar->addMenu(entry.caption), entry);
        else if (!entry.separator)
            m_pMenuBar->addAction(m_pFrame->CommandAction(entry.id));
    }
    return m_pMenuBar;
}

const CMenuEntry *CCommandBars::GetMenuResource() const
{
    return m_nMenuId ? LoadResMenu(m_nMenuId) : nullptr;
}

QMenu *CCommandBars::MenuPopup(int index) const
{
    if (!m_pMenuBar || index < 0 || index >= m_pMenuBar->actions().size())
        return nullptr;
    return m_pMenuBar->actions().at(index)->menu();
}

void CCommandBars::fillMenu(QMenu *menu, const CMenuEntry &popup)
{
    for (const CMenuEntry &entry : popup.items) {
        if (entry.separator) {
            menu->addSeparator();
        } else if (entry.popup) {
            fillMenu(menu->addMenu(entry.caption), entry);
        } else {
            QAction *action = m_pFrame->CommandAction(entry.id);
            action->setText(entry.caption);
            action->setData(entry.caption);  // the resource's text: recent-file placeholder, shortcut text
            menu->addAction(action);
            if (entry.id == ID_FILE_MRU_FILE1)
                connect(menu, &QMenu::aboutToShow, this, [this, menu, action] { updateRecentFiles(menu, action); });
            applyShortcuts(entry.id);
        }
    }
    connect(menu, &QMenu::aboutToShow, m_pFrame, [frame = m_pFrame] { frame->OnIdleUpdateCmdUI(); });
    // A highlighted item shows its prompt in the message pane, and closing
    // the menu brings the idle text back. The menu says so itself: a menu
    // opened from a toolbar button has no menu bar to pass status tips on.
    connect(menu, &QMenu::hovered, m_pFrame, [frame = m_pFrame](QAction *action) {
        const QString prompt = action->isSeparator() || action->menu() ? QString() : action->statusTip();
        frame->SetMessageText(prompt.isEmpty() ? LoadResString(AFX_IDS_IDLEMESSAGE) : prompt);
    });
    connect(menu, &QMenu::aboutToHide, m_pFrame,
            [frame = m_pFrame] { frame->SetMessageText(LoadResString(AFX_IDS_IDLEMESSAGE)); });
}

void CCommandBars::updateRecentFiles(QMenu *menu, QAction *placeholder)
{
    CWinApp *app = AfxGetApp();
    const CRecentFileList *list = app ? app->GetRecentFileList() : nullptr;
    const int count = list ? list->GetCount() : 0;
    const int size = list ? list->GetSize() : 1;
    QAction *previous = placeholder;
    for (int i = 0; i < size; ++i) {
        QAction *action = m_pFrame->CommandAction(ID_FILE_MRU_FILE1 + unsigned(i));
        if (i > 0 && !menu->actions().contains(action)) {
            int at = int(menu->actions().indexOf(previous)) + 1;
            QAction *before = at < menu->actions().size() ? menu->actions().at(at) : nullptr;
            menu->insertAction(before, action);
        }
        action->setVisible(i == 0 || i < count);
        action->setText(i < count ? list->MenuText(i) : placeholder->data().toString());
        previous = action;
    }
}

QToolBar *CCommandBars::AddToolBar(const QString &title, unsigned barId)
{
    if (findBar(barId))
        return nullptr;
    auto *bar = new QToolBar(title, m_pFrame);
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(barId));
    bar->setMovable(false);  // the band container moves it
    bar->toggleViewAction()->setVisible(false);
    m_toolBars.push_back({barId, bar, {}, {}});
    return bar;
}

QToolBar *CCommandBars::GetToolBar(unsigned barId) const
{
    const ToolBar *bar = findBar(barId);
    return bar ? bar->bar : nullptr;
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
    toolBar->setIconSize(QSize(resource->buttonWidth, resource->buttonHeight));
    const std::vector<QPixmap> images = SplitImageStrip(strip, resource->buttonWidth, resource->buttonHeight);
    bar->defaults.clear();
    size_t image = 0;
    for (unsigned id : resource->buttons) {
        if (id == 0) {
            bar->defaults.push_back({Button::Separator, 0});
            continue;
        }
        bar->defaults.push_back({Button::Command, id});
        if (image < images.size())
            m_toolbarImages[id] = QIcon(images[image++]);
    }
    bar->buttons = bar->defaults;
    rebuild(*bar);
    return true;
}

bool CCommandBars::SetIcons(unsigned toolbarId, const QPixmap &strip, int width, int height)
{
    const CToolbarResource *resource = LoadResToolbar(toolbarId);
    if (!resource || strip.isNull())
        return false;
    const std::vector<QPixmap> images = SplitImageStrip(strip, width, height);
    size_t image = 0;
    for (unsigned id : resource->buttons)
        if (id != 0 && image < images.size())
            m_icons[id] = QIcon(images[image++]);
    for (ToolBar &bar : m_toolBars) {
        bar.bar->setIconSize(QSize(width, height));
        rebuild(bar);
    }
    return true;
}

std::vector<CCommandBars::Button> CCommandBars::Buttons(unsigned barId) const
{
    const ToolBar *bar = findBar(barId);
    return bar ? bar->buttons : std::vector<Button>{};
}

void CCommandBars::SetButtons(unsigned barId, const std::vector<Button> &buttons)
{
    if (ToolBar *bar = findBar(barId)) {
        bar->buttons = buttons;
        rebuild(*bar);
    }
}

void CCommandBars::ResetButtons(unsigned barId)
{
    if (ToolBar *bar = findBar(barId))
        SetButtons(barId, bar->defaults);
}

QString CCommandBars::PopupCaption(const Button &button) const
{
    if (button.kind == Button::NewPopup)
        return LoadResString(IDS_NEW_MENU);
    if (button.kind == Button::MenuPopup)
        if (QMenu *menu = MenuPopup(int(button.id)))
            return menu->title();
    return {};
}

void CCommandBars::rebuild(ToolBar &bar)
{
    bar.bar->clear();
    for (const Button &button : bar.buttons) {
        switch (button.kind) {
        case Button::Separator:
            bar.bar->addSeparator();
            break;
        case Button::Command: {
            QAction *action = m_pFrame->CommandAction(button.id);
            if (auto it = m_icons.find(button.id); it != m_icons.end())
                action->setIcon(it->second);
            else if (auto own = m_toolbarImages.find(button.id); own != m_toolbarImages.end())
                action->setIcon(own->second);
            bar.bar->addAction(action);
            break;
        }
        case Button::MenuPopup:
        case Button::NewPopup: {
            QMenu *menu = button.kind == Button::MenuPopup ? MenuPopup(int(button.id)) : nullptr;
            if (button.kind == Button::NewPopup) {
                if (!m_pNewPopup)
                    m_pNewPopup = new QMenu(LoadResString(IDS_NEW_MENU), m_pFrame);
                menu = m_pNewPopup;
            }
            if (!menu)
                break;
            QAction *action = bar.bar->addAction(PopupCaption(button));
            action->setMenu(menu);
            if (auto *tool = qobject_cast<QToolButton *>(bar.bar->widgetForAction(action)))
                tool->setPopupMode(QToolButton::InstantPopup);
            break;
        }
        }
    }
}

void CCommandBars::SetAccelerators(const std::vector<CAccelEntry> &table)
{
    m_defaultKeys.clear();
    for (const CAccelEntry &accel : table)
        m_defaultKeys[accel.command].append(QKeySequence(accel.key, QKeySequence::PortableText));
    ResetShortcuts();
}

QList<QKeySequence> CCommandBars::Shortcuts(unsigned id) const
{
    auto it = m_keys.find(id);
    return it == m_keys.end() ? QList<QKeySequence>() : it->second;
}

unsigned CCommandBars::CommandForKey(const QKeySequence &key) const
{
    for (const auto &[id, keys] : m_keys)
        if (keys.contains(key))
            return id;
    return 0;
}

unsigned CCommandBars::AssignShortcut(unsigned id, const QKeySequence &key)
{
    if (key.isEmpty())
        return 0;
    const unsigned previous = CommandForKey(key);
    if (previous == id)
        return 0;
    // One key, one command: otherwise the key would do nothing at all.
    if (previous) {
        m_keys[previous].removeAll(key);
        applyShortcuts(previous);
    }
    m_keys[id].append(key);
    applyShortcuts(id);
    return previous;
}

void CCommandBars::RemoveShortcut(unsigned id, const QKeySequence &key)
{
    if (auto it = m_keys.find(id); it != m_keys.end()) {
        it->second.removeAll(key);
        applyShortcuts(id);
    }
}

void CCommandBars::ResetShortcuts()
{
    std::vector<unsigned> ids;
    for (const auto &[id, keys] : m_keys)
        ids.push_back(id);
    m_keys = m_defaultKeys;
    for (const auto &[id, keys] : m_keys)
        ids.push_back(id);
    for (unsigned id : ids)
        applyShortcuts(id);
}

void CCommandBars::applyShortcuts(unsigned id)
{
    const QList<QKeySequence> keys = Shortcuts(id);
    auto def = m_defaultKeys.find(id);
    const bool changed = keys != (def == m_defaultKeys.end() ? QList<QKeySequence>() : def->second);
    if (!changed && keys.isEmpty() && def == m_defaultKeys.end() && !m_keys.count(id))
        return;  // a command nobody gave keys: leave its action alone
    QAction *action = m_pFrame->CommandAction(id);
    action->setShortcuts(keys);
    // The menu shows the keys after the tab of its caption; the resource's
    // caption is right for the default keys, a changed key needs its own.
    const QString caption = action->data().toString();
    if (caption.isEmpty())
        return;
    if (!changed)
        action->setText(caption);
    else if (keys.isEmpty())
        action->setText(caption.section(QLatin1Char('\t'), 0, 0));
    else
        action->setText(caption.section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t')
                        + keys.first().toString(QKeySequence::NativeText));
}

void CCommandBars::SaveState(CProfile &profile, const QString &section) const
{
    for (const ToolBar &bar : m_toolBars) {
        profile.WriteInt(section, QStringLiteral("ToolBar%1Visible").arg(bar.id), bar.bar->isHidden() ? 0 : 1);
        profile.WriteString(section, QStringLiteral("ToolBar%1Buttons").arg(bar.id), buttonsText(bar.buttons));
    }
    // Only what the user changed, so a later program's new default keys
    // still reach commands the user never touched.
    QStringList lines;
    std::vector<unsigned> ids;
    for (const auto &[id, keys] : m_keys)
        ids.push_back(id);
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

void CCommandBars::LoadState(const CProfile &profile, const QString &section)
{
    for (ToolBar &bar : m_toolBars) {
        const QString buttons = profile.GetString(section, QStringLiteral("ToolBar%1Buttons").arg(bar.id));
        if (profile.Contains(section, QStringLiteral("ToolBar%1Buttons").arg(bar.id))) {
            std::vector<Button> list;
            const int popups = m_pMenuBar ? int(m_pMenuBar->actions().size()) : 0;
            for (const QString &part : buttons.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const unsigned id = part.toUInt(&ok);
                if (ok)
                    list.push_back(id == 0 ? Button{Button::Separator, 0} : Button{Button::Command, id});
                else if (part == QLatin1String("newpopup"))
                    list.push_back({Button::NewPopup, 0});
                else if (part.startsWith(QLatin1String("popup")))
                    if (const unsigned index = part.mid(5).toUInt(&ok); ok && int(index) < popups)
                        list.push_back({Button::MenuPopup, index});
            }
            bar.buttons = list;
            rebuild(bar);
        }
        bar.bar->setVisible(profile.GetInt(section, QStringLiteral("ToolBar%1Visible").arg(bar.id), 1) != 0);
    }
    const QString shortcuts = profile.GetString(section, QStringLiteral("Shortcuts"));
    for (const QString &line : shortcuts.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        bool ok = false;
        const unsigned id = line.left(eq).toUInt(&ok);
        if (eq <= 0 || !ok || id == 0)
            continue;
        QList<QKeySequence> keys;
        for (const QString &text : line.mid(eq + 1).split(QLatin1Char('\t'), Qt::SkipEmptyParts))
            if (QKeySequence key(text, QKeySequence::PortableText); !key.isEmpty())
                keys.append(key);
        // A key stays with one command, whatever the stored text says.
        for (const QKeySequence &key : keys)
            if (const unsigned other = CommandForKey(key); other && other != id) {
                m_keys[other].removeAll(key);
                applyShortcuts(other);
            }
        m_keys[id] = keys;
        applyShortcuts(id);
    }
}
