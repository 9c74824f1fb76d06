// The customise dialog: its categories, new shortcut keys and toolbar
// buttons, and that both work at once and at the next start.
#include "AppHarness.h"
#include "CommandBars.h"
#include "CustomizeSheet.h"
#include "FrameHelpers.h"
#include "TestFiles.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>
#include <gtest/gtest.h>


using FrameCustomize = FreshFrameSettings;
namespace {

// Runs the customise command; work is done inside the modal dialog, which
// is then closed the way the user closes it.
bool Customize(CMainFrame *frame, const std::function<void(CCustomizeSheet &)> &work)
{
    bool shown = false;
    QTimer::singleShot(0, frame, [&] {
        auto *sheet = dynamic_cast<CCustomizeSheet *>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        shown = true;
        work(*sheet);
        sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
    });
    frame->SendCommand(ID_TOOLS_CUSTOMIZE);
    return shown;
}

template <class T>
T *Child(CCustomizeSheet &sheet, const char *name)
{
    T *child = sheet.findChild<T *>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

int RowOf(QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return i;
    return -1;
}

// Gives command `text` of keyboard category `category` the key.
void AssignKey(CCustomizeSheet &sheet, int category, const QString &text, const QKeySequence &key)
{
    Child<QComboBox>(sheet, "KeyCategories")->setCurrentIndex(category);
    QListWidget *commands = Child<QListWidget>(sheet, "KeyCommands");
    commands->setCurrentRow(RowOf(commands, text));
    Child<QKeySequenceEdit>(sheet, "NewKey")->setKeySequence(key);
    Child<QPushButton>(sheet, "AssignKey")->click();
}

void PressKeys(CMainFrame *frame, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, key, modifiers);
}

} // namespace

TEST_F(FrameCustomize, CommandCategoriesComeFromTheMenuAndTheFixedStrings)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    QStringList names;
    std::vector<CCustomizeSheet::Category> categories;
    ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
        QListWidget *list = Child<QListWidget>(sheet, "Categories");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        categories = sheet.CommandCategories();
        QComboBox *keys = Child<QComboBox>(sheet, "KeyCategories");
        EXPECT_EQ(keys->count(), 4);
        EXPECT_EQ(keys->itemText(3), QStringLiteral("帮助"));
    }));
    EXPECT_EQ(names, (QStringList{QStringLiteral("文件"), QStringLiteral("编辑"), QStringLiteral("查看"),
                                  QStringLiteral("帮助"), QStringLiteral("所有子菜单快捷按钮"),
                                  QStringLiteral("主菜单快捷按钮"), QStringLiteral("新的菜单")}));
    ASSERT_EQ(categories.size(), 7u);
    // The sub-popups' commands belong to their popup's category.
    std::vector<unsigned> view;
    for (const auto &item : categories[2].items)
        view.push_back(item.button.id);
    EXPECT_EQ(view.front(), ID_VIEW_TOOLBAR);
    EXPECT_NE(std::find(view.begin(), view.end(), ID_TOOLS_CUSTOMIZE), view.end());
    EXPECT_EQ(categories[2].items.front().text, QStringLiteral("Toolbar"));  // no mnemonic mark
    // All commands: each once.
    std::set<unsigned> all;
    for (const auto &item : categories[4].items)
        EXPECT_TRUE(all.insert(item.button.id).second) << item.button.id;
    EXPECT_TRUE(all.count(ID_FILE_OPEN) && all.count(ID_APP_ABOUT) && all.count(ID_BOOKMARK_PREV));
    ASSERT_EQ(categories[5].items.size(), 4u);
    EXPECT_EQ(categories[5].items[1].text, QStringLiteral("编辑"));
    EXPECT_EQ(categories[5].items[1].button.kind, CCommandBars::Button::MenuPopup);
    ASSERT_EQ(categories[6].items.size(), 1u);
    EXPECT_EQ(categories[6].items[0].text, QStringLiteral("新的菜单"));
    EXPECT_EQ(categories[6].items[0].button.kind, CCommandBars::Button::NewPopup);
}

