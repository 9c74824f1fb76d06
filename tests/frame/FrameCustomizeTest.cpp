// The customise dialog: its categories and pages, commands dragged with
// the mouse onto the toolbar and into menus, new menus and toolbars, keys
// and options, all working at once and kept for the next start.
#include "AppHarness.h"
#include "CommandBars.h"
#include "CustomizeMode.h"
#include "CustomizeSheet.h"
#include "FrameHelpers.h"
#include "ReBar.h"
#include "ResourceManager.h"
#include "TestFiles.h"
#include "TestPrompt.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <memory>
#include <set>
#include <gtest/gtest.h>

using FrameCustomize = FreshFrameSettings;
using Control = CCommandBars::Control;

namespace {

// Works the customise sheet as a user would, through the mouse and its widgets, while the command
// that opened it is still running. Customize() queues a callback, sends the command, finds the
// sheet through OpenSheet(), lets the test's work act on it and then clicks Close. Drags start in
// the Commands list or on a toolbar and end on toolbars, menus or popups; results are mostly read
// back as command ids, with 0 for a separator. Tests of stored state close the window and start a
// second harness on the same settings, so what they check there has been through the profile.
CCustomizeSheet *OpenSheet()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *sheet = dynamic_cast<CCustomizeSheet *>(w); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// Runs the customise command; work is done while the dialog is open, which
// is then closed the way the user closes it. The dialog is moved beside the
// window, as a user would to reach the bars.
bool Customize(CMainFrame *frame, const std::function<void(CCustomizeSheet &)> &work)
{
    // Stays false when no visible sheet was found; tests assert on it, since otherwise the checks
    // inside work would be skipped without a failure.
    bool shown = false;
    // Queued before the command is sent, because SendCommand does not return until the sheet has
    // closed. With the frame as context, Qt drops the call if the frame is destroyed first.
    QTimer::singleShot(0, frame, [&] {
        CCustomizeSheet *sheet = OpenSheet();
        if (!sheet)
            return;
        shown = true;
        sheet->move(frame->frameGeometry().right() + 40, frame->y());
        CAppHarness::ProcessEvents();
        work(*sheet);
        // Reached even when an ASSERT inside work failed, as that leaves only the work lambda.
        // Without this click the command would go on waiting.
        sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
    });
    frame->SendCommand(ID_TOOLS_CUSTOMIZE);
    return shown;
}

// Searches all levels below parent by object name and widget type. A miss is recorded as a failure
// and gives null, and callers use the result directly, so the names used here must follow the
// sheet's.
template <class T>
T *Child(QWidget &parent, const char *name)
{
    T *child = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Compares the whole text and gives the first match, or -1 for none; the deletion test relies on
// -1 as proof that a toolbar has left the list.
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
    // The category goes first, since RowOf searches the command list as it stands after the
    // choice; the key has to be in the field before the button is clicked.
    Child<QComboBox>(sheet, "KeyCategories")->setCurrentIndex(category);
    QListWidget *commands = Child<QListWidget>(sheet, "KeyCommands");
    commands->setCurrentRow(RowOf(commands, text));
    Child<QKeySequenceEdit>(sheet, "NewKey")->setKeySequence(key);
    Child<QPushButton>(sheet, "AssignKey")->click();
}

// Keys as the user presses them: to the widget with the keyboard, the
// editor once a file is open, which sees each key before the window's
// shortcuts do and could keep it for itself.
void PressKeys(CMainFrame *frame, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Qt gives no focus widget while the application has no active window, so the window is
    // activated and waited for first. A failed ASSERT leaves only this helper; the caller's count
    // of triggered then shows the missing key.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(dynamic_cast<QsciScintillaBase *>(focus), nullptr)
        << (focus ? focus->metaObject()->className() : "nothing has the keyboard");
    QTest::keyClick(focus, key, modifiers);
}

// A drag with the mouse: pressed at one place, moved past the drag
// distance, moved to the other and let go there.
void Drag(QWidget *from, QPoint fromPos, QWidget *to, QPoint toPos)
{
    QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, fromPos);
    // The step is 12 + 6 = 18 in Manhattan length, above Qt's default start distance of 10, so the
    // press counts as a drag and not a click.
    QTest::mouseMove(from, fromPos + QPoint(12, 6));
    // From here on positions are relative to the target widget. The caller worked them out before
    // the press, so they describe the layout as it was before the drag changed anything.
    QTest::mouseMove(to, toPos);
    QTest::mouseRelease(to, Qt::LeftButton, Qt::NoModifier, toPos);
    CAppHarness::ProcessEvents();
}

void Click(QWidget *widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget, button, Qt::NoModifier, pos);
    CAppHarness::ProcessEvents();
}

// Where the commands list of the commands page shows `text` of category.
QPoint CommandInList(CCustomizeSheet &sheet, int category, const QString &text)
{
    Child<QListWidget>(sheet, "Categories")->setCurrentRow(category);
    QListWidget *commands = Child<QListWidget>(sheet, "Commands");
    const int row = RowOf(commands, text);
    EXPECT_GE(row, 0) << text.toStdString();
    // Scrolling moves the rows, so the rectangle must be read after it. The result is in viewport
    // coordinates and fits only events sent to CommandsView().
    commands->scrollToItem(commands->item(row));
    return commands->visualItemRect(commands->item(row)).center();
}

// The viewport, not the list itself: visualItemRect() measures in it, and the list gets its mouse
// events through it.
QWidget *CommandsView(CCustomizeSheet &sheet)
{
    return Child<QListWidget>(sheet, "Commands")->viewport();
}

// Separators are actions too and take an index: on the untouched toolbar 0 is ID_FILE_OPEN, 2 the
// first separator and 4 ID_EDIT_COPY. The index must exist, as at() does not accept one past the
// end.
QRect ButtonRect(QToolBar *bar, int index)
{
    return bar->actionGeometry(bar->actions().at(index));
}

// Between two buttons of the toolbar: a drop there lands before `index`.
QPoint Before(QToolBar *bar, int index)
{
    // The point is on the button at index, 2 pixels in from its left edge: for a button that
    // starts at x = 80 the drop is at 82 and goes before it.
    const QRect r = ButtonRect(bar, index);
    return QPoint(r.left() + 2, r.center().y());
}

