// Printing from the command line and print setup: a real print into PDF
// files (the stand-in user's printers), read back with poppler's tools.
#include "AppHarness.h"
#include "MainFrame.h"
#include "PdfFiles.h"
#include "PrintSetup.h"
#include "Profile.h"
#include "QuorvelDoc.h"
#include "TestFiles.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override { prompt.printFolder = folder.path(); }
    QTemporaryDir folder;
    CTestPrompt prompt;
    const QString file = FixturePath(QStringLiteral("Settings.xml.plist"));
};
} // namespace

TEST_F(PrintTest, PrintSwitchPrintsTheFileToTheDefaultPrinterWithoutTheWindow)
{
    for (const QString &option : {QStringLiteral("-p"), QStringLiteral("/p"), QStringLiteral("-print")}) {
        // The three passes share one prompt, so the list is emptied for printed[0] to be the print
        // of this pass.
        prompt.printed.clear();
        CAppHarness start({option, file});
        EXPECT_FALSE(start.started) << option.toStdString();  // the program ends after printing
        // started is false after a failure too; the exit code is what tells a finished print from
        // a failed one.
        EXPECT_EQ(start.app->m_nExitCode, 0) << option.toStdString();
        ASSERT_NE(start.Frame(), nullptr);
        EXPECT_FALSE(start.Frame()->isVisible());
        EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
        ASSERT_EQ(prompt.printed.size(), 1);
        const QString text = PdfText(prompt.printed[0]);
        EXPECT_TRUE(text.contains(QStringLiteral("<key>Version</key>"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("<integer>102</integer>")));
    }
}

TEST_F(PrintTest, PrintToSwitchUsesTheNamedPrinter)
{
    // The only named printer, so the name in the arguments has to reach the choice of printer.
    // Driver and port follow it as further arguments and must not disturb the print.
    prompt.printerNames = {QStringLiteral("Office PDF")};
    CAppHarness start({QStringLiteral("-pt"), file, QStringLiteral("Office PDF"), QStringLiteral("driver"), QStringLiteral("port")});
    EXPECT_EQ(start.app->m_nExitCode, 0);
    ASSERT_EQ(prompt.printed.size(), 1);
    EXPECT_TRUE(PdfText(prompt.printed[0]).contains(QStringLiteral("<key>Version</key>")));
}

TEST_F(PrintTest, PrintSwitchFailuresSayWhyOnTheTerminalWithoutADialog)
{
    struct Case {
        const char *name;
        QStringList arguments;
        bool defaultPrinter;
        // Empty when the wording is not checked; one error on the terminal is still required then.
        QString message;
    };
    const QString missing = folder.filePath(QStringLiteral("missing.plist"));
    const Case cases[] = {
        {"no such printer", {QStringLiteral("-pt"), file, QStringLiteral("Nowhere")}, true, QStringLiteral("找不到打印机“Nowhere”。")},
        {"no printer at all", {QStringLiteral("-p"), file}, false, QStringLiteral("没有可用的打印机。")},
        {"file not opened", {QStringLiteral("-p"), missing}, true, QStringLiteral("Error creating dictionary from given plist file.")},
        {"not a list", {QStringLiteral("-p"), FixturePath(QStringLiteral("NotAPlist.plist"))}, true, {}},
        {"no file", {QStringLiteral("-p")}, true, QStringLiteral("没有指定要打印的文件。")},
    };
    for (const Case &c : cases) {
        // A fresh user for each case, so errors from one case are not counted in the next. The
        // checks below read this one, not the fixture's prompt.
        CTestPrompt user;
        user.printFolder = c.defaultPrinter ? folder.path() : QString();
        CAppHarness start(c.arguments);
        EXPECT_FALSE(start.started) << c.name;
        EXPECT_EQ(start.app->m_nExitCode, 1) << c.name;
        EXPECT_TRUE(user.printed.isEmpty()) << c.name;
        // No window is shown, so no box waits for the user.
        EXPECT_TRUE(user.messages.empty()) << c.name << ": " << qPrintable(user.LastMessage());
        // Must hold before the first error is read below.
        ASSERT_EQ(user.terminalErrors.size(), 1) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(user.terminalErrors[0], c.message) << c.name;
        }
        // The cases fail at different points, so there may be no frame at all, or one that was
        // never shown.
        EXPECT_TRUE(!start.Frame() || !start.Frame()->isVisible()) << c.name;
    }
}

