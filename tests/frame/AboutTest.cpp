// The about box: opened by its command from the menu and the toolbar, its
// texts, the forum link, the picture drawn with its own transparency, and
// closing it the ways the user can.
#include "AboutDlg.h"
#include "AlphaStatic.h"
#include "AppHarness.h"
#include "Bitmaps.h"
#include "FrameHelpers.h"
#include "HyperLink.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using About = FreshFrameSettings;

namespace {

// Finds the top menu by its Chinese caption, so it works only while the program runs in that
// language, then picks the item by its commandId property rather than by its text. Gives null when
// either is absent, which the caller must check.
QAction *HelpMenuItem(CMainFrame *frame)
{
    for (QAction *top : frame->menuBar()->actions())
        if (top->menu() && PlainCaption(top->text()) == QStringLiteral("帮助"))
            for (QAction *item : top->menu()->actions())
                if (item->property("commandId").toUInt() == ID_APP_ABOUT)
                    return item;
    return nullptr;
}

// Null when the control is missing or is not a push button.
QPushButton *OkButton(CAboutDlg &dialog)
{
    return qobject_cast<QPushButton *>(dialog.GetDlgItem(IDOK));
}

// Opens the box the given way; look runs while it is shown, then close
// takes it down as the user would. False when no about box was shown.
bool WhileShown(const std::function<void()> &open, const std::function<void(CAboutDlg &)> &look,
                const std::function<void(CAboutDlg &)> &close)
{
    // Turns null by itself once the dialog is destroyed, so the check at the end can tell a box
    // that was deleted from one that was merely hidden.
    QPointer<CAboutDlg> shown;
    bool wasShown = false;
    // Must be queued before open runs: a modal box keeps open from returning, so only an event
    // handled inside the box's own loop can look at it and close it. The locals captured by
    // reference stay alive because this function is still waiting.
    QTimer::singleShot(0, qApp, [&] {
        // With no modal window, or one of another class, neither look nor close runs and wasShown
        // stays false.
        auto *dialog = dynamic_cast<CAboutDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog;
        // Read before close, which hides the box.
        wasShown = dialog->isVisible();
        look(*dialog);
        close(*dialog);
        // A box the test failed to close must not hold the run.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the about box stayed open";
            // The failure above is not fatal, so this still runs, ends the modal loop and lets
            // open return.
            dialog->done(IDCANCEL);
        }
    });
    open();
    CAppHarness::ProcessEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(shown.isNull());  // gone with the command
    return wasShown;
}

// A label counts as visible only while its window is shown, so this has to be called from within
// look.
QStringList VisibleTexts(CAboutDlg &dialog)
{
    QStringList texts;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

} // namespace