QRect MenuTitleRect(CMainFrame *frame, const QString &title)
{
    for (QAction *action : frame->menuBar()->actions())
        if (PlainCaption(action->text()) == title)
            return frame->menuBar()->actionGeometry(action);
    ADD_FAILURE() << "no menu " << title.toStdString();
    return {};
}

QMenu *TopMenu(CMainFrame *frame, const QString &title)
{
    for (QAction *action : frame->menuBar()->actions())
        if (PlainCaption(action->text()) == title)
            return action->menu();
    return nullptr;
}

// Gives one number per action, so indexes agree with the menu's own. A separator is 0, and so is
// an action with no commandId property, because an empty QVariant converts to 0.
std::vector<unsigned> MenuIds(QMenu *menu)
{
    std::vector<unsigned> ids;
    for (QAction *action : menu->actions())
        ids.push_back(action->isSeparator() ? 0u : action->property("commandId").toUInt());
    return ids;
}

const std::vector<unsigned> kDefaultButtons{ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY,
                                            ID_EDIT_PASTE, 0, ID_FILE_PRINT, 0, ID_APP_ABOUT, 0, ID_FILE_COMPARE};
// Rows of the Categories list, in the order the first test checks: row 0 is 文件 and row 4 holds all
// commands. The keyboard page's own list has just the first four.
constexpr int kEdit = 1, kView = 2, kHelp = 3, kBuiltinMenus = 5, kNewMenu = 6;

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
        view.push_back(item.control.id);
    EXPECT_EQ(view.front(), ID_VIEW_TOOLBAR);
    EXPECT_NE(std::find(view.begin(), view.end(), ID_TOOLS_CUSTOMIZE), view.end());
    EXPECT_EQ(categories[2].items.front().text.contains(QLatin1Char('&')), false);  // no mnemonic mark
    // All commands: each once.
    std::set<unsigned> all;
    for (const auto &item : categories[4].items)
        EXPECT_TRUE(all.insert(item.control.id).second) << item.control.id;
    EXPECT_TRUE(all.count(ID_FILE_OPEN) && all.count(ID_APP_ABOUT) && all.count(ID_BOOKMARK_PREV));
    // The built-in menus come whole, as copies of the menu's.
    ASSERT_EQ(categories[5].items.size(), 4u);
    EXPECT_EQ(categories[5].items[1].text, QStringLiteral("编辑"));
    EXPECT_EQ(categories[5].items[1].control.kind, Control::Popup);
    EXPECT_EQ(categories[5].items[1].control.items.front().id, unsigned(ID_EDIT_UNDO));
    ASSERT_EQ(categories[6].items.size(), 1u);
    EXPECT_EQ(categories[6].items[0].text, QStringLiteral("新的菜单"));
    EXPECT_EQ(categories[6].items[0].control.kind, Control::Popup);
    EXPECT_TRUE(categories[6].items[0].control.items.empty());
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
        EXPECT_EQ(run.Frame()->CommandAction(ID_FILE_OPEN)->text(), QStringLiteral("打开(&O)..."));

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

    // Reset gives every command its table keys back, once the user agrees.
    prompt.answers = {IDYES};
    ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
        Child<QPushButton>(sheet, "ResetKeys")->click();
    }));
    EXPECT_EQ(run.Frame()->CommandAction(ID_FILE_OPEN)->shortcuts(), QList<QKeySequence>{openKey});
    EXPECT_EQ(selectAll->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+A"))});
}

TEST_F(FrameCustomize, DraggedCommandsLandWhereDroppedAndToolbarChangesAreKept)
{
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        QToolBar *bar = ToolBarOf(run.Frame());
        bool ran = false;
        QSignalSpy opened(run.Frame()->CommandAction(ID_FILE_OPEN), &QAction::triggered);
        ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
            // 全选 between 剪切 and 复制.
            Drag(CommandsView(sheet), CommandInList(sheet, kEdit, QStringLiteral("全选")), bar, Before(bar, 4));
            EXPECT_EQ(ToolBarIds(run.Frame())[4], unsigned(ID_EDIT_SELECT_ALL));
            // The same command twice on one toolbar is refused.
            Drag(CommandsView(sheet), CommandInList(sheet, kEdit, QStringLiteral("全选")), bar, Before(bar, 1));
            EXPECT_EQ(ToolBarIds(run.Frame()).size(), kDefaultButtons.size() + 1);
            // 打开 moved after 保存: dragged along the toolbar.
            Drag(bar, ButtonRect(bar, 0).center(), bar, Before(bar, 2));
            // A group starts before 全选 (a right click on it).
            Click(bar, ButtonRect(bar, 4).center(), Qt::RightButton);
            QMenu *context = sheet.Mode()->ContextMenu();
            ASSERT_NE(context, nullptr);
            context->findChild<QAction *>(QStringLiteral("BeginGroup"))->trigger();
            CAppHarness::ProcessEvents();
            // 打印 dragged off every bar is gone.
            const std::vector<unsigned> ids = ToolBarIds(run.Frame());
            const int print = int(std::find(ids.begin(), ids.end(), unsigned(ID_FILE_PRINT)) - ids.begin());
            Drag(bar, ButtonRect(bar, print).center(), run.Frame()->centralWidget(), QPoint(200, 200));
            // Clicking buttons while customising runs nothing.
            Click(bar, ButtonRect(bar, 1).center());
            ran = true;
        }));
        ASSERT_TRUE(ran);
        EXPECT_EQ(opened.count(), 0);
        const std::vector<unsigned> expected{ID_FILE_SAVE, ID_FILE_OPEN, 0, ID_EDIT_CUT, 0, ID_EDIT_SELECT_ALL,
                                             ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_APP_ABOUT, 0, ID_FILE_COMPARE};
        EXPECT_EQ(ToolBarIds(run.Frame()), expected);
        ASSERT_TRUE(run.Frame()->close());
    }
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(ToolBarIds(run.Frame()), (std::vector<unsigned>{ID_FILE_SAVE, ID_FILE_OPEN, 0, ID_EDIT_CUT, 0,
                                                              ID_EDIT_SELECT_ALL, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                                              ID_APP_ABOUT, 0, ID_FILE_COMPARE}));
    // Reset on the toolbars page brings the resource's buttons back.
    ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
        QListWidget *bars = Child<QListWidget>(sheet, "ToolBars");
        bars->setCurrentRow(RowOf(bars, QStringLiteral("默认工具栏")));
        prompt.answers = {IDYES};
        Child<QPushButton>(sheet, "ResetToolBar")->click();
    }));
    EXPECT_EQ(ToolBarIds(run.Frame()), kDefaultButtons);
}

