#include "CustomizeSheet.h"

#include "FrameWnd.h"
#include "ResourceManager.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <set>

namespace {

constexpr unsigned IDS_NEW_MENU = 9162;
constexpr unsigned IDS_ALL_COMMANDS = 9169;
constexpr unsigned IDS_BUILTIN_MENUS = 9174;

// A menu caption as a list shows it: no mnemonic marks, no key text.
QString plainCaption(const QString &caption)
{
    QString text = caption.section(QLatin1Char('\t'), 0, 0);
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

void collectCommands(const CMenuEntry &popup, std::vector<CCustomizeSheet::Item> &items)
{
    for (const CMenuEntry &entry : popup.items) {
        if (entry.popup)
            collectCommands(entry, items);
        else if (!entry.separator)
            items.push_back({{CCommandBars::Button::Command, entry.id}, plainCaption(entry.caption)});
    }
}

QListWidgetItem *addItem(QListWidget *list, const QString &text, const QVariant &data)
{
    auto *item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, data);
    return item;
}

} // namespace

CCustomizeSheet::CCustomizeSheet(CFrameWnd *frame, CCommandBars *bars, unsigned toolBarId)
    : QDialog(frame), m_pFrame(frame), m_pBars(bars), m_nToolBarId(toolBarId)
{
    setObjectName(QStringLiteral("CustomizeSheet"));
    setWindowTitle(QStringLiteral("自定义"));
    if (const CMenuEntry *menu = bars->GetMenuResource()) {
        Category all{LoadResString(IDS_ALL_COMMANDS), {}};
        Category menus{LoadResString(IDS_BUILTIN_MENUS), {}};
        std::set<unsigned> seen;
        unsigned position = 0;
        for (const CMenuEntry &entry : menu->items) {
            if (!entry.popup)
                continue;
            Category category{plainCaption(entry.caption), {}};
            collectCommands(entry, category.items);
            for (const Item &item : category.items)
                if (seen.insert(item.button.id).second)
                    all.items.push_back(item);
            menus.items.push_back({{CCommandBars::Button::MenuPopup, position++}, category.name});
            m_keyCategories.push_back(category);
            m_commandCategories.push_back(std::move(category));
        }
        m_commandCategories.push_back(std::move(all));
        m_commandCategories.push_back(std::move(menus));
        m_commandCategories.push_back(
            {LoadResString(IDS_NEW_MENU), {{{CCommandBars::Button::NewPopup, 0}, LoadResString(IDS_NEW_MENU)}}});
    }

    m_pTabs = new QTabWidget(this);
    m_pTabs->addTab(createCommandsPage(), QStringLiteral("命令"));
    m_pTabs->addTab(createKeyboardPage(), QStringLiteral("键盘"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(buttons);
}

QWidget *CCustomizeSheet::createCommandsPage()
{
    auto *page = new QWidget;
    m_pCategories = new QListWidget(page);
    m_pCategories->setObjectName(QStringLiteral("Categories"));
    m_pCommands = new QListWidget(page);
    m_pCommands->setObjectName(QStringLiteral("Commands"));
    m_pToolBarButtons = new QListWidget(page);
    m_pToolBarButtons->setObjectName(QStringLiteral("ToolBarButtons"));
    auto *add = new QPushButton(QStringLiteral("添加到工具栏"), page);
    add->setObjectName(QStringLiteral("AddButton"));
    auto *remove = new QPushButton(QStringLiteral("从工具栏删除"), page);
    remove->setObjectName(QStringLiteral("RemoveButton"));
    auto *reset = new QPushButton(QStringLiteral("重置工具栏"), page);
    reset->setObjectName(QStringLiteral("ResetButtons"));

    for (const Category &category : m_commandCategories)
        m_pCategories->addItem(category.name);
    connect(m_pCategories, &QListWidget::currentRowChanged, this, &CCustomizeSheet::showCategory);
    connect(add, &QPushButton::clicked, this, &CCustomizeSheet::addToToolBar);
    connect(remove, &QPushButton::clicked, this, &CCustomizeSheet::removeFromToolBar);
    connect(reset, &QPushButton::clicked, this, [this] {
        m_pBars->ResetButtons(m_nToolBarId);
        showToolBar();
    });

    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("类别:"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("命令:"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("工具栏按钮:"), page), 0, 2);
    grid->addWidget(m_pCategories, 1, 0);
    grid->addWidget(m_pCommands, 1, 1);
    grid->addWidget(m_pToolBarButtons, 1, 2);
    auto *row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch();
    row->addWidget(reset);
    grid->addLayout(row, 2, 0, 1, 3);
    m_pCategories->setCurrentRow(0);
    showToolBar();
    return page;
}

void CCustomizeSheet::showCategory(int index)
{
    m_pCommands->clear();
    if (index < 0 || index >= int(m_commandCategories.size()))
        return;
    const Category &category = m_commandCategories[size_t(index)];
    for (size_t i = 0; i < category.items.size(); ++i)
        addItem(m_pCommands, category.items[i].text, int(i));
    m_pCommands->setCurrentRow(0);
}

QString CCustomizeSheet::commandText(unsigned id) const
{
    for (const Category &category : m_keyCategories)
        for (const Item &item : category.items)
            if (item.button.id == id)
                return item.text;
    // A command outside the menu: its tooltip names it.
    return m_pFrame->CommandAction(id)->toolTip();
}

void CCustomizeSheet::showToolBar()
{
    const int row = m_pToolBarButtons->currentRow();
    m_pToolBarButtons->clear();
    for (const CCommandBars::Button &button : m_pBars->Buttons(m_nToolBarId)) {
        switch (button.kind) {
        case CCommandBars::Button::Separator:
            m_pToolBarButtons->addItem(QStringLiteral("——"));
            break;
        case CCommandBars::Button::Command:
            m_pToolBarButtons->addItem(commandText(button.id));
            break;
        default:
            m_pToolBarButtons->addItem(m_pBars->PopupCaption(button));
            break;
        }
    }
    m_pToolBarButtons->setCurrentRow(std::min(row, m_pToolBarButtons->count() - 1));
}

void CCustomizeSheet::addToToolBar()
{
    const int category = m_pCategories->currentRow();
    const int item = m_pCommands->currentRow();
    if (category < 0 || item < 0)
        return;
    std::vector<CCommandBars::Button> buttons = m_pBars->Buttons(m_nToolBarId);
    buttons.push_back(m_commandCategories[size_t(category)].items[size_t(item)].button);
    m_pBars->SetButtons(m_nToolBarId, buttons);
    showToolBar();
    m_pToolBarButtons->setCurrentRow(m_pToolBarButtons->count() - 1);
}

void CCustomizeSheet::removeFromToolBar()
{
    const int row = m_pToolBarButtons->currentRow();
    std::vector<CCommandBars::Button> buttons = m_pBars->Buttons(m_nToolBarId);
    if (row < 0 || row >= int(buttons.size()))
        return;
    buttons.erase(buttons.begin() + row);
    m_pBars->SetButtons(m_nToolBarId, buttons);
    showToolBar();
}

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
    m_pKeyOwner = new QLabel(page);
    m_pKeyOwner->setObjectName(QStringLiteral("KeyOwner"));
    auto *assign = new QPushButton(QStringLiteral("指定"), page);
    assign->setObjectName(QStringLiteral("AssignKey"));
    auto *remove = new QPushButton(QStringLiteral("删除"), page);
    remove->setObjectName(QStringLiteral("RemoveKey"));
    auto *reset = new QPushButton(QStringLiteral("全部重置"), page);
    reset->setObjectName(QStringLiteral("ResetKeys"));

    for (const Category &category : m_keyCategories)
        m_pKeyCategories->addItem(category.name);
    connect(m_pKeyCategories, &QComboBox::currentIndexChanged, this, &CCustomizeSheet::showKeyCommands);
    connect(m_pKeyCommands, &QListWidget::currentRowChanged, this, &CCustomizeSheet::showKeys);
    connect(m_pNewKey, &QKeySequenceEdit::keySequenceChanged, this, &CCustomizeSheet::showKeyOwner);
    connect(assign, &QPushButton::clicked, this, &CCustomizeSheet::assignKey);
    connect(remove, &QPushButton::clicked, this, &CCustomizeSheet::removeKey);
    connect(reset, &QPushButton::clicked, this, [this] {
        m_pBars->ResetShortcuts();
        showKeys();
    });

    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("类别:"), page), 0, 0);
    grid->addWidget(m_pKeyCategories, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("命令:"), page), 2, 0);
    grid->addWidget(m_pKeyCommands, 3, 0, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前快捷键:"), page), 0, 1);
    grid->addWidget(m_pCurrentKeys, 1, 1, 2, 1);
    grid->addWidget(remove, 1, 2);
    grid->addWidget(reset, 2, 2, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("按新快捷键:"), page), 3, 1);
    grid->addWidget(m_pNewKey, 4, 1);
    grid->addWidget(assign, 4, 2);
    grid->addWidget(m_pKeyOwner, 5, 1, 1, 2);
    showKeyCommands(0);
    return page;
}