TEST_F(About, OpensFromTheMenuAndTheToolbarAndClosesByOkOrEscape)
{
    // Declared before the harness, so it is destroyed after it and is still there while the
    // program shuts down.
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    ASSERT_TRUE(run.IsEnabled(ID_APP_ABOUT));
    QAction *menuItem = HelpMenuItem(frame);
    ASSERT_NE(menuItem, nullptr);
    auto *button = qobject_cast<QToolButton *>(ToolBarOf(frame)->widgetForAction(frame->CommandAction(ID_APP_ABOUT)));
    ASSERT_NE(button, nullptr);

    // All cases share one running program, so the later ones also show that the box opens again
    // after being closed. Enter relies on OK being the default button, which the look step checks.
    struct Case {
        const char *name;
        std::function<void()> open;
        std::function<void(CAboutDlg &)> close;
    } cases[] = {
        {"menu, OK", [&] { menuItem->trigger(); }, [](CAboutDlg &d) { QTest::mouseClick(OkButton(d), Qt::LeftButton); }},
        {"toolbar, Esc", [&] { QTest::mouseClick(button, Qt::LeftButton); },
         [](CAboutDlg &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"toolbar, Enter", [&] { QTest::mouseClick(button, Qt::LeftButton); },
         [](CAboutDlg &d) { QTest::keyClick(&d, Qt::Key_Return); }},
    };
    for (const Case &c : cases) {
        int looks = 0;
        EXPECT_TRUE(WhileShown(
            c.open,
            [&](CAboutDlg &dialog) {
                // Counted first, because a failed ASSERT below leaves only this lambda.
                ++looks;
                EXPECT_EQ(dialog.windowTitle(), QStringLiteral("关于 Quorvel 1.0.2")) << c.name;
                EXPECT_EQ(dialog.parentWidget(), frame) << c.name;
                ASSERT_NE(OkButton(dialog), nullptr);
                EXPECT_EQ(OkButton(dialog)->text(), QStringLiteral("确定"));
                EXPECT_TRUE(OkButton(dialog)->isDefault());
            },
            c.close))
            << c.name;
        EXPECT_EQ(looks, 1) << c.name;
    }
}

TEST_F(About, ShowsItsTextsAndTheCreditLinksToTheForum)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    WhileShown(
        [&] { run.Frame()->SendCommand(ID_APP_ABOUT); },
        [&](CAboutDlg &dialog) {
            const QStringList texts = VisibleTexts(dialog);
            EXPECT_TRUE(texts.contains(QStringLiteral("Quorvel 1.0.2"))) << texts.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("版权所有 (C) 2009 Marbrook")));
            // The picture's template text is no caption.
            EXPECT_FALSE(texts.contains(QStringLiteral("133")));

            CHyperLink *credit = dialog.Credit();
            ASSERT_NE(credit, nullptr);
            EXPECT_TRUE(credit->isVisible());
            EXPECT_EQ(credit->text(), QStringLiteral("汉化: 青岚"));
            // Where the template puts control 1018.
            EXPECT_EQ(credit->geometry(), dialog.GetDlgItem(CAboutDlg::IDC_CREDIT)->geometry());
            QTest::mouseClick(credit, Qt::LeftButton, {}, QPoint(5, 5));
            // Compares the whole list, so one click that opened the address twice would fail.
            EXPECT_EQ(prompt.urls, QStringList{QStringLiteral("https://forum.quorvel.example/")});
        },
        [](CAboutDlg &dialog) { QTest::mouseClick(OkButton(dialog), Qt::LeftButton); });
    // Checked again after closing: OK opened nothing more. It also fails if the box never came up,
    // as the click on the link is made in look.
    EXPECT_EQ(prompt.urls.size(), 1);
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(About, ThePictureIsComposedOverTheDialogBackground)
{
    // ARGB32 holds colours not yet multiplied by alpha, as the blend formula below expects.
    const QImage source = LoadResBitmap(CAboutDlg::IDB_ABOUT).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(source.size(), QSize(100, 100));
    // The picture has clear, opaque and partly clear pixels.
    std::vector<QPoint> partial, opaque, clear;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Alpha 0 is clear, 255 opaque, and 1 to 254 partly clear.
            const int alpha = qAlpha(source.pixel(x, y));
            (alpha == 0 ? clear : alpha == 255 ? opaque : partial).push_back({x, y});
        }
    // Partly clear pixels are the ones that tell real blending from a plain on-or-off mask.
    ASSERT_GT(partial.size(), 100u);
    ASSERT_FALSE(opaque.empty());
    ASSERT_FALSE(clear.empty());

    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    WhileShown(
        [&] { run.Frame()->SendCommand(ID_APP_ABOUT); },
        [&](CAboutDlg &dialog) {
            CAlphaStatic *picture = dialog.Picture();
            ASSERT_NE(picture, nullptr);
            EXPECT_TRUE(picture->isVisible());
            EXPECT_EQ(picture->geometry(), dialog.GetDlgItem(CAboutDlg::IDC_PICTURE)->geometry());
            ASSERT_GE(picture->width(), 100);
            ASSERT_GE(picture->height(), 100);
            const QImage shown = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QColor background = dialog.palette().color(QPalette::Window);
            // Pixel p of the picture is looked up at this corner plus p in the grabbed dialog.
            // That needs the picture to be a direct child, drawn unscaled from its top left, with
            // one image pixel to each widget unit.
            const QPoint at = picture->geometry().topLeft();
            // Counted rather than reported one by one, since up to 10,000 pixels could differ.
            int wrong = 0;
            for (const auto *points : {&partial, &opaque, &clear})
                for (const QPoint &p : *points) {
                    const QRgb src = source.pixel(p);
                    const double a = qAlpha(src) / 255.0;
                    const QRgb got = shown.pixel(at + p);
                    // Source-over blending for one channel. With alpha 128, source 200 and
                    // background 240, a is about 0.502 and the result about 219.9. Alpha 0 gives
                    // the background, 255 the source.
                    auto expect = [&](int s, int b) { return s * a + b * (1 - a); };
                    // Each channel may be off by 2 for rounding: in that example 218 to 221 pass
                    // and 222 does not.
                    if (std::abs(qRed(got) - expect(qRed(src), background.red())) > 2
                        || std::abs(qGreen(got) - expect(qGreen(src), background.green())) > 2
                        || std::abs(qBlue(got) - expect(qBlue(src), background.blue())) > 2)
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0);
        },
        [](CAboutDlg &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
}