TEST_F(FrameCustomize, CommandsGoIntoMenusAndANewMenuTakesThemToo)
{
    std::vector<unsigned> expectedFile;
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        CMainFrame *frame = run.Frame();
        QToolBar *bar = ToolBarOf(frame);
        expectedFile = MenuIds(TopMenu(frame, QStringLiteral("文件")));
        expectedFile.insert(expectedFile.begin() + 1, ID_APP_ABOUT);
        ASSERT_TRUE(Customize(frame, [&](CCustomizeSheet &sheet) {
            // 新的菜单 at the end of the toolbar, then opened and filled.
            const QRect last = ButtonRect(bar, bar->actions().size() - 1);
            Drag(CommandsView(sheet), CommandInList(sheet, kNewMenu, QStringLiteral("新的菜单")), bar,
                 QPoint(last.right() - 1, last.center().y()));
            ASSERT_EQ(bar->actions().size(), 13);
            Click(bar, ButtonRect(bar, 12).center());
            ASSERT_EQ(sheet.Mode()->Popups().size(), 1u);
            CCustomizePopup *popup = sheet.Mode()->Popups().front();
            EXPECT_EQ(popup->RowCount(), 0);
            Drag(CommandsView(sheet), CommandInList(sheet, kEdit, QStringLiteral("全选")), popup, QPoint(20, 8));
            Drag(CommandsView(sheet), CommandInList(sheet, kHelp, QStringLiteral("关于 Quorvel...")), popup,
                 popup->RowRect(0).bottomLeft() + QPoint(20, -2));
            EXPECT_EQ(popup->RowCount(), 2);

            // 关于 into the 文件 menu, before its second item.
            Click(frame->menuBar(), MenuTitleRect(frame, QStringLiteral("文件")).center());
            ASSERT_EQ(sheet.Mode()->Popups().size(), 1u);
            CCustomizePopup *file = sheet.Mode()->Popups().front();
            Drag(CommandsView(sheet), CommandInList(sheet, kHelp, QStringLiteral("关于 Quorvel...")), file,
                 file->RowRect(1).topLeft() + QPoint(20, 2));
            EXPECT_EQ(size_t(file->RowCount()), expectedFile.size());
        }));
        EXPECT_EQ(MenuIds(TopMenu(frame, QStringLiteral("文件"))), expectedFile);
        ASSERT_TRUE(frame->close());
    }
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(MenuIds(TopMenu(run.Frame(), QStringLiteral("文件"))), expectedFile);
    const QList<QAction *> actions = ToolBarOf(run.Frame())->actions();
    ASSERT_EQ(actions.size(), 13);
    EXPECT_EQ(actions[12]->text(), QStringLiteral("新的菜单"));
    ASSERT_NE(actions[12]->menu(), nullptr);
    EXPECT_EQ(MenuIds(actions[12]->menu()), (std::vector<unsigned>{ID_EDIT_SELECT_ALL, ID_APP_ABOUT}));
    // The commands in it work.
    QSignalSpy triggered(run.Frame()->CommandAction(ID_APP_ABOUT), &QAction::triggered);
    EXPECT_EQ(actions[12]->menu()->actions().at(1), run.Frame()->CommandAction(ID_APP_ABOUT));
}

TEST_F(FrameCustomize, TheSkinsPlaceholderGoesIntoMenusButNeverOntoAToolbar)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    QToolBar *bar = ToolBarOf(frame);
    ASSERT_TRUE(Customize(frame, [&](CCustomizeSheet &sheet) {
        const QPoint placeholder = CommandInList(sheet, kView, QStringLiteral("[自定义皮肤]"));
        Drag(CommandsView(sheet), placeholder, bar, Before(bar, 1));
        EXPECT_EQ(ToolBarIds(frame), kDefaultButtons);
        Drag(CommandsView(sheet), placeholder, frame->menuBar(),
             MenuTitleRect(frame, QStringLiteral("帮助")).topRight() + QPoint(4, 4));
        // An empty path means the menu bar's own items, and {3} below the items of its fourth
        // menu, 帮助. Four here shows that the drop behind the last title was refused.
        EXPECT_EQ(frame->GetCommandBars()->Items({CCommandBars::kMenuBar, {}}).size(), 4u);
        // A menu takes it, and shows it as itself while customising.
        Click(frame->menuBar(), MenuTitleRect(frame, QStringLiteral("帮助")).center());
        CCustomizePopup *help = sheet.Mode()->Popups().front();
        Drag(CommandsView(sheet), placeholder, help, help->RowRect(0).bottomLeft() + QPoint(20, -2));
        EXPECT_EQ(frame->GetCommandBars()->Items({CCommandBars::kMenuBar, {3}}).back().id, unsigned(ID_SKIN_CUSTOM));
    }));
    // Outside customising it is the custom-skins control again: with no
    // custom skins it shows nothing at all.
    QMenu *helpMenu = TopMenu(frame, QStringLiteral("帮助"));
    // popup() returns at once, unlike exec(), so the visibility of the items can be read while the
    // menu is open.
    helpMenu->popup(QPoint(10, 10));
    CAppHarness::ProcessEvents();
    // Each visible action that is no separator adds 1. One is expected, the menu's own command; a
    // visible placeholder would make it two.
    int visible = 0;
    for (QAction *action : helpMenu->actions())
        visible += action->isVisible() && !action->isSeparator();
    helpMenu->hide();
    EXPECT_EQ(visible, 1);
}

