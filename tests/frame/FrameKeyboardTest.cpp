// The menus by keyboard on a real X server, keys sent by another client
// (xdotool) as a keyboard would: Alt with a menu's access key opens that
// menu in either language, F10 and Alt alone take the keyboard to the menu
// bar, and no Alt chord types into the document.
#include "AppHarness.h"
#include "FrameHelpers.h"
#include "QuorvelDoc.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using FrameKeyboard = FreshFrameSettings;

namespace {

const QString kFixture = QStringLiteral(QUORVEL_FIXTURES "/Settings.xml.plist");

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits, running the program's loop, until done says so or a few seconds
// have gone.
bool WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        if (done())
            return true;
        Wait(20);
    }
    return done();
}

// xdotool's keys ("alt+f", "F10"), sent while the program's loop runs.
void Keys(const QString &keys)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
    ASSERT_TRUE(xdotool.waitForStarted());
    WaitFor([&] { return xdotool.state() == QProcess::NotRunning; });
    ASSERT_EQ(xdotool.exitCode(), 0) << qPrintable(xdotool.readAllStandardError());
    Wait(150);
}

// The window on screen with the X input focus, as a window manager would
// give it; the editor has the keyboard within it.
void Focus(CAppHarness &run)
{
    CMainFrame *frame = run.Frame();
    frame->show();
    ASSERT_TRUE(WaitFor([&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); }));
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QString::number(frame->winId())});
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == frame; })) << "the window got no focus";
}

// Escape until no menu is open and the menu bar has let the keyboard go.
void CloseMenus()
{
    const auto open = [] {
        return QApplication::activePopupWidget() != nullptr ||
               qobject_cast<QMenuBar *>(QApplication::focusWidget()) != nullptr;
    };
    for (int i = 0; i < 3 && open(); ++i)
        Keys(QStringLiteral("Escape"));
}

// The access key of a caption, "F" for "文件(&F)" and "&File".
QChar AccessKey(const QString &caption)
{
    const QKeySequence key = QKeySequence::mnemonic(caption);
    return key.isEmpty() ? QChar() : QChar(key[0].key());
}

struct Menus {
    QString language;
    QStringList arguments;
};

const Menus kLanguages[] = {{"Chinese", {kFixture}}, {"English", {"--language", "en", kFixture}}};

} // namespace

TEST_F(FrameKeyboard, EveryMenuHasAnAccessKeyOfItsOwnInEitherLanguage)
{
    for (const Menus &m : kLanguages) {
        CTestPrompt prompt;
        CAppHarness run(m.arguments);
        ASSERT_TRUE(run.started) << qPrintable(m.language);
        // The titles of the bar, and the menus inside each menu.
        std::vector<QList<QAction *>> levels{run.Frame()->menuBar()->actions()};
        for (QMenu *menu : run.Frame()->menuBar()->findChildren<QMenu *>())
            levels.push_back(menu->actions());
        for (const QList<QAction *> &level : levels) {
            QString keys;
            for (QAction *action : level) {
                if (!action->menu())
                    continue;
                const QChar key = AccessKey(action->text());
                EXPECT_FALSE(key.isNull()) << qPrintable(m.language) << ": " << qPrintable(action->text());
                EXPECT_FALSE(keys.contains(key)) << qPrintable(m.language) << ": " << qPrintable(action->text())
                                                 << " shares its key";
                keys += key;
            }
        }
    }
}

TEST_F(FrameKeyboard, AltWithAMenusKeyOpensItAndTypesNothing)
{
    for (const Menus &m : kLanguages) {
        CTestPrompt prompt;
        CAppHarness run(m.arguments);
        ASSERT_TRUE(run.started) << qPrintable(m.language);
        Focus(run);
        const QByteArray text = run.ShownText();
        for (QAction *title : run.Frame()->menuBar()->actions()) {
            const QChar key = AccessKey(title->text());
            ASSERT_FALSE(key.isNull()) << qPrintable(title->text());
            Keys(QStringLiteral("alt+") + key.toLower());
            EXPECT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == title->menu(); }))
                << qPrintable(m.language) << ": Alt+" << qPrintable(QString(key)) << " did not open "
                << qPrintable(title->text());
            CloseMenus();
        }
        EXPECT_EQ(run.ShownText(), text) << qPrintable(m.language);
        EXPECT_FALSE(run.Doc()->IsModified()) << qPrintable(m.language);
    }
}

TEST_F(FrameKeyboard, AltChordsOfNoMenuTypeNothing)
{
    CTestPrompt prompt;
    CAppHarness run({kFixture});
    ASSERT_TRUE(run.started);
    Focus(run);
    const QByteArray text = run.ShownText();
    for (const char *chord : {"alt+q", "alt+1", "alt+shift+z", "alt+space"}) {
        Keys(QLatin1String(chord));
        CloseMenus();
        EXPECT_EQ(run.ShownText(), text) << chord;
    }
    EXPECT_FALSE(run.Doc()->IsModified());
    // The keys still type when Alt is not held.
    Keys(QStringLiteral("q"));
    EXPECT_EQ(run.ShownText(), "q" + text);
}

TEST_F(FrameKeyboard, F10AndAltAloneTakeTheKeyboardToTheMenuBar)
{
    CTestPrompt prompt;
    CAppHarness run({kFixture});
    ASSERT_TRUE(run.started);
    Focus(run);
    QMenuBar *bar = run.Frame()->menuBar();
    QAction *file = bar->actions().value(0);
    ASSERT_NE(file, nullptr);
    const QByteArray text = run.ShownText();

    // F10 opens the first menu; Right goes on to the next one.
    Keys(QStringLiteral("F10"));
    EXPECT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == file->menu(); }));
    Keys(QStringLiteral("Right"));
    EXPECT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == bar->actions().value(1)->menu(); }));
    CloseMenus();

    // Alt alone marks the first title; Down opens its menu.
    Keys(QStringLiteral("alt"));
    EXPECT_TRUE(WaitFor([&] { return bar->activeAction() == file; }));
    Keys(QStringLiteral("Down"));
    EXPECT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == file->menu(); }));
    CloseMenus();

    EXPECT_EQ(run.ShownText(), text);
}