TEST_F(FrameCustomize, ChangedShortcutWorksAndComesBackAtTheNextStart)
{
    const QStringList file{FixturePath(QStringLiteral("Settings.xml.plist"))};
    const QKeySequence selectAllKey(QStringLiteral("Ctrl+Shift+A"));
    const QKeySequence openKey(QStringLiteral("Ctrl+O"));
    {
        CTestPrompt prompt;
        CAppHarness run(file);
        ASSERT_TRUE(run.started);
        QString owner;
        ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
            AssignKey(sheet, 1, QStringLiteral("全选"), selectAllKey);
            // Taking a key another command has: the user is told whose it is.
            Child<QKeySequenceEdit>(sheet, "NewKey")->setKeySequence(openKey);
            owner = Child<QLabel>(sheet, "KeyOwner")->text();
            Child<QPushButton>(sheet, "AssignKey")->click();
            QListWidget *keys = Child<QListWidget>(sheet, "CurrentKeys");
            EXPECT_EQ(keys->count(), 3);  // Ctrl+A, Ctrl+Shift+A, Ctrl+O
        }));
        EXPECT_EQ(owner, QStringLiteral("当前分配给: 打开..."));
        QAction *selectAll = run.Frame()->CommandAction(ID_EDIT_SELECT_ALL);
        EXPECT_TRUE(selectAll->shortcuts().contains(selectAllKey));
        EXPECT_TRUE(run.Frame()->CommandAction(ID_FILE_OPEN)->shortcuts().isEmpty());
        EXPECT_EQ(run.Frame()->CommandAction(ID_FILE_OPEN)->text(), QStringLiteral("打开..."));

        CAppHarness::ProcessEvents();
        QSignalSpy triggered(selectAll, &QAction::triggered);
        PressKeys(run.Frame(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(triggered.count(), 1);
        ASSERT_TRUE(run.Frame()->close());
    }
    CTestPrompt prompt;
    CAppHarness run(file);
    ASSERT_TRUE(run.started);
    QAction *selectAll = run.Frame()->CommandAction(ID_EDIT_SELECT_ALL);
    EXPECT_EQ(selectAll->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+A")), selectAllKey, openKey}));
    EXPECT_TRUE(run.Frame()->CommandAction(ID_FILE_OPEN)->shortcuts().isEmpty());
    // Keys nobody changed are the accelerator table's.
    EXPECT_EQ(run.Frame()->CommandAction(ID_EDIT_COPY)->shortcuts().size(), 2);

    CAppHarness::ProcessEvents();
    QSignalSpy triggered(selectAll, &QAction::triggered);
    PressKeys(run.Frame(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_TRUE(prompt.dialogTitles.isEmpty());  // Ctrl+O no longer opens

    // Reset gives every command its table keys back.
    ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
        Child<QPushButton>(sheet, "ResetKeys")->click();
    }));
    EXPECT_EQ(run.Frame()->CommandAction(ID_FILE_OPEN)->shortcuts(), QList<QKeySequence>{openKey});
    EXPECT_EQ(selectAll->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+A"))});
}

TEST_F(FrameCustomize, ToolbarButtonsAddedAndRemovedAreKept)
{
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
            QListWidget *categories = Child<QListWidget>(sheet, "Categories");
            QListWidget *commands = Child<QListWidget>(sheet, "Commands");
            QListWidget *buttons = Child<QListWidget>(sheet, "ToolBarButtons");
            categories->setCurrentRow(1);  // 编辑
            commands->setCurrentRow(RowOf(commands, QStringLiteral("全选")));
            Child<QPushButton>(sheet, "AddButton")->click();
            categories->setCurrentRow(6);  // 新的菜单
            Child<QPushButton>(sheet, "AddButton")->click();
            categories->setCurrentRow(5);  // 主菜单快捷按钮
            commands->setCurrentRow(RowOf(commands, QStringLiteral("帮助")));
            Child<QPushButton>(sheet, "AddButton")->click();
            buttons->setCurrentRow(2);     // the first separator
            Child<QPushButton>(sheet, "RemoveButton")->click();
            EXPECT_EQ(buttons->count(), 12);
        }));
        ASSERT_TRUE(run.Frame()->close());
    }
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    const QList<QAction *> actions = ToolBarOf(run.Frame())->actions();
    ASSERT_EQ(actions.size(), 12);
    const std::vector<unsigned> ids = ToolBarIds(run.Frame());
    EXPECT_EQ(std::vector<unsigned>(ids.begin(), ids.begin() + 3), (std::vector<unsigned>{ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_CUT}));
    EXPECT_EQ(ids[9], ID_EDIT_SELECT_ALL);
    EXPECT_EQ(actions[10]->text(), QStringLiteral("新的菜单"));
    ASSERT_NE(actions[10]->menu(), nullptr);
    EXPECT_TRUE(actions[10]->menu()->actions().isEmpty());
    EXPECT_EQ(actions[11]->text(), QStringLiteral("帮助"));
    ASSERT_NE(actions[11]->menu(), nullptr);
    EXPECT_EQ(actions[11]->menu()->actions().value(0), run.Frame()->CommandAction(ID_APP_ABOUT));

    // Reset brings the resource's buttons back.
    ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
        Child<QPushButton>(sheet, "ResetButtons")->click();
    }));
    EXPECT_EQ(ToolBarIds(run.Frame()), (std::vector<unsigned>{ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY,
                                                              ID_EDIT_PASTE, 0, ID_FILE_PRINT, 0, ID_APP_ABOUT}));
}