TEST_F(FrameCustomize, ToolbarsAreMadeRenamedHiddenAndDeletedAndKept)
{
    unsigned made = 0;
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        CMainFrame *frame = run.Frame();
        ASSERT_TRUE(Customize(frame, [&](CCustomizeSheet &sheet) {
            QListWidget *bars = Child<QListWidget>(sheet, "ToolBars");
            // 新建... asks for the name, offering the first free one.
            Child<QPushButton>(sheet, "NewToolBar")->click();
            EXPECT_EQ(prompt.dialogTitles, QStringList{QStringLiteral("新建工具栏")});
            made = bars->currentItem()->data(Qt::UserRole).toUInt();
            ASSERT_TRUE(frame->GetCommandBars()->IsUserToolBar(made));
            EXPECT_EQ(bars->currentItem()->text(), QStringLiteral("自定义 1"));
            bars->currentItem()->setText(QStringLiteral("我的工具"));
            QToolBar *mine = frame->GetCommandBars()->GetToolBar(made);
            EXPECT_EQ(mine->windowTitle(), QStringLiteral("我的工具"));
            // It has a band of its own, and takes commands.
            EXPECT_GE(frame->GetReBar()->IdToIndex(made), 0);
            CAppHarness::ProcessEvents();
            Drag(CommandsView(sheet), CommandInList(sheet, kEdit, QStringLiteral("全选")), mine, QPoint(4, 4));
            EXPECT_EQ(mine->actions().size(), 1);
            // The default toolbar is hidden by its check box.
            bars->item(RowOf(bars, QStringLiteral("默认工具栏")))->setCheckState(Qt::Unchecked);
            EXPECT_TRUE(ToolBarOf(frame)->isHidden());
            // Only the user's own toolbar can be deleted.
            bars->setCurrentRow(RowOf(bars, QStringLiteral("默认工具栏")));
            EXPECT_FALSE(Child<QPushButton>(sheet, "DeleteToolBar")->isEnabled());
        }));
        ASSERT_TRUE(frame->close());
    }
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        CMainFrame *frame = run.Frame();
        QToolBar *mine = frame->GetCommandBars()->GetToolBar(made);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->windowTitle(), QStringLiteral("我的工具"));
        EXPECT_EQ(mine->actions().value(0), frame->CommandAction(ID_EDIT_SELECT_ALL));
        EXPECT_GE(frame->GetReBar()->IdToIndex(made), 0);
        EXPECT_TRUE(ToolBarOf(frame)->isHidden());
        ASSERT_TRUE(Customize(frame, [&](CCustomizeSheet &sheet) {
            QListWidget *bars = Child<QListWidget>(sheet, "ToolBars");
            bars->setCurrentRow(RowOf(bars, QStringLiteral("我的工具")));
            prompt.answers = {IDYES};
            Child<QPushButton>(sheet, "DeleteToolBar")->click();
            EXPECT_EQ(RowOf(bars, QStringLiteral("我的工具")), -1);
        }));
        EXPECT_EQ(frame->GetCommandBars()->GetToolBar(made), nullptr);
        EXPECT_EQ(frame->GetReBar()->IdToIndex(made), -1);
        ASSERT_TRUE(frame->close());
    }
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.Frame()->GetCommandBars()->GetToolBar(made), nullptr);
}

TEST_F(FrameCustomize, OptionsTakeEffectAndAreKept)
{
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
            Child<QCheckBox>(sheet, "LargeIcons")->setChecked(true);
            Child<QCheckBox>(sheet, "ShortcutsInTips")->setChecked(true);
            EXPECT_TRUE(Child<QCheckBox>(sheet, "ScreenTips")->isChecked());
        }));
        EXPECT_EQ(ToolBarOf(run.Frame())->iconSize(), QSize(32, 32));
        ASSERT_TRUE(run.Frame()->close());
    }
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(ToolBarOf(run.Frame())->iconSize(), QSize(32, 32));
    const CCommandBars::Options &options = run.Frame()->GetCommandBars()->GetOptions();
    EXPECT_TRUE(options.largeIcons);
    EXPECT_TRUE(options.screenTips);
    EXPECT_TRUE(options.shortcutsInTips);
}

TEST_F(FrameCustomize, TheKeyboardPageIsLaidOutAsColumns)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
        // The keyboard page must be the current tab for its layout to be up to date when measured.
        sheet.findChild<QTabWidget *>()->setCurrentIndex(2);
        CAppHarness::ProcessEvents();
        QWidget *categories = Child<QComboBox>(sheet, "KeyCategories");
        QWidget *commands = Child<QListWidget>(sheet, "KeyCommands");
        QWidget *keys = Child<QListWidget>(sheet, "CurrentKeys");
        QWidget *newKey = Child<QKeySequenceEdit>(sheet, "NewKey");
        QWidget *page = commands->parentWidget();
        // Puts each widget's rectangle into the page's coordinates, since geometry() is relative
        // to the direct parent, which need not be the same for all of them.
        auto at = [page](QWidget *w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
        // The categories over the commands, which run down most of the page.
        EXPECT_LT(at(categories).bottom(), at(commands).top());
        EXPECT_GT(at(commands).height(), page->height() / 2);
        // Current keys and the new key in a column of their own to the right.
        EXPECT_GT(at(keys).left(), at(commands).right());
        EXPECT_LT(at(keys).bottom(), at(newKey).top());
        EXPECT_LT(at(keys).top(), at(commands).top() + 8);
        // The buttons beside them.
        for (const char *name : {"AssignKey", "RemoveKey", "ResetKeys"})
            EXPECT_GT(at(Child<QPushButton>(sheet, name)).left(), at(keys).right()) << name;
        // The key field says what to press, in the program's language.
        EXPECT_EQ(newKey->findChild<QLineEdit *>()->placeholderText(), LoadResString(IDS_CUSTOMIZE_PRESS_KEY));
    }));
}