void CCustomizeSheet::showKeyCommands(int index)
{
    m_pKeyCommands->clear();
    if (index < 0 || index >= int(m_keyCategories.size()))
        return;
    for (const Item &item : m_keyCategories[size_t(index)].items)
        addItem(m_pKeyCommands, item.text, item.button.id);
    m_pKeyCommands->setCurrentRow(0);
}

unsigned CCustomizeSheet::selectedKeyCommand() const
{
    const QListWidgetItem *item = m_pKeyCommands->currentItem();
    return item ? item->data(Qt::UserRole).toUInt() : 0;
}

void CCustomizeSheet::showKeys()
{
    m_pCurrentKeys->clear();
    if (const unsigned id = selectedKeyCommand())
        for (const QKeySequence &key : m_pBars->Shortcuts(id))
            addItem(m_pCurrentKeys, key.toString(QKeySequence::NativeText), key.toString(QKeySequence::PortableText));
    m_pCurrentKeys->setCurrentRow(0);
}

void CCustomizeSheet::showKeyOwner()
{
    // Before the user assigns a key, they see what has it now.
    const unsigned owner = m_pBars->CommandForKey(m_pNewKey->keySequence());
    m_pKeyOwner->setText(owner ? QStringLiteral("当前分配给: %1").arg(commandText(owner)) : QString());
}

void CCustomizeSheet::assignKey()
{
    const unsigned id = selectedKeyCommand();
    const QKeySequence key = m_pNewKey->keySequence();
    if (!id || key.isEmpty())
        return;
    m_pBars->AssignShortcut(id, key);
    m_pNewKey->clear();
    showKeys();
}

void CCustomizeSheet::removeKey()
{
    const unsigned id = selectedKeyCommand();
    const QListWidgetItem *item = m_pCurrentKeys->currentItem();
    if (!id || !item)
        return;
    m_pBars->RemoveShortcut(id, QKeySequence(item->data(Qt::UserRole).toString(), QKeySequence::PortableText));
    showKeys();
}
