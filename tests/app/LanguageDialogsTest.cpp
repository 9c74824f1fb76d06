// The real dialogs on a real X server (Xvfb), no stand-in user: what the
// save prompt's buttons, the open dialog, the customise sheet and the menus
// say with the built-in resources and with the English translation.
#include "AppHarness.h"
#include "CustomizeSheet.h"
#include "Dialog.h"
#include "MainFrame.h"
#include "QuorvelDoc.h"
#include "resource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads captions, labels and buttons off the program's live widgets, once with the built-in texts
// and once with English chosen on the command line. A command that opens a modal window does not
// return until that window closes, so WhileOpen polls from a timer while the command runs and
// hands the window to a callback. The callback copies the texts and closes the window, which lets
// the command return. SavePromptAndOpenDialog does this for two windows in turn and returns the
// copies in a Seen, which both tests compare with literal texts.
const QString kFixture = QStringLiteral(QUORVEL_FIXTURES "/Settings.xml.plist");

// Drops the mnemonic marks, so "&Yes" compares as "Yes" and "是(&Y)" as "是(Y)". The parameter is a
// copy because remove() changes the string in place.
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QWidget *ModalWindow()
{
    return QApplication::activeModalWidget();
}

// The customise sheet is not modal: the user works on the bars meanwhile.
QWidget *CustomizeSheet()
{
    // The top-level list holds hidden windows too, hence the visibility test.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (dynamic_cast<CCustomizeSheet *>(w) && w->isVisible())
            return w;
    return nullptr;
}

// Runs work, which opens a window and waits for it; inspect sees that
// window, as find finds it, and must close it. A window that never opens
// fails the test; one that inspect leaves open is closed after a while so
// that the run goes on.
bool WhileOpen(const std::function<void()> &work, const std::function<void(QWidget &)> &inspect,
               const std::function<QWidget *()> &find = ModalWindow)
{
    bool seen = false;
    // Started once, before work: the ten seconds below count from here, not from the moment the
    // window appears.
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(20);
    // The lambda refers to locals of this function. That holds because poll is a local too, and
    // its connection ends with it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *window = find();
        if (window && window->isVisible() && !seen) {
            // Stays set for the rest of the call, so inspect runs once even if the window needs
            // several ticks to go away.
            seen = true;
            inspect(*window);
        } else if (window && clock.elapsed() > 10000) {
            // Reached when a window is still found after inspect has had its turn, for instance
            // when an ASSERT left inspect before its closing step. Without this a modal window
            // would hold work, and the test, forever.
            window->close();
        }
    });
    poll.start();
    // The timer fires from the event loop that runs inside work. Work that returned without
    // processing events would never let it fire, and the result would be false.
    work();
    poll.stop();
    return seen;
}

QStringList ButtonTexts(QWidget &window)
{
    // findChildren searches the whole tree and QAbstractButton covers check boxes as well, which
    // is how "Match case" is found in the find dialog. Buttons without text, such as those showing
    // just an icon, are left out.
    QStringList texts;
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (button->isVisible() && !button->text().isEmpty())
            texts << plain(button->text());
    return texts;
}

QStringList LabelTexts(QWidget &window)
{
    // Unlike ButtonTexts this keeps empty labels, so the list may hold empty strings.
    QStringList texts;
    for (QLabel *label : window.findChildren<QLabel *>())
        if (label->isVisible())
            texts << plain(label->text());
    return texts;
}

// Copies of the texts, taken while the windows are open, so that the tests can compare them after
// the widgets are gone.
struct Seen {
    QString promptText;
    QStringList promptButtons;
    QString openTitle;
    QStringList openLabels;
    QStringList openButtons;
};

// The save prompt (cancelled) when the modified document is closed, then
// the open dialog (cancelled).
Seen SavePromptAndOpenDialog(CAppHarness &run)
{
    Seen seen;
    // The modified flag is what makes closing the frame ask.
    run.Doc()->SetModifiedFlag(true);
    EXPECT_TRUE(WhileOpen([&] { run.Frame()->close(); },
                           [&](QWidget &w) {
                               auto *box = qobject_cast<QMessageBox *>(&w);
                               // A failed ASSERT leaves this lambda alone, not the test: the
                               // window stays open until WhileOpen closes it.
                               ASSERT_NE(box, nullptr);
                               seen.promptText = box->text();
                               seen.promptButtons = ButtonTexts(*box);
                               // Finds Cancel by its role, not by its text, so the same step works
                               // in both languages.
                               box->escapeButton()->click();
                           }));
    EXPECT_TRUE(run.Frame()->isVisible());  // cancelled
    // Must be cleared before the open command: a save prompt coming up first would be taken for
    // the open dialog and fail the cast below.
    run.Doc()->SetModifiedFlag(false);
    EXPECT_TRUE(WhileOpen([&] { run.Frame()->SendCommand(ID_FILE_OPEN); },
                           [&](QWidget &w) {
                               auto *dialog = qobject_cast<QFileDialog *>(&w);
                               ASSERT_NE(dialog, nullptr);
                               seen.openTitle = dialog->windowTitle();
                               seen.openLabels = LabelTexts(*dialog);
                               seen.openButtons = ButtonTexts(*dialog);
                               dialog->reject();
                           }));
    return seen;
}