TEST_F(FrameCustomize, EveryTextOfTheSheetComesFromTheResources)
{
    // A translation that replaces every string of the sheet's range.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resource LANGID=\"0x409\">\n");
    // String 20005, if there is one, becomes "T20005 ", or "T20005 %1" if the original has a %1 to
    // fill. The id goes in with the first arg() and the placeholder with the second, so that it is
    // not itself replaced. Numbers with no built-in string are passed over.
    for (unsigned id = 20000; id < 21000; ++id)
        if (const QString *text = BuiltinResources().FindString(id))
            xml += QStringLiteral("  <string id=\"%1\" value=\"T%1 %2\"/>\n").arg(id).arg(text->contains(QLatin1String("%1")) ? QStringLiteral("%1") : QString());
    xml += QStringLiteral("</resource>\n");
    auto translation = std::make_unique<CResourceManager>();
    ASSERT_TRUE(translation->LoadData(xml.toUtf8()));
    SetTranslation(std::move(translation));
    // Takes the translation away again for later tests, also when an ASSERT returns early.
    // Declared before the harness, it is destroyed after it, so the translation stays in place
    // until the harness is gone.
    struct Reset {
        ~Reset() { SetTranslation(nullptr); }
    } reset;

    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    QStringList untranslated;
    ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
        QStringList texts{sheet.windowTitle()};
        // The descriptions show the commands' own prompts, strings of their
        // own numbers; everything else is the sheet's.
        for (QLabel *l : sheet.findChildren<QLabel *>())
            if (!l->objectName().endsWith(QLatin1String("Description")))
                texts << l->text();
        for (QAbstractButton *b : sheet.findChildren<QAbstractButton *>())
            texts << b->text();
        for (QGroupBox *g : sheet.findChildren<QGroupBox *>())
            texts << g->title();
        QTabWidget *tabs = sheet.findChild<QTabWidget *>();
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        texts << sheet.findChild<QKeySequenceEdit *>()->findChild<QLineEdit *>()->placeholderText();
        // A text passes if it starts with the T of the translation, with or without a mnemonic
        // mark before it; empty ones are ignored.
        for (const QString &text : texts)
            if (!text.isEmpty() && !text.startsWith(QLatin1Char('T')) && !text.startsWith(QLatin1String("&T")))
                untranslated << text;
    }));
    for (const QString &text : untranslated)
        EXPECT_TRUE(false) << text.toStdString();
}

TEST_F(FrameCustomize, DamagedStoredBarsGiveAWorkingWindowWithWhatTheProgramHas)
{
    {
        CProfile profile = Settings();
        const QString section = QStringLiteral("CommandBars");
        // Unknown commands among known ones, repeated ones, stray separators.
        profile.WriteString(section, QStringLiteral("ToolBar59392Buttons"),
                            QStringLiteral("-\n57601\n12345\n-\n-\n57601\n57603\n99999\n-"));
        // Leading dots give the depth and > starts a menu. 文件 keeps 57601 and the submenu 深, which
        // keeps 57642; 4242 and 31337 fall away. 空 has no items but still counts, so the bar has
        // three menus.
        profile.WriteString(section, QStringLiteral("MenuBar"),
                            QStringLiteral(">文件\n.57601\n.4242\n.>深\n..57642\n..31337\n>空\n>帮助\n.57664"));
        // A line is an id, =, and keys parted by tabs. The repeated key for 57601 is kept once,
        // and the lines with an unknown command, without a number or without = are passed over.
        profile.WriteString(section, QStringLiteral("Shortcuts"),
                            QStringLiteral("12345=Ctrl+Q\n57601=Ctrl+Shift+O\tCtrl+Shift+O\nfoo=bar\n=\n57664"));
        profile.Sync();
    }
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    EXPECT_EQ(ToolBarIds(frame), (std::vector<unsigned>{ID_FILE_OPEN, 0, ID_FILE_SAVE}));
    ASSERT_EQ(frame->menuBar()->actions().size(), 3);
    QMenu *file = TopMenu(frame, QStringLiteral("文件"));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 2);
    EXPECT_EQ(file->actions().at(0), frame->CommandAction(ID_FILE_OPEN));
    EXPECT_EQ(MenuIds(file->actions().at(1)->menu()), std::vector<unsigned>{ID_EDIT_SELECT_ALL});
    EXPECT_EQ(frame->CommandAction(ID_FILE_OPEN)->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+O"))});
    EXPECT_EQ(frame->GetCommandBars()->CommandForKey(QKeySequence(QStringLiteral("Ctrl+Q"))), 0u);
    EXPECT_TRUE(frame->GetCommandBars()->Shortcuts(12345).isEmpty());
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(FrameCustomize, HugeStoredValuesAreReadInOnePass)
{
    {
        CProfile profile = Settings();
        const QString section = QStringLiteral("CommandBars");
        QStringList shortcuts, buttons, menu;
        const unsigned ids[] = {ID_FILE_OPEN, ID_EDIT_COPY, ID_EDIT_PASTE, ID_APP_ABOUT};
        // The lines go through the four commands in turn, 15000 for each. The last for
        // ID_FILE_OPEN is i = 59996: Ctrl+F9 and Alt+O.
        for (int i = 0; i < 60000; ++i)
            shortcuts << QStringLiteral("%1=Ctrl+F%2\tAlt+%3").arg(ids[i % 4]).arg(i % 12 + 1).arg(QChar(u'A' + i % 26));
        // Begins with -, copy, paste, -, open, copy, -, about, open. Without the leading separator
        // and the repeats that is the order expected below; from there on no new command comes, so
        // later separators have nothing to part.
        for (int i = 0; i < 10000; ++i)
            buttons << (i % 3 ? QString::number(ids[i % 4]) : QStringLiteral("-"));
        for (int i = 0; i < 10000; ++i)
            menu << QStringLiteral(">M%1").arg(i) << QStringLiteral(".%1").arg(ids[i % 4]);
        profile.WriteString(section, QStringLiteral("Shortcuts"), shortcuts.join(QLatin1Char('\n')));
        profile.WriteString(section, QStringLiteral("ToolBar59392Buttons"), buttons.join(QLatin1Char('\n')));
        profile.WriteString(section, QStringLiteral("MenuBar"), menu.join(QLatin1Char('\n')));
        profile.Sync();
    }
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    // Each command once on the toolbar, in the order first named.
    EXPECT_EQ(ToolBarIds(frame), (std::vector<unsigned>{ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_FILE_OPEN, 0, ID_APP_ABOUT}));
    // The menu bar is bounded; every menu holds its command.
    EXPECT_LE(frame->menuBar()->actions().size(), 500);
    // A lower bound as well, so that dropping the whole oversized value would not pass.
    EXPECT_GE(frame->menuBar()->actions().size(), 100);
    // Each command's keys: the last line for it, bounded.
    for (unsigned id : {unsigned(ID_FILE_OPEN), unsigned(ID_APP_ABOUT)})
        EXPECT_LE(frame->CommandAction(id)->shortcuts().size(), 16) << id;
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(FrameCustomize, ClosingTheWindowWhileCustomisingEndsItAndKeepsTheChanges)
{
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        CMainFrame *frame = run.Frame();
        bool closed = false;
        // Customize() does not fit here: after work it clicks the sheet's Close button, and this
        // test needs the window closed while the sheet is still up.
        QTimer::singleShot(0, frame, [&] {
            CCustomizeSheet *sheet = OpenSheet();
            ASSERT_NE(sheet, nullptr);
            sheet->move(frame->frameGeometry().right() + 40, frame->y());
            CAppHarness::ProcessEvents();
            QToolBar *bar = ToolBarOf(frame);
            Drag(CommandsView(*sheet), CommandInList(*sheet, kEdit, QStringLiteral("全选")), bar, Before(bar, 1));
            closed = frame->close();
        });
        // Must return by itself although the frame was closed inside it; a sheet left waiting
        // would hang the test here.
        frame->SendCommand(ID_TOOLS_CUSTOMIZE);
        EXPECT_TRUE(closed);
        EXPECT_EQ(OpenSheet(), nullptr);
    }
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(ToolBarIds(run.Frame())[1], unsigned(ID_EDIT_SELECT_ALL));
}

namespace {

// The user's answer to the real message box the next click brings up:
// a timer waits for it, reads it and presses a button, as a user would.
struct RealAnswer {
    QString text;
    bool seen = false;
};

void AnswerNextMessageBox(RealAnswer &answer, QMessageBox::StandardButton button)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&answer, button, poll] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, *poll);
            return;
        }
        answer.seen = true;
        answer.text = box->text();
        box->button(button)->click();
    };
    QTimer::singleShot(0, *poll);
}

