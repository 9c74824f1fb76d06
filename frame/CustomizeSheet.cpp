/*
 * Shows the customise dialog with its pages for toolbars, commands, keys and options. The
 * constructor sorts the menu resource into categories, builds the pages from them and then starts
 * the customise mode, which needs the finished command list as its drag source. There is nothing
 * to apply at the end: each action goes straight to the command bars, and the lists concerned are
 * filled again from there. Since filling the toolbar list raises the same signal as an edit by the
 * user, m_bFilling tells the two apart.
 */
#include "CustomizeSheet.h"

#include "CustomizeMode.h"
#include "FrameWnd.h"
#include "ResourceManager.h"
#include "UserPrompt.h"
#include "resource.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <set>

namespace {

using Control = CCommandBars::Control;

// Walks the menu depth first and adds its commands to one flat list in menu order. Submenus
// contribute their commands but no entry of their own. A command that occurs twice is added twice;
// the constructor sorts that out for the list of all commands.
void collectCommands(const CMenuEntry &popup, std::vector<CCustomizeSheet::Item> &items)
{
    for (const CMenuEntry &entry : popup.items) {
        if (entry.popup)
            collectCommands(entry, items);
        else if (!entry.separator)
            items.push_back({{Control::Command, entry.id, {}, {}}, CCommandBars::PlainCaption(entry.caption)});
    }
}

// Giving the list as parent appends the item and makes the list its owner. data is what the
// handlers later use to find the item's subject: an id, a row or a key. On a list whose
// itemChanged signal is connected, setting it raises that signal.
QListWidgetItem *addItem(QListWidget *list, const QString &text, const QVariant &data)
{
    auto *item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, data);
    return item;
}