QStringList MenuTitles(CMainFrame *frame)
{
    // The frame must exist and have a menu bar; the caller checks run.started first.
    QStringList titles;
    for (QAction *action : frame->findChild<QMenuBar *>()->actions())
        titles << PlainCaption(action->text());
    return titles;
}

} // namespace

TEST(LanguageDialogs, BuiltInResourcesGiveChineseButtonsAndFileDialogs)
{
    CAppHarness run({kFixture});
    ASSERT_TRUE(run.started);
    const Seen seen = SavePromptAndOpenDialog(run);
    EXPECT_EQ(seen.promptText, QStringLiteral("将更改文件保存到 Settings.xml.plist?"));
    // Looks for a text among the others, since order and further buttons do not matter here; a
    // failure prints the whole list found.
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("是(Y)"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("否(N)"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("取消"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_EQ(seen.openTitle, QStringLiteral("打开"));
    EXPECT_TRUE(seen.openLabels.contains(QStringLiteral("查找范围："))) << qPrintable(seen.openLabels.join('|'));
    EXPECT_TRUE(seen.openButtons.contains(QStringLiteral("打开(O)"))) << qPrintable(seen.openButtons.join('|'));
    EXPECT_TRUE(seen.openButtons.contains(QStringLiteral("取消"))) << qPrintable(seen.openButtons.join('|'));

    // The print preview and the colour dialog.
    QString previewTitle, colourTitle;
    // Same run, with the fixture still loaded, since the prompt and the open dialog were both
    // cancelled.
    EXPECT_TRUE(WhileOpen([&] { run.Frame()->SendCommand(ID_FILE_PRINT_PREVIEW); },
                          [&](QWidget &w) {
                              previewTitle = w.windowTitle();
                              static_cast<QDialog &>(w).reject();
                          }));
    EXPECT_EQ(previewTitle, QStringLiteral("打印预览"));
    EXPECT_TRUE(WhileOpen([&] { run.Frame()->SendCommand(ID_STYLE_COLOR); },
                          [&](QWidget &w) {
                              colourTitle = w.windowTitle();
                              static_cast<QDialog &>(w).reject();
                          }));
    EXPECT_EQ(colourTitle, QStringLiteral("选择颜色"));
}

TEST(LanguageDialogs, TheEnglishTranslationMakesMenusDialogsTheSheetAndThePromptEnglish)
{
    CAppHarness run({QStringLiteral("--language"), QStringLiteral("en"), kFixture});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(MenuTitles(run.Frame()),
              (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"), QStringLiteral("Help")}));

    run.Frame()->SendCommand(ID_EDIT_FIND);
    // The find dialog is modeless, so the command returns at once; its pending events must run
    // before the search for a visible window.
    CAppHarness::ProcessEvents();
    CDialog *find = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = dynamic_cast<CDialog *>(w); dialog && dialog->isVisible())
            find = dialog;
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find"));
    EXPECT_TRUE(ButtonTexts(*find).contains(QStringLiteral("Find Next")));
    EXPECT_TRUE(ButtonTexts(*find).contains(QStringLiteral("Match case")));
    find->DestroyWindow();

    EXPECT_TRUE(WhileOpen([&] { run.Frame()->SendCommand(ID_TOOLS_CUSTOMIZE); },
                           [&](QWidget &w) {
                               auto *sheet = dynamic_cast<CCustomizeSheet *>(&w);
                               ASSERT_NE(sheet, nullptr);
                               EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Customize"));
                               // Stays empty if the sheet has no tab widget, so the comparison
                               // below fails instead of a null pointer being used.
                               QStringList tabs;
                               if (auto *pages = sheet->findChild<QTabWidget *>())
                                   for (int i = 0; i < pages->count(); ++i)
                                       tabs << pages->tabText(i);
                               EXPECT_EQ(tabs, (QStringList{QStringLiteral("Toolbars"), QStringLiteral("Commands"),
                                                            QStringLiteral("Keyboard"), QStringLiteral("Options")}));
                               auto *buttons = sheet->findChild<QDialogButtonBox *>();
                               ASSERT_NE(buttons, nullptr);
                               // Looked up by its standard role, so a wrong caption shows as a
                               // text mismatch and not as a missing button.
                               EXPECT_EQ(buttons->button(QDialogButtonBox::Close)->text(), QStringLiteral("Close"));
                               buttons->button(QDialogButtonBox::Close)->click();
                           },
                           CustomizeSheet));

    // Runs after the find dialog and the sheet are closed, as WhileOpen takes the first modal
    // window it meets.
    const Seen seen = SavePromptAndOpenDialog(run);
    EXPECT_EQ(seen.promptText, QStringLiteral("Save changes to Settings.xml.plist?"));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("Yes"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("No"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("Cancel"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_EQ(seen.openTitle, QStringLiteral("Open"));
    EXPECT_TRUE(seen.openLabels.contains(QStringLiteral("Look in:"))) << qPrintable(seen.openLabels.join('|'));
}