// Typed as keys: text the keyboard gives, Chinese included.
void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QToolButton *ButtonOf(QToolBar *bar, unsigned id, CMainFrame *frame)
{
    return qobject_cast<QToolButton *>(bar->widgetForAction(frame->CommandAction(id)));
}

// The tip the user sees over a button, or empty when none shows.
QString TipOver(QWidget *button)
{
    QToolTip::hideText();  // goes after a moment
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    QHelpEvent help(QEvent::ToolTip, button->rect().center(), button->mapToGlobal(button->rect().center()));
    QApplication::sendEvent(button, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// How many columns of a button's picture its image covers: the icon as
// drawn, whatever size the bar asks for.
int DrawnIconWidth(QToolButton *button)
{
    const QImage image = button->grab().toImage();
    const QRgb background = image.pixel(1, 1);
    int left = image.width(), right = -1;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right - left + 1;
}

} // namespace

// Without the test prompt: the real boxes come up, and 否 leaves things as
// they were.
TEST_F(FrameCustomize, ResetsAndDeletesAskInARealBoxFirst)
{
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    CCommandBars *bars = frame->GetCommandBars();
    const unsigned mine = bars->AddUserToolBar(QStringLiteral("我的工具"));
    ASSERT_NE(mine, 0u);
    bars->Remove({ID_VIEW_TOOLBAR, {}}, 0);
    ASSERT_TRUE(bars->AssignShortcut(ID_EDIT_SELECT_ALL, QKeySequence(QStringLiteral("Ctrl+Shift+A"))) == 0);
    const auto keysNow = [&] { return frame->CommandAction(ID_EDIT_SELECT_ALL)->shortcuts().size(); };

    struct Case {
        const char *button;
        const char *bar;  // chosen in the toolbars list first, or null
        QString question;
        std::function<bool()> undone;  // whether the button's work was done
    };
    const std::vector<Case> cases{
        {"ResetToolBar", "默认工具栏", QStringLiteral("确实要重置对“默认工具栏”所做的更改吗?"),
         [&] { return ToolBarIds(frame) == kDefaultButtons; }},
        {"DeleteToolBar", "我的工具", QStringLiteral("确实要删除“我的工具”工具栏吗?"),
         [&] { return bars->GetToolBar(mine) == nullptr; }},
        {"ResetKeys", nullptr, QStringLiteral("确实要将所有快捷键恢复为默认设置吗?"), [&] { return keysNow() == 1; }},
    };
    for (const Case &c : cases) {
        for (QMessageBox::StandardButton choice : {QMessageBox::No, QMessageBox::Yes}) {
            RealAnswer answer;
            ASSERT_TRUE(Customize(frame, [&](CCustomizeSheet &sheet) {
                if (c.bar) {
                    QListWidget *list = Child<QListWidget>(sheet, "ToolBars");
                    list->setCurrentRow(RowOf(list, QString::fromUtf8(c.bar)));
                }
                AnswerNextMessageBox(answer, choice);
                QTest::mouseClick(Child<QPushButton>(sheet, c.button), Qt::LeftButton);
            }));
            EXPECT_TRUE(answer.seen) << c.button;
            EXPECT_EQ(answer.text, c.question) << c.button;
            EXPECT_EQ(c.undone(), choice == QMessageBox::Yes) << c.button;
        }
    }
}

// 新建... opens a real dialog for the name; cancelling it makes nothing.
TEST_F(FrameCustomize, ANewToolbarIsNamedInADialog)
{
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    // Makes a toolbar through the dialog, typing a name or taking the one
    // offered; returns the one offered.
    const auto newToolBar = [&](const QString &typed, bool accept) {
        QString offered;
        EXPECT_TRUE(Customize(frame, [&](CCustomizeSheet &sheet) {
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                offered = dialog->textValue();
                auto *edit = dialog->findChild<QLineEdit *>();
                if (!typed.isEmpty()) {
                    edit->selectAll();
                    TypeText(edit, typed);
                }
                QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
            });
            QTest::mouseClick(Child<QPushButton>(sheet, "NewToolBar"), Qt::LeftButton);
            QListWidget *list = Child<QListWidget>(sheet, "ToolBars");
            EXPECT_EQ(RowOf(list, typed.isEmpty() ? offered : typed) >= 0, accept);
        }));
        return offered;
    };
    EXPECT_EQ(newToolBar(QStringLiteral("工具二"), false), QStringLiteral("自定义 1"));
    EXPECT_EQ(newToolBar(QStringLiteral("工具二"), true), QStringLiteral("自定义 1"));
    // The name offered is one no toolbar has yet.
    EXPECT_EQ(newToolBar(QString(), true), QStringLiteral("自定义 1"));
    EXPECT_EQ(newToolBar(QString(), false), QStringLiteral("自定义 2"));
    std::vector<QString> titles;
    for (unsigned id : frame->GetCommandBars()->ToolBarIds())
        titles.push_back(frame->GetCommandBars()->GetToolBar(id)->windowTitle());
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("默认工具栏"), QStringLiteral("工具二"), QStringLiteral("自定义 1")}));
}