// The visible text comes from the resources, while the object name stays the same whatever the
// text says.
QPushButton *button(unsigned textId, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(LoadResString(textId), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel *label(unsigned textId, QWidget *parent)
{
    return new QLabel(LoadResString(textId), parent);
}

} // namespace

CCustomizeSheet::CCustomizeSheet(CFrameWnd *frame, CCommandBars *bars)
    : QDialog(frame), m_pFrame(frame), m_pBars(bars)
{
    setObjectName(QStringLiteral("CustomizeSheet"));
    setWindowTitle(LoadResString(IDS_CUSTOMIZE_CAPTION));
    // Without a menu resource both sets of categories stay empty, and the pages come up with empty
    // lists.
    if (const CMenuEntry *menu = bars->GetMenuResource()) {
        Category all{LoadResString(IDS_ALL_COMMANDS), {}};
        Category menus{LoadResString(IDS_BUILTIN_MENUS), {}};
        // Shared by all the menus, so a command found in several of them is listed once among all
        // commands, where it first occurs. The lists of the single menus keep their repeats.
        std::set<unsigned> seen;
        for (const CMenuEntry &entry : menu->items) {
            // A top-level entry without a menu has no commands to make a category of.
            if (!entry.popup)
                continue;
            Category category{CCommandBars::PlainCaption(entry.caption), {}};
            collectCommands(entry, category.items);
            for (const Item &item : category.items)
                if (seen.insert(item.control.id).second)
                    all.items.push_back(item);
            // The keyboard page gets a copy before the original is moved away. It receives only
            // these menu categories, as keys are given to commands and not to whole menus.
            m_keyCategories.push_back(category);
            m_commandCategories.push_back(std::move(category));
        }
        // A built-in menu is dropped as a copy of the resource's, which the
        // user may then change without touching the menu bar's.
        for (const Control &popup : bars->ResourcePopups())
            menus.items.push_back({popup, CCommandBars::PlainCaption(popup.caption)});
        m_commandCategories.push_back(std::move(all));
        m_commandCategories.push_back(std::move(menus));
        const QString newMenu = LoadResString(IDS_NEW_MENU);
        // A category with a single item: an empty menu with no id, which the user drags to a bar
        // and fills there.
        m_commandCategories.push_back({newMenu, {{{Control::Popup, 0, newMenu, {}}, newMenu}}});
    }

    // The pages fill their lists from the categories as they are created, so this has to come
    // after the code above.
    m_pTabs = new QTabWidget(this);
    m_pTabs->addTab(createToolBarsPage(), LoadResString(IDS_CUSTOMIZE_TOOLBARS));
    m_pTabs->addTab(createCommandsPage(), LoadResString(IDS_CUSTOMIZE_COMMANDS));
    m_pTabs->addTab(createKeyboardPage(), LoadResString(IDS_CUSTOMIZE_KEYBOARD));
    m_pTabs->addTab(createOptionsPage(), LoadResString(IDS_CUSTOMIZE_OPTIONS));
    // Starts on the commands page, the one that controls are dragged from.
    m_pTabs->setCurrentIndex(1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(LoadResString(IDS_CUSTOMIZE_CLOSE));
    // The Close button has the reject role. All changes have taken effect by then, so the dialog
    // ends as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(buttons);
    resize(560, 420);

    // While the dialog is open, the bars are being customised.
    m_pMode = std::make_unique<CCustomizeMode>(bars, this);
    // The list shows one category at a time, so a row means something only together with the
    // current category. Both are checked, and no value means that the press starts no drag.
    m_pMode->AddSource(m_pCommands, [this](int row) -> std::optional<Control> {
        const int category = m_pCategories->currentRow();
        if (category < 0 || category >= int(m_commandCategories.size()))
            return std::nullopt;
        const auto &items = m_commandCategories[size_t(category)].items;
        if (row < 0 || row >= int(items.size()))
            return std::nullopt;
        return items[size_t(row)].control;
    });
}

// Defined here, where CCustomizeMode is a complete type, as deleting m_pMode requires. The mode
// goes before the QDialog base deletes the child widgets, so the list it watches is still there.
CCustomizeSheet::~CCustomizeSheet() = default;

// --- Toolbars ----------------------------------------------------------------

QWidget *CCustomizeSheet::createToolBarsPage()
{
    // Created without a parent; the tab widget takes it over when the page is added.
    auto *page = new QWidget;
    m_pToolBars = new QListWidget(page);
    m_pToolBars->setObjectName(QStringLiteral("ToolBars"));
    QPushButton *add = button(IDS_CUSTOMIZE_NEW, "NewToolBar", page);
    QPushButton *rename = button(IDS_CUSTOMIZE_RENAME, "RenameToolBar", page);
    QPushButton *remove = button(IDS_CUSTOMIZE_DELETE, "DeleteToolBar", page);
    QPushButton *reset = button(IDS_CUSTOMIZE_RESET, "ResetToolBar", page);

    // One signal reports both a changed check mark and a changed name without saying which, so
    // both handlers run, and each must do no harm when its part is unchanged.
    connect(m_pToolBars, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (m_bFilling)
            return;
        toolBarChecked(item);
        toolBarRenamed(item);
    });
    connect(add, &QPushButton::clicked, this, &CCustomizeSheet::newToolBar);
    connect(rename, &QPushButton::clicked, this, [this] {
        // Only the user's own toolbars carry the editable flag. The new name arrives through
        // itemChanged once editing ends.
        if (QListWidgetItem *item = m_pToolBars->currentItem(); item && (item->flags() & Qt::ItemIsEditable))
            m_pToolBars->editItem(item);
    });
    // What cannot be undone asks first.
    connect(remove, &QPushButton::clicked, this, [this] {
        const unsigned id = selectedToolBar();
        if (!m_pBars->IsUserToolBar(id) || !confirm(IDS_CUSTOMIZE_CONFIRM_DELETE, id))
            return;
        if (m_pBars->DeleteToolBar(id))
            showToolBars();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        const unsigned id = selectedToolBar();
        // The user's own toolbars have no built-in state to return to; they can be deleted
        // instead.
        if ((id == CCommandBars::kMenuBar || !m_pBars->IsUserToolBar(id)) && confirm(IDS_CUSTOMIZE_CONFIRM_RESET, id))
            m_pBars->ResetButtons(id);
    });
    // Kept as a lambda because it is needed both for the signal and once by hand. The current item
    // is tested separately, since selectedToolBar() answers with the menu bar when nothing is
    // selected.
    auto updateButtons = [this, rename, remove, reset] {
        const unsigned id = selectedToolBar();
        const bool user = m_pToolBars->currentItem() && m_pBars->IsUserToolBar(id);
        rename->setEnabled(user);
        remove->setEnabled(user);
        reset->setEnabled(m_pToolBars->currentItem() && !user);
    };
    connect(m_pToolBars, &QListWidget::currentRowChanged, this, updateButtons);

    auto *grid = new QGridLayout(page);
    grid->addWidget(label(IDS_CUSTOMIZE_TOOLBAR_LIST, page), 0, 0);
    grid->addWidget(m_pToolBars, 1, 0, 5, 1);
    grid->addWidget(add, 1, 1);
    grid->addWidget(rename, 2, 1);
    grid->addWidget(remove, 3, 1);
    grid->addWidget(reset, 4, 1);
    grid->setRowStretch(5, 1);
    showToolBars();
    // The signal comes only when the row changes, so the first state of the buttons is set here.
    updateButtons();
    return page;
}

// Builds the list anew from the bars and keeps the selected toolbar selected if it still exists.
void CCustomizeSheet::showToolBars()
{
    // Setting the data, flags and check mark of an item raises itemChanged. Without this flag,
    // filling the list would show, hide or rename toolbars.
    m_bFilling = true;
    // Has to be read before clear() removes the selection with the items.
    const unsigned current = selectedToolBar();
    m_pToolBars->clear();
    if (QMenuBar *menuBar = m_pBars->GetMenuBar()) {
        // The menu bar is always shown; it can only be reset.
        QListWidgetItem *item = addItem(m_pToolBars, menuBar->windowTitle(), CCommandBars::kMenuBar);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    for (unsigned id : m_pBars->ToolBarIds()) {
        QToolBar *bar = m_pBars->GetToolBar(id);
        QListWidgetItem *item = addItem(m_pToolBars, bar->windowTitle(), id);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
        if (m_pBars->IsUserToolBar(id))
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        // isHidden() tells whether the bar itself was hidden. isVisible() would also be false for
        // a bar whose window is not showing, and the box would then be wrongly unchecked.
        item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
        if (id == current)
            m_pToolBars->setCurrentItem(item);
    }
    m_bFilling = false;
}

// With no selection this gives the menu bar's id, so a caller that must tell the two apart has to
// look at the current item as well.
unsigned CCustomizeSheet::selectedToolBar() const
{
    const QListWidgetItem *item = m_pToolBars ? m_pToolBars->currentItem() : nullptr;
    return item ? item->data(Qt::UserRole).toUInt() : CCommandBars::kMenuBar;
}

void CCustomizeSheet::toolBarChecked(QListWidgetItem *item)
{
    const unsigned id = item->data(Qt::UserRole).toUInt();
    // The menu bar's row is not checkable, so it is never hidden from here.
    if (QToolBar *bar = m_pBars->GetToolBar(id); bar && (item->flags() & Qt::ItemIsUserCheckable))
        bar->setVisible(item->checkState() == Qt::Checked);
}

void CCustomizeSheet::toolBarRenamed(QListWidgetItem *item)
{
    const unsigned id = item->data(Qt::UserRole).toUInt();
    QToolBar *bar = m_pBars->GetToolBar(id);
    // This is also the way out when only the check mark was changed.
    if (!bar || item->text() == bar->windowTitle())
        return;
    // An empty name is no name: the old one stays.
    if (!m_pBars->RenameToolBar(id, item->text())) {
        // Putting the old name back raises itemChanged again, which the flag keeps from coming
        // back here.
        m_bFilling = true;
        item->setText(bar->windowTitle());
        m_bFilling = false;
    }
}

// Puts the bar's title into the prompt and returns true only for a clear yes, so closing the
// question any other way changes nothing.
bool CCustomizeSheet::confirm(unsigned promptId, unsigned barId) const
{
    const QWidget *bar = barId == CCommandBars::kMenuBar ? static_cast<QWidget *>(m_pBars->GetMenuBar())
                                                         : m_pBars->GetToolBar(barId);
    const QString name = bar ? bar->windowTitle() : QString();
    return AfxMessageBox(LoadResString(promptId).arg(name), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CCustomizeSheet::newToolBar()
{
    // The name offered is the first free "custom N"; the user may type
    // another, or cancel.
    int n = 1;
    QStringList names;
    for (unsigned id : m_pBars->ToolBarIds())
        names << m_pBars->GetToolBar(id)->windowTitle();
    QString offered;
    // With the names for 1 and 3 taken, the loop tries 1 and then offers 2.
    do
        offered = LoadResString(IDS_CUSTOMIZE_NEW_TOOLBAR_NAME).arg(n++);
    while (names.contains(offered));
    const QString name = UserPrompt()
                             .GetText(LoadResString(IDS_CUSTOMIZE_NEW_TOOLBAR).remove(QLatin1Char('&')),
                                      LoadResString(IDS_CUSTOMIZE_TOOLBAR_NAME), offered)
                             .trimmed();
    // A name of nothing but blanks is empty after trimming and creates no toolbar.
    if (name.isEmpty())
        return;
    const unsigned id = m_pBars->AddUserToolBar(name);
    // An id of 0 means that no toolbar was made, so the list needs no refresh.
    if (!id)
        return;
    showToolBars();
    // The new bar is found by its id, as its row depends on the menu bar's row and on the order of
    // the ids. Selecting it also updates the buttons.
    for (int row = 0; row < m_pToolBars->count(); ++row)
        if (m_pToolBars->item(row)->data(Qt::UserRole).toUInt() == id)
            m_pToolBars->setCurrentRow(row);
}

// --- Commands ----------------------------------------------------------------

QWidget *CCustomizeSheet::createCommandsPage()
{
    auto *page = new QWidget;
    m_pCategories = new QListWidget(page);
    m_pCategories->setObjectName(QStringLiteral("Categories"));
    m_pCommands = new QListWidget(page);
    m_pCommands->setObjectName(QStringLiteral("Commands"));
    m_pCommandDescription = new QLabel(page);
    m_pCommandDescription->setObjectName(QStringLiteral("CommandDescription"));
    m_pCommandDescription->setWordWrap(true);
    auto *hint = label(IDS_CUSTOMIZE_DRAG_HINT, page);
    hint->setWordWrap(true);

    // The rows follow the order of m_commandCategories, and a row number is used directly as an
    // index into it. Sorting this list would show and drag the wrong commands.
    for (const Category &category : m_commandCategories)
        m_pCategories->addItem(category.name);
    connect(m_pCategories, &QListWidget::currentRowChanged, this, &CCustomizeSheet::showCategory);
    connect(m_pCommands, &QListWidget::currentRowChanged, this, [this](int row) {
        const int category = m_pCategories->currentRow();
        QString text;
        // Clearing the list reports row -1, which ends in an empty description.
        if (category >= 0 && row >= 0 && row < int(m_commandCategories[size_t(category)].items.size())) {
            const Control &c = m_commandCategories[size_t(category)].items[size_t(row)].control;
            // A menu has no command action to take a status tip from, so its description stays
            // empty.
            if (c.kind == Control::Command)
                text = m_pFrame->CommandAction(c.id)->statusTip();
        }
        m_pCommandDescription->setText(text);
    });

    auto *grid = new QGridLayout(page);
    grid->addWidget(hint, 0, 0, 1, 2);
    grid->addWidget(label(IDS_CUSTOMIZE_CATEGORIES, page), 1, 0);
    grid->addWidget(label(IDS_CUSTOMIZE_COMMAND_LIST, page), 1, 1);
    grid->addWidget(m_pCategories, 2, 0);
    grid->addWidget(m_pCommands, 2, 1);
    grid->addWidget(label(IDS_CUSTOMIZE_DESCRIPTION, page), 3, 0);
    grid->addWidget(m_pCommandDescription, 3, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setRowStretch(2, 1);
    // Done after the signals are connected and all the widgets exist, because this is what fills
    // the command list for the first time.
    m_pCategories->setCurrentRow(0);
    return page;
}

void CCustomizeSheet::showCategory(int index)
{
    m_pCommands->clear();
    if (index < 0 || index >= int(m_commandCategories.size()))
        return;
    const Category &category = m_commandCategories[size_t(index)];
    // Each item stands at its own index in the category. The drag source and the description rely
    // on this.
    for (size_t i = 0; i < category.items.size(); ++i) {
        QListWidgetItem *item = addItem(m_pCommands, category.items[i].text, int(i));
        const Control &c = category.items[i].control;
        // Menus are listed without an icon, as only commands have an action to take one from.
        if (c.kind == Control::Command && m_pFrame->CommandAction(c.id)->icon().isNull() == false)
            item->setIcon(m_pFrame->CommandAction(c.id)->icon());
    }
    m_pCommands->setCurrentRow(0);
}

// Gives the name used in the keyboard lists where there is one. A key may also belong to a command
// that is in none of the menus; its name then comes from the bars.
QString CCustomizeSheet::commandText(unsigned id) const
{
    for (const Category &category : m_keyCategories)
        for (const Item &item : category.items)
            if (item.control.id == id)
                return item.text;
    return CCommandBars::PlainCaption(m_pBars->CommandCaption(id));
}

// --- Keyboard ----------------------------------------------------------------

QWidget *CCustomizeSheet::createKeyboardPage()
{
    auto *page = new QWidget;
    m_pKeyCategories = new QComboBox(page);
    m_pKeyCategories->setObjectName(QStringLiteral("KeyCategories"));
    m_pKeyCommands = new QListWidget(page);
    m_pKeyCommands->setObjectName(QStringLiteral("KeyCommands"));
    m_pCurrentKeys = new QListWidget(page);
    m_pCurrentKeys->setObjectName(QStringLiteral("CurrentKeys"));
    m_pNewKey = new QKeySequenceEdit(page);
    m_pNewKey->setObjectName(QStringLiteral("NewKey"));
    // The field's prompt is Qt's, answered from the resources (app/).
    m_pKeyOwner = new QLabel(page);
    m_pKeyOwner->setObjectName(QStringLiteral("KeyOwner"));
    m_pKeyOwner->setWordWrap(true);
    m_pKeyDescription = new QLabel(page);
    m_pKeyDescription->setObjectName(QStringLiteral("KeyDescription"));
    m_pKeyDescription->setWordWrap(true);
    QPushButton *assign = button(IDS_CUSTOMIZE_ASSIGN, "AssignKey", page);
    QPushButton *remove = button(IDS_CUSTOMIZE_DELETE, "RemoveKey", page);
    QPushButton *reset = button(IDS_CUSTOMIZE_RESET_ALL, "ResetKeys", page);

    // A combo box selects its first entry as soon as it is added. The signal is connected only
    // afterwards, so the command list is filled by the explicit call at the end.
    for (const Category &category : m_keyCategories)
        m_pKeyCategories->addItem(category.name);
    connect(m_pKeyCategories, &QComboBox::currentIndexChanged, this, &CCustomizeSheet::showKeyCommands);
    connect(m_pKeyCommands, &QListWidget::currentRowChanged, this, &CCustomizeSheet::showKeys);
    connect(m_pNewKey, &QKeySequenceEdit::keySequenceChanged, this, &CCustomizeSheet::showKeyOwner);
    connect(assign, &QPushButton::clicked, this, &CCustomizeSheet::assignKey);
    connect(remove, &QPushButton::clicked, this, &CCustomizeSheet::removeKey);
    connect(reset, &QPushButton::clicked, this, [this] {
        if (AfxMessageBox(LoadResString(IDS_CUSTOMIZE_CONFIRM_RESET_KEYS), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        m_pBars->ResetShortcuts();
        // The selected command may have gained or lost keys through the reset.
        showKeys();
    });

    // The commands on the left from top to bottom; their keys, the new key
    // and what it is given to now on the right; the buttons beside those.
    auto *grid = new QGridLayout(page);
    grid->addWidget(label(IDS_CUSTOMIZE_CATEGORIES, page), 0, 0);
    grid->addWidget(m_pKeyCategories, 1, 0);
    grid->addWidget(label(IDS_CUSTOMIZE_COMMAND_LIST, page), 2, 0);
    grid->addWidget(m_pKeyCommands, 3, 0, 5, 1);
    grid->addWidget(label(IDS_CUSTOMIZE_CURRENT_KEYS, page), 0, 1);
    grid->addWidget(m_pCurrentKeys, 1, 1, 3, 1);
    grid->addWidget(label(IDS_CUSTOMIZE_NEW_KEY, page), 4, 1);
    grid->addWidget(m_pNewKey, 5, 1);
    grid->addWidget(m_pKeyOwner, 6, 1);
    grid->addWidget(assign, 1, 2);
    grid->addWidget(remove, 2, 2);
    grid->addWidget(reset, 3, 2, Qt::AlignTop);
    grid->addWidget(label(IDS_CUSTOMIZE_DESCRIPTION, page), 8, 0);
    grid->addWidget(m_pKeyDescription, 9, 0, 1, 3);
    // Rows 3 and 7 take up the spare height, and the command list spans both, so it grows with the
    // dialog.
    grid->setRowStretch(3, 1);
    grid->setRowStretch(7, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 3);
    showKeyCommands(0);
    return page;
}

void CCustomizeSheet::showKeyCommands(int index)
{
    m_pKeyCommands->clear();
    if (index < 0 || index >= int(m_keyCategories.size()))
        return;
    // The items carry the command's id rather than their row, so a key can be assigned without
    // going back to the category.
    for (const Item &item : m_keyCategories[size_t(index)].items)
        addItem(m_pKeyCommands, item.text, item.control.id);
    m_pKeyCommands->setCurrentRow(0);
}

// Returns 0 when nothing is selected; the callers treat 0 as no command.
unsigned CCustomizeSheet::selectedKeyCommand() const
{
    const QListWidgetItem *item = m_pKeyCommands->currentItem();
    return item ? item->data(Qt::UserRole).toUInt() : 0;
}

void CCustomizeSheet::showKeys()
{
    m_pCurrentKeys->clear();
    const unsigned id = selectedKeyCommand();
    // The user sees the key as the platform writes it, while the item keeps the portable form. On
    // macOS a key may be shown with symbols but is stored as Ctrl+S, which removeKey() can read
    // back anywhere.
    if (id)
        for (const QKeySequence &key : m_pBars->Shortcuts(id))
            addItem(m_pCurrentKeys, key.toString(QKeySequence::NativeText), key.toString(QKeySequence::PortableText));
    // Selects the first key, so that the delete button has something to act on at once.
    m_pCurrentKeys->setCurrentRow(0);
    m_pKeyDescription->setText(id ? m_pFrame->CommandAction(id)->statusTip() : QString());
}

// Runs on every change of the key field. An owner of 0 means that the key is free and leaves the
// text empty.
void CCustomizeSheet::showKeyOwner()
{
    // Before the user assigns a key, they see what has it now.
    const unsigned owner = m_pBars->CommandForKey(m_pNewKey->keySequence());
    m_pKeyOwner->setText(owner ? LoadResString(IDS_CUSTOMIZE_KEY_OWNER).arg(commandText(owner)) : QString());
}

void CCustomizeSheet::assignKey()
{
    const unsigned id = selectedKeyCommand();
    const QKeySequence key = m_pNewKey->keySequence();
    // Without a command or a key there is nothing to assign, and the field keeps what was typed.
    if (!id || key.isEmpty())
        return;
    m_pBars->AssignShortcut(id, key);
    // Emptying the field also clears the owner text, through the field's change signal.
    m_pNewKey->clear();
    showKeys();
}

void CCustomizeSheet::removeKey()
{
    const unsigned id = selectedKeyCommand();
    const QListWidgetItem *item = m_pCurrentKeys->currentItem();
    if (!id || !item)
        return;
    // Has to be read in the same portable form in which showKeys() stored it, or the sequence
    // would not match.
    m_pBars->RemoveShortcut(id, QKeySequence(item->data(Qt::UserRole).toString(), QKeySequence::PortableText));
    showKeys();
}

// --- Options -----------------------------------------------------------------

QWidget *CCustomizeSheet::createOptionsPage()
{
    auto *page = new QWidget;
    auto *group = new QGroupBox(LoadResString(IDS_CUSTOMIZE_OTHER), page);
    m_pLargeIcons = new QCheckBox(LoadResString(IDS_CUSTOMIZE_LARGE_ICONS), group);
    m_pLargeIcons->setObjectName(QStringLiteral("LargeIcons"));
    m_pScreenTips = new QCheckBox(LoadResString(IDS_CUSTOMIZE_SCREEN_TIPS), group);
    m_pScreenTips->setObjectName(QStringLiteral("ScreenTips"));
    m_pKeysInTips = new QCheckBox(LoadResString(IDS_CUSTOMIZE_KEYS_IN_TIPS), group);
    m_pKeysInTips->setObjectName(QStringLiteral("ShortcutsInTips"));
    const CCommandBars::Options &options = m_pBars->GetOptions();
    // The boxes are set before their signals are connected. Otherwise the first one would call
    // optionsChanged(), which would write the boxes not yet set back over the stored options.
    m_pLargeIcons->setChecked(options.largeIcons);
    m_pScreenTips->setChecked(options.screenTips);
    m_pKeysInTips->setChecked(options.shortcutsInTips);
    m_pKeysInTips->setEnabled(options.screenTips);
    for (QCheckBox *box : {m_pLargeIcons, m_pScreenTips, m_pKeysInTips})
        connect(box, &QCheckBox::toggled, this, &CCustomizeSheet::optionsChanged);

    auto *inner = new QVBoxLayout(group);
    inner->addWidget(m_pLargeIcons);
    inner->addWidget(m_pScreenTips);
    auto *indented = new QHBoxLayout;
    // The indent shows that this option depends on the one above it.
    indented->addSpacing(20);
    indented->addWidget(m_pKeysInTips);
    inner->addLayout(indented);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

// Reads all three boxes and hands them over as one set, whichever of them was clicked.
void CCustomizeSheet::optionsChanged()
{
    CCommandBars::Options options;
    options.largeIcons = m_pLargeIcons->isChecked();
    options.screenTips = m_pScreenTips->isChecked();
    // A disabled box keeps its check mark, so the user's choice is still there when tips are
    // turned on again.
    options.shortcutsInTips = m_pKeysInTips->isChecked();
    // Keys in tips only mean something while there are tips.
    m_pKeysInTips->setEnabled(options.screenTips);
    m_pBars->SetOptions(options);
}