TEST_F(PrintTest, PrintSetupChoosesThePageOfEveryLaterPrint)
{
    CAppHarness start({file});
    ASSERT_TRUE(start.started);
    EXPECT_TRUE(start.IsEnabled(ID_FILE_PRINT_SETUP));

    // Cancelled: nothing changes.
    ASSERT_TRUE(start.Frame()->SendCommand(ID_FILE_PRINT_SETUP));
    ASSERT_TRUE(start.Frame()->SendCommand(ID_FILE_PRINT));
    ASSERT_EQ(prompt.printed.size(), 1);
    const QString before = PdfPageSize(prompt.printed[0]);

    // A5 is 148 x 210 mm. On its side that is 210 * 72 / 25.4 = 595 points wide and 148 * 72 /
    // 25.4 = 420 points high, the size expected below.
    prompt.pageLayout = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                    QPageLayout::Millimeter);
    ASSERT_TRUE(start.Frame()->SendCommand(ID_FILE_PRINT_SETUP));
    // Counts the cancelled dialog too, which shows that the first command did open one.
    EXPECT_EQ(prompt.dialogTitles.count(QStringLiteral("page setup")), 2);
    // Takes the answer away, so the prints below can get their page from the program alone.
    prompt.pageLayout.reset();

    ASSERT_TRUE(start.Frame()->SendCommand(ID_FILE_PRINT));
    ASSERT_TRUE(start.Frame()->SendCommand(ID_FILE_PRINT_PREVIEW));
    ASSERT_TRUE(start.Frame()->SendCommand(ID_FILE_PRINT_DIRECT));
    // One print from before the choice and one from each of the three commands.
    ASSERT_EQ(prompt.printed.size(), 4);
    // If the default page had this size already, the loop below would prove nothing.
    EXPECT_NE(before, QStringLiteral("595 x 420"));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(PdfPageSize(prompt.printed[i]), QStringLiteral("595 x 420")) << i;
    EXPECT_TRUE(PdfText(prompt.printed[1]).contains(QStringLiteral("<key>Version</key>")));
}

TEST_F(PrintTest, TheChosenPageIsKeptForTheNextStart)
{
    {
        // The block ends this run, so the next one can know the page from the settings alone.
        CAppHarness start({file});
        ASSERT_TRUE(start.started);
        // Side margins of 10 mm and top and bottom margins of 12 mm, so that a mix-up of the two
        // would show in the ink position.
        prompt.pageLayout = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(10, 12, 10, 12),
                                        QPageLayout::Millimeter);
        ASSERT_TRUE(start.Frame()->SendCommand(ID_FILE_PRINT_SETUP));
        prompt.pageLayout.reset();
    }
    CAppHarness again({file});
    ASSERT_TRUE(again.started);
    ASSERT_TRUE(again.Frame()->SendCommand(ID_FILE_PRINT));
    ASSERT_EQ(prompt.printed.size(), 1);
    EXPECT_EQ(PdfPageSize(prompt.printed[0]), QStringLiteral("595 x 420"));
    const QRectF ink = PdfInkBox(prompt.printed[0], 1);
    // 10 mm is 28.3 points and 12 mm is 34.0. The ink begins where the glyphs do, not exactly at
    // the margin, so some slack is needed, and more of it at the top.
    EXPECT_NEAR(ink.left(), 10 * 72 / 25.4, 3);
    EXPECT_NEAR(ink.top(), 12 * 72 / 25.4, 6);
    // The next test of this run starts on the default page again.
    CProfile(QStringLiteral("Marbrook"), QStringLiteral("Quorvel")).Remove(QStringLiteral("Settings"), QStringLiteral("PageSetup"));
}

TEST(PageSetupText, OnlyASensiblePageComesBackFromTheSettings)
{
    // The fields are sheet width and height, orientation (0 upright, 1 on its side), then the
    // left, top, right and bottom margins, in millimetres. The sheet is given upright even when
    // turned: 148 210 with a 1 is A5 landscape. In the case of the wide margins 110 + 110 = 220
    // exceeds the width of 210. "nan" and "1e9" can be read as numbers, so they have to be refused
    // by range.
    const std::pair<const char *, bool> cases[] = {
        {"210 297 0 15 15 15 15", true},
        {"148 210 1 10 12 10 12", true},
        {"210 297 0 15 15 15", false},          // a field short
        {"210 297 2 15 15 15 15", false},       // no such orientation
        {"0 297 0 0 0 0 0", false},             // no width
        {"210 297 0 110 15 110 15", false},     // margins wider than the sheet
        {"210 297 0 -1 15 15 15", false},
        {"210 nan 0 15 15 15 15", false},
        {"1e9 297 0 15 15 15 15", false},
        {"", false},
    };
    for (const auto &[text, sensible] : cases) {
        const std::optional<QPageLayout> layout = CPrintSetup::PageFromText(QLatin1String(text));
        EXPECT_EQ(layout.has_value(), sensible) << text;
        if (layout) {
            // Writing the page back must give the same text, so a page does not drift when it is
            // loaded and saved again.
            EXPECT_EQ(CPrintSetup::PageText(*layout), QLatin1String(text)) << text;
        }
    }
}