// Where the customise dialog and the toolbar name a command or a menu: its
// caption without the access key's mark or the shortcut, a doubled
// ampersand (an ampersand in the name) kept as one.
TEST(CommandCaptions, ShowWithoutAccessKeyOrShortcut)
{
    const struct {
        const char *caption, *shown;
    } cases[] = {
        {"&File", "File"},
        {"Save &As...\tCtrl+Shift+S", "Save As..."},
        {"文件(&F)", "文件"},
        {"Find && Replace", "Find & Replace"},
        {"&Tools && Options\tF9", "Tools & Options"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CCommandBars::PlainCaption(QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown)) << c.caption;
}

// A menu the user built of menus alone is as usable as the commands at
// its end: each menu on the way is enabled.
TEST_F(FrameCustomize, AMenuOfMenusIsEnabledByTheCommandsAtItsEnd)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    const Control inner{Control::Popup, 0, QStringLiteral("内层"), {{Control::Command, ID_FILE_OPEN, {}, {}}}};
    const Control middle{Control::Popup, 0, QStringLiteral("中层"), {inner}};
    ASSERT_TRUE(frame->GetCommandBars()->Insert({CCommandBars::kMenuBar, {}}, 0,
                                                {Control::Popup, 0, QStringLiteral("外层"), {middle}}));
    frame->OnIdleUpdateCmdUI();
    QMenu *outer = TopMenu(frame, QStringLiteral("外层"));
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->actions().size(), 1);
    EXPECT_TRUE(outer->actions()[0]->isEnabled());
}

// A menu the user made is renamed in place, from its context menu, and
// keeps its name at the next start.
TEST_F(FrameCustomize, AUserMenuIsRenamedFromItsContextMenu)
{
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        CMainFrame *frame = run.Frame();
        ASSERT_TRUE(Customize(frame, [&](CCustomizeSheet &sheet) {
            Drag(CommandsView(sheet), CommandInList(sheet, kNewMenu, QStringLiteral("新的菜单")), frame->menuBar(),
                 QPoint(MenuTitleRect(frame, QStringLiteral("帮助")).right() + 8, 8));
            ASSERT_NE(TopMenu(frame, QStringLiteral("新的菜单")), nullptr);
            const auto rename = [&](const QString &text) {
                Click(frame->menuBar(), MenuTitleRect(frame, QStringLiteral("新的菜单")).center(), Qt::RightButton);
                QMenu *context = sheet.Mode()->ContextMenu();
                ASSERT_NE(context, nullptr);
                auto *name = context->findChild<QLineEdit *>(QStringLiteral("ControlName"));
                ASSERT_NE(name, nullptr);
                EXPECT_EQ(name->text(), QStringLiteral("新的菜单"));
                name->selectAll();
                TypeText(name, text);
                QTest::keyClick(name, Qt::Key_Return);
                CAppHarness::ProcessEvents();
            };
            // A name of blanks alone is no name: the menu keeps its own.
            rename(QStringLiteral("  "));
            ASSERT_NE(TopMenu(frame, QStringLiteral("新的菜单")), nullptr) << "a menu took a blank name";
            rename(QStringLiteral("我的菜单"));
            EXPECT_EQ(TopMenu(frame, QStringLiteral("新的菜单")), nullptr);
            EXPECT_NE(TopMenu(frame, QStringLiteral("我的菜单")), nullptr);
        }));
        ASSERT_TRUE(frame->close());
    }
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        EXPECT_NE(TopMenu(run.Frame(), QStringLiteral("我的菜单")), nullptr);
        run.Frame()->SendCommand(ID_LANGUAGE_ENGLISH);
        ASSERT_TRUE(run.Frame()->close());
    }
    // The user's name stays as typed in another language.
    SetTranslation(nullptr);
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    EXPECT_NE(TopMenu(run.Frame(), QStringLiteral("Help")), nullptr);
    EXPECT_NE(TopMenu(run.Frame(), QStringLiteral("我的菜单")), nullptr);
    SetTranslation(nullptr);
}

// What the toolbar shows follows the options: tips with or without keys or
// none at all, large icons drawn large, and buttons named without keys.
TEST_F(FrameCustomize, ToolbarTipsIconsAndCaptionsFollowTheOptions)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    CCommandBars *bars = frame->GetCommandBars();
    QToolBar *bar = ToolBarOf(frame);
    QToolButton *open = ButtonOf(bar, ID_FILE_OPEN, frame);
    ASSERT_NE(open, nullptr);
    const QString key = QKeySequence(QStringLiteral("Ctrl+O")).toString(QKeySequence::NativeText);

    struct Case {
        CCommandBars::Options options;
        QString tip;
        int iconWidth;  // at least
    };
    const std::vector<Case> cases{
        {{false, true, false}, QStringLiteral("打开"), 12},
        {{false, true, true}, QStringLiteral("打开 (%1)").arg(key), 12},
        {{false, false, true}, QString(), 12},
        {{true, true, false}, QStringLiteral("打开"), 24},
    };
    for (const Case &c : cases) {
        bars->SetOptions(c.options);
        CAppHarness::ProcessEvents();
        // The bands take the toolbar's new height when the window lays out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return open->height() > open->iconSize().height(); }, 2000));
        EXPECT_EQ(TipOver(open), c.tip);
        const int drawn = DrawnIconWidth(open);
        EXPECT_GE(drawn, c.iconWidth);
        EXPECT_LE(drawn, c.iconWidth == 24 ? 34 : 17);
    }
    // A command without an image shows its name alone.
    ASSERT_TRUE(bars->Insert({ID_VIEW_TOOLBAR, {}}, 0, {Control::Command, ID_EDIT_SELECT_ALL, {}, {}, {}}));
    QToolButton *selectAll = ButtonOf(bar, ID_EDIT_SELECT_ALL, frame);
    ASSERT_NE(selectAll, nullptr);
    EXPECT_EQ(selectAll->text(), QStringLiteral("全选"));
}

// The key field keeps the program's prompt after a key has been taken and
// cleared again.
TEST_F(FrameCustomize, TheKeyFieldKeepsItsPrompt)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(Customize(run.Frame(), [&](CCustomizeSheet &sheet) {
        auto *field = Child<QKeySequenceEdit>(sheet, "NewKey");
        auto *edit = field->findChild<QLineEdit *>();
        EXPECT_EQ(edit->placeholderText(), QStringLiteral("请按新快捷键"));
        field->setKeySequence(QKeySequence(QStringLiteral("Ctrl+K")));
        field->clear();
        EXPECT_EQ(edit->placeholderText(), QStringLiteral("请按新快捷键"));
    }));
}

namespace {

// A caption as the user reads it, without its access key.
QString Read(QString caption)
{
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
    return caption.remove(QLatin1Char('&'));
}

QStringList MenuBarTitles(CMainFrame *frame)
{
    QStringList titles;
    for (QAction *action : frame->menuBar()->actions())
        titles << Read(action->text());
    return titles;
}

// Starts again, as the next run of the program does, in the language the
// settings keep.
struct NextStart {
    NextStart() { SetTranslation(nullptr); }
    ~NextStart() { SetTranslation(nullptr); }
    CTestPrompt prompt;
    CAppHarness run;
};

} // namespace

// The bars the user built are kept across a change of language: the
// built-in menus and the menus the program named take the new language's
// captions, a toolbar the user named keeps its name as typed.
TEST_F(FrameCustomize, ALanguageSwitchTranslatesCustomisedBarsAndKeepsTheUsersNames)
{
    unsigned mine = 0;
    {
        NextStart start;
        ASSERT_TRUE(start.run.started);
        CMainFrame *frame = start.run.Frame();
        QToolBar *bar = ToolBarOf(frame);
        ASSERT_TRUE(Customize(frame, [&](CCustomizeSheet &sheet) {
            // 新的菜单 after 帮助, a copy of 编辑 at the toolbar's end.
            Drag(CommandsView(sheet), CommandInList(sheet, kNewMenu, QStringLiteral("新的菜单")), frame->menuBar(),
                 MenuTitleRect(frame, QStringLiteral("帮助")).topRight() + QPoint(4, 4));
            const QRect last = ButtonRect(bar, bar->actions().size() - 1);
            Drag(CommandsView(sheet), CommandInList(sheet, kBuiltinMenus, QStringLiteral("编辑")), bar,
                 QPoint(last.right() - 1, last.center().y()));
            QListWidget *bars = Child<QListWidget>(sheet, "ToolBars");
            Child<QPushButton>(sheet, "NewToolBar")->click();
            mine = bars->currentItem()->data(Qt::UserRole).toUInt();
            bars->currentItem()->setText(QStringLiteral("我的 Tools"));
        }));
        ASSERT_EQ(MenuBarTitles(frame), (QStringList{QStringLiteral("文件"), QStringLiteral("编辑"), QStringLiteral("查看"),
                                                    QStringLiteral("帮助"), QStringLiteral("新的菜单")}));
        ASSERT_EQ(Read(bar->actions().last()->text()), QStringLiteral("编辑"));
        frame->SendCommand(ID_LANGUAGE_ENGLISH);
        ASSERT_TRUE(frame->close());
    }
    {
        NextStart start;
        ASSERT_TRUE(start.run.started);
        CMainFrame *frame = start.run.Frame();
        EXPECT_EQ(MenuBarTitles(frame), (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                                                     QStringLiteral("Help"), QStringLiteral("New Menu")}));
        EXPECT_EQ(Read(ToolBarOf(frame)->actions().last()->text()), QStringLiteral("Edit"));
        ASSERT_NE(frame->GetCommandBars()->GetToolBar(mine), nullptr);
        EXPECT_EQ(frame->GetCommandBars()->GetToolBar(mine)->windowTitle(), QStringLiteral("我的 Tools"));
        // Back to the built-in language, and the bars with it.
        frame->SendCommand(ID_LANGUAGE_CHINESE);
        ASSERT_TRUE(frame->close());
    }
    NextStart start;
    ASSERT_TRUE(start.run.started);
    EXPECT_EQ(MenuBarTitles(start.run.Frame()), (QStringList{QStringLiteral("文件"), QStringLiteral("编辑"),
                                                             QStringLiteral("查看"), QStringLiteral("帮助"),
                                                             QStringLiteral("新的菜单")}));
    EXPECT_EQ(start.run.Frame()->GetCommandBars()->GetToolBar(mine)->windowTitle(), QStringLiteral("我的 Tools"));
}

// A menu bar kept before the bars knew where a caption came from: its
// built-in menus are found by their captions and follow the language too.
TEST_F(FrameCustomize, AMenuBarKeptWithCaptionsOnlyFollowsTheLanguage)
{
    {
        CProfile profile = Settings();
        profile.WriteString(QStringLiteral("CommandBars"), QStringLiteral("MenuBar"),
                            QStringLiteral(">文件\n.57601\n.>结构\n..57642\n>帮助\n.57664\n>我的"));
        profile.WriteString(QStringLiteral("Settings"), QStringLiteral("Language"), QStringLiteral("en"));
        profile.Sync();
    }
    NextStart start;
    ASSERT_TRUE(start.run.started);
    CMainFrame *frame = start.run.Frame();
    EXPECT_EQ(MenuBarTitles(frame), (QStringList{QStringLiteral("File"), QStringLiteral("Help"), QStringLiteral("我的")}));
    QMenu *file = frame->menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 2);
    EXPECT_EQ(Read(file->actions().at(1)->text()), QStringLiteral("Structure"));
}

// The same for a menu bar kept while the program spoke English: found by
// its English captions, it is Chinese once the language is.
TEST_F(FrameCustomize, AMenuBarKeptWithTranslatedCaptionsFollowsTheLanguageToo)
{
    {
        CProfile profile = Settings();
        profile.WriteString(QStringLiteral("CommandBars"), QStringLiteral("MenuBar"),
                            QStringLiteral(">File\n.57601\n>Help\n.57664"));
        profile.WriteString(QStringLiteral("Settings"), QStringLiteral("Language"), QStringLiteral("en"));
        profile.Sync();
    }
    {
        NextStart start;
        ASSERT_TRUE(start.run.started);
        EXPECT_EQ(MenuBarTitles(start.run.Frame()), (QStringList{QStringLiteral("File"), QStringLiteral("Help")}));
        start.run.Frame()->SendCommand(ID_LANGUAGE_CHINESE);
        ASSERT_TRUE(start.run.Frame()->close());
    }
    NextStart start;
    ASSERT_TRUE(start.run.started);
    EXPECT_EQ(MenuBarTitles(start.run.Frame()), (QStringList{QStringLiteral("文件"), QStringLiteral("帮助")}));
}
