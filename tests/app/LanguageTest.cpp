// The language the program speaks: the built-in Chinese with Qt's own
// texts in Chinese too, the English translation that ships with it chosen
// on the command line or in the View menu for the next start, and
// translation files that are damaged or hostile giving a working program.
#include "AppHarness.h"
#include "Dialog.h"
#include "Languages.h"
#include "MainFrame.h"
#include "Profile.h"
#include "QuorvelDoc.h"
#include "ResourceManager.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the program with different switches, kept settings and translation files, and tells the
// language in force from menus, dialogs and messages. The installed translation belongs to the
// whole process and the kept choice to the stored settings, so both outlive a run; the Language
// fixture clears them after each test. A CTestPrompt stands in for the user: it takes answers in
// advance and records what the program said, including errors meant for the terminal. The two
// LanguageSwitch tests at the end call the parsing and matching functions directly, without
// starting the program.
const QString kFixture = QStringLiteral(QUORVEL_FIXTURES "/Settings.xml.plist");

// Opens the settings under the names the program uses, so the tests can see what a run kept and
// can clear it.
CProfile Settings()
{
    return CProfile(QStringLiteral("Marbrook"), QStringLiteral("Quorvel"));
}

QStringList MenuTitles(CMainFrame *frame)
{
    // A null frame or a missing menu bar gives an empty list. Callers then take value(0), which is
    // an empty string, and get a failed comparison instead of a crash.
    QStringList titles;
    if (auto *bar = frame ? frame->findChild<QMenuBar *>() : nullptr)
        for (QAction *action : bar->actions())
            titles << PlainCaption(action->text());
    return titles;
}

// The modeless find dialog the find command opened.
CDialog *FindDialog()
{
    // Takes the first visible one, so a test destroys the dialog it found before it opens another.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = dynamic_cast<CDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QString SavePromptOnClose(CAppHarness &run, CTestPrompt &prompt)
{
    run.Doc()->SetModifiedFlag(true);
    // The answer has to be queued before close(), which asks and waits for it. Cancel keeps the
    // frame open, so the caller can go on using the run.
    prompt.answers.push_back(IDCANCEL);
    run.Frame()->close();
    return prompt.LastMessage();
}

// Keeps the tests independent although they share one process and one settings store: no kept
// language before a test, and afterwards no kept language, no translation and no data folder of
// its own.
class Language : public ::testing::Test {
protected:
    // Clears the entry here as well as in TearDown, in case an earlier run of the tests was cut
    // off and left one behind.
    void SetUp() override { forget(); }
    void TearDown() override
    {
        forget();
        SetTranslation(nullptr);
        // Done while m_data still exists: the fixture's members are destroyed after TearDown, so
        // the variable does not outlive the folder it names.
        qunsetenv("QUORVEL_COMMON_APPDATA");
    }

    static void forget()
    {
        CProfile profile = Settings();
        profile.Remove(QStringLiteral("Settings"), QStringLiteral("Language"));
        // Writes the removal out before the program opens these settings through a profile of its
        // own.
        profile.Sync();
    }

    // A data folder of the test's own with one translation, <code>/Quorvel.lng.
    void InstallLanguage(const QString &code, const QByteArray &content)
    {
        // A failed ASSERT in this helper returns to the test, which then carries on; the failure
        // is still recorded.
        ASSERT_TRUE(m_data.isValid());
        const QString folder = m_data.filePath(QStringLiteral("Marbrook/Languages/") + code);
        // Succeeds for a folder that is already there, so one test may install the same code
        // repeatedly.
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/Quorvel.lng"));
        // Replaces what an earlier call wrote. The damaged files are all installed as "xx", and a
        // rest of the long one must not follow a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing flushes the content to disk before a run reads it.
        file.close();
        // Names the root of the data folder, not the languages folder below it. It must be set
        // before the harness starts the program, which looks for translations during its start.
        qputenv("QUORVEL_COMMON_APPDATA", m_data.path().toLocal8Bit());
    }

    // Deletes the folder and the installed files when the test object goes.
    QTemporaryDir m_data;
};

} // namespace

TEST_F(Language, BuiltInTextsAndQtsOwnAreChinese)
{
    CTestPrompt prompt;
    CAppHarness run({kFixture});
    ASSERT_TRUE(run.started);
    // No translation object means that the built-in texts are in use.
    EXPECT_EQ(Translation(), nullptr);
    EXPECT_EQ(MenuTitles(run.Frame()),
              (QStringList{QStringLiteral("文件"), QStringLiteral("编辑"), QStringLiteral("查看"), QStringLiteral("帮助")}));
    // Standard buttons, the file and print dialogs: Qt's catalogue.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("是(&Y)"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    // A default-constructed QLocale is the default the program has set, not necessarily that of
    // the system running the tests.
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    // The editing component's context menu: the resources.
    EXPECT_EQ(QCoreApplication::translate("ContextMenu", "Undo"), QStringLiteral("撤销"));
    EXPECT_EQ(QCoreApplication::translate("ContextMenu", "Select All"), QStringLiteral("全选"));
    EXPECT_EQ(SavePromptOnClose(run, prompt), QStringLiteral("将更改文件保存到 Settings.xml.plist?"));
}

TEST_F(Language, EnglishOnTheCommandLineForThisRunOnly)
{
    // Separate and joined spelling, hyphen and underscore, upper and lower case: all five must end
    // up with the same English file.
    const QStringList switches[] = {{QStringLiteral("--language"), QStringLiteral("en")},
                                    {QStringLiteral("--language=en")},
                                    {QStringLiteral("--language"), QStringLiteral("en-GB")},
                                    // Only "en" is shipped: a code with a territory takes its language's file.
                                    {QStringLiteral("--language"), QStringLiteral("en_US")},
                                    {QStringLiteral("--language=EN-us")}};
    for (const QStringList &given : switches) {
        // Each start is a process of its own, with no translation yet.
        SetTranslation(nullptr);
        CTestPrompt prompt;
        // The switch stands before the file here, so a code left among the arguments would be
        // taken for the file to open.
        CAppHarness run(given + QStringList{kFixture});
        ASSERT_TRUE(run.started) << qPrintable(given.join(' '));
        // The switch is no file name: the fixture is what opened.
        EXPECT_EQ(run.Doc()->GetPathName(), kFixture);
        ASSERT_NE(Translation(), nullptr);
        // 0x409 is English (United States), also when en-GB was asked for: the number comes from
        // the file that was loaded, not from the code given.
        EXPECT_EQ(Translation()->LangId(), 0x409u);
        EXPECT_EQ(MenuTitles(run.Frame()), (QStringList{QStringLiteral("File"), QStringLiteral("Edit"),
                                                        QStringLiteral("View"), QStringLiteral("Help")}));
        // translate() returns the source text when no catalogue has it, so the unchanged "&Yes"
        // shows that the Chinese catalogue is not in force.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
        EXPECT_EQ(QCoreApplication::translate("ContextMenu", "Undo"), QStringLiteral("Undo"));
        EXPECT_EQ(QLocale().language(), QLocale::English);
        // A dialog.
        run.Frame()->SendCommand(ID_EDIT_FIND);
        CAppHarness::ProcessEvents();
        CDialog *find = FindDialog();
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(find->windowTitle(), QStringLiteral("Find"));
        // The next pass searches the visible windows again and must not meet this dialog.
        find->DestroyWindow();
        EXPECT_EQ(SavePromptOnClose(run, prompt), QStringLiteral("Save changes to Settings.xml.plist?"));
        // Nothing was kept for the next start.
        EXPECT_FALSE(Settings().Contains(QStringLiteral("Settings"), QStringLiteral("Language")));
    }
    // The next start, a process of its own, has no translation yet.
    SetTranslation(nullptr);
    CTestPrompt prompt;
    // Started without the switch, to show that the English runs before it left nothing behind.
    CAppHarness plain({kFixture});
    EXPECT_EQ(Translation(), nullptr);
    EXPECT_EQ(MenuTitles(plain.Frame()).value(0), QStringLiteral("文件"));
}

TEST_F(Language, TheViewMenuChoiceIsKeptForTheNextStart)
{
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        // With nothing kept, the built-in language carries the check mark.
        EXPECT_EQ(run.Frame()->UpdateCommand(ID_LANGUAGE_CHINESE).m_nCheck, 1);
        EXPECT_EQ(run.Frame()->UpdateCommand(ID_LANGUAGE_ENGLISH).m_nCheck, 0);
        EXPECT_TRUE(run.Frame()->UpdateCommand(ID_LANGUAGE_ENGLISH).m_bEnabled);
        EXPECT_TRUE(run.Frame()->SendCommand(ID_LANGUAGE_ENGLISH));
        // Compared with the resource as this run loads it, because the message still comes in the
        // language the run started with.
        EXPECT_EQ(prompt.LastMessage(), LoadResString(IDS_LANGUAGE_NEXT_START));
        // The mark follows the choice; the texts change at the next start.
        EXPECT_EQ(run.Frame()->UpdateCommand(ID_LANGUAGE_ENGLISH).m_nCheck, 1);
        EXPECT_EQ(run.Frame()->UpdateCommand(ID_LANGUAGE_CHINESE).m_nCheck, 0);
        EXPECT_EQ(MenuTitles(run.Frame()).value(0), QStringLiteral("文件"));
        // Choosing it again says nothing more.
        const size_t shown = prompt.messages.size();
        run.Frame()->SendCommand(ID_LANGUAGE_ENGLISH);
        EXPECT_EQ(prompt.messages.size(), shown);
    }
    // Read after the block has ended the first run, so this is what the next start will find.
    EXPECT_EQ(Settings().GetString(QStringLiteral("Settings"), QStringLiteral("Language")), QStringLiteral("en"));
    {
        CTestPrompt prompt;
        // No switch and no SetTranslation: English can come from the kept entry alone.
        CAppHarness run;
        ASSERT_TRUE(run.started);
        EXPECT_EQ(MenuTitles(run.Frame()).value(0), QStringLiteral("File"));
        EXPECT_EQ(run.Frame()->UpdateCommand(ID_LANGUAGE_ENGLISH).m_nCheck, 1);
        run.Frame()->SendCommand(ID_LANGUAGE_CHINESE);
        // In English although Chinese was just chosen, since this run goes on speaking the
        // language it started with.
        EXPECT_EQ(prompt.LastMessage(), QStringLiteral("Quorvel will use the chosen language the next time it starts."));
    }
    {
        // The command line still wins over the kept choice.
        CTestPrompt prompt;
        // The kept choice is Chinese by now, so the English menu can come from the switch alone.
        CAppHarness run({QStringLiteral("--language"), QStringLiteral("en")});
        EXPECT_EQ(MenuTitles(run.Frame()).value(0), QStringLiteral("File"));
    }
    CTestPrompt prompt;
    // Back to the kept Chinese, so the switch of the run before did not replace it. The null
    // translation shows that the start itself drops the one which that run installed, as nothing
    // here resets it.
    CAppHarness run;
    EXPECT_EQ(MenuTitles(run.Frame()).value(0), QStringLiteral("文件"));
    EXPECT_EQ(Translation(), nullptr);
}

TEST_F(Language, AChoiceOfTheBuiltInLanguageSetsAsideATranslationInstalledBefore)
{
    auto other = std::make_unique<CResourceManager>();
    // 57345 is the value of AFX_IDS_IDLEMESSAGE. Were this translation still in force after the
    // start, the last check would read "Ready".
    ASSERT_TRUE(other->LoadData("<resource LANGID=\"0x409\"><string id=\"57345\" value=\"Ready\"/></resource>"));
    // Hands the object over; other is null from here on.
    SetTranslation(std::move(other));
    CTestPrompt prompt;
    CAppHarness run({QStringLiteral("--language"), QStringLiteral("zh")});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(Translation(), nullptr);
    EXPECT_EQ(LoadResString(AFX_IDS_IDLEMESSAGE), QStringLiteral("就绪"));
}

TEST_F(Language, UnknownOrUnsafeCodesEndTheRunWithAnErrorOnTheTerminal)
{
    // Gives the program a languages folder with one translation, which is why each message below
    // offers zh_CN and en.
    InstallLanguage(QStringLiteral("en"), "<resource LANGID=\"0x409\"><string id=\"57345\" value=\"Ready\"/></resource>");
    // A file outside the languages folder that a path in the code would reach.
    QFile outside(m_data.filePath(QStringLiteral("Quorvel.lng")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("<resource LANGID=\"0x409\"><string id=\"57345\" value=\"Escaped\"/></resource>");
    outside.close();
    struct Case {
        QStringList arguments;
        QString error;
    };
    // An unknown code and a missing one give different messages. "e" shows that the beginning of a
    // known code is not enough for a match.
    const Case cases[] = {
        {{"--language", "tlh"}, "没有“tlh”这种语言。可用的语言: zh_CN, en"},
        {{"--language", "../../.."}, "没有“../../..”这种语言。可用的语言: zh_CN, en"},
        {{"--language", "en/../.."}, "没有“en/../..”这种语言。可用的语言: zh_CN, en"},
        {{"--language", "e"}, "没有“e”这种语言。可用的语言: zh_CN, en"},
        {{"--language="}, "--language 后面要有语言代码, 可用的语言: zh_CN, en"},
        {{"--language"}, "--language 后面要有语言代码, 可用的语言: zh_CN, en"},
    };
    for (const Case &c : cases) {
        CTestPrompt prompt;
        // The fixture goes first so that the bare "--language" is the last argument. With a file
        // after it, the file name would be taken as the code.
        CAppHarness run(QStringList{kFixture} + c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_FALSE(run.started) << name;
        EXPECT_EQ(run.app->m_nExitCode, 2) << name;
        // The run ends before a main window is made.
        EXPECT_EQ(run.Frame(), nullptr) << name;
        EXPECT_TRUE(prompt.messages.empty()) << name;
        // Compares the whole list, so a second error line would fail as well.
        EXPECT_EQ(prompt.terminalErrors, QStringList{c.error}) << name;
        // Nothing was read from outside the languages folder.
        EXPECT_EQ(LoadResString(AFX_IDS_IDLEMESSAGE), QStringLiteral("就绪")) << name;
    }
}

TEST_F(Language, DamagedTranslationsStartWithTheBuiltInTexts)
{
    struct Case {
        const char *what;
        QByteArray content;
        QString firstMenu;   // what the menu bar then starts with
        QString findTitle;   // the find dialog's title
    };
    // The menu element is left open on purpose: the cases append more popups or the closing tag,
    // or break off after it.
    const QByteArray english = "<string id=\"57345\" value=\"Ready\"/>"
                               "<menu id=\"128\"><popup caption=\"File\"><menuitem id=\"57665\" caption=\"Exit\"/></popup>"
                               "<popup caption=\"Edit\"><menuitem id=\"57636\" caption=\"Find\"/></popup>";
    // The damage decides how much falls back. Deep nesting leaves the menu usable, so "File"
    // appears, while the find dialog, absent from that file, keeps its built-in title. A dialog
    // with impossible geometry is dropped as a whole, title included: "Find" in the file, the
    // Chinese title on screen. The file cut short is refused entirely, although its menu was
    // complete before the break.
    const Case cases[] = {
        {"menus nested 100,000 deep",
         "<resource LANGID=\"0x409\">" + english + QByteArray("<popup caption=\"P\">").repeated(100000) +
             QByteArray("</popup>").repeated(100000) + "</menu></resource>",
         QStringLiteral("File"), QStringLiteral("寻找")},
        {"a find dialog of negative size",
         "<resource LANGID=\"0x409\"><dialog id=\"134\" caption=\"Find\" position=\"0 0 -301 -89\" "
         "style=\"0x80C800C0\"/></resource>",
         QStringLiteral("文件"), QStringLiteral("寻找")},
        {"a find dialog with its buttons far outside",
         "<resource LANGID=\"0x409\"><dialog id=\"134\" caption=\"Find\" position=\"0 0 301 89\" style=\"0x80C800C0\">"
         "<control id=\"1\" class=\"BUTTON\" caption=\"Find Next\" position=\"30000 30000 61 14\" "
         "style=\"0x50010001\"/></dialog></resource>",
         QStringLiteral("文件"), QStringLiteral("寻找")},
        {"a file cut short",
         "<resource LANGID=\"0x409\">" + english + "</menu><dialog id=\"134\" caption=\"Find\"",
         QStringLiteral("文件"), QStringLiteral("寻找")},
    };
    for (const Case &c : cases) {
        InstallLanguage(QStringLiteral("xx"), c.content);
        CTestPrompt prompt;
        CAppHarness run({QStringLiteral("--language"), QStringLiteral("xx"), kFixture});
        // A damaged file must not end the run the way an unknown code does.
        ASSERT_TRUE(run.started) << c.what;
        EXPECT_EQ(MenuTitles(run.Frame()).value(0), c.firstMenu) << c.what;
        run.Frame()->SendCommand(ID_EDIT_FIND);
        CAppHarness::ProcessEvents();
        CDialog *find = FindDialog();
        ASSERT_NE(find, nullptr) << c.what;
        EXPECT_EQ(find->windowTitle(), c.findTitle) << c.what;
        EXPECT_TRUE(find->isVisible()) << c.what;
        // Lower bounds well under the usual size: they catch a dialog that took its size from a
        // negative or empty rectangle.
        EXPECT_GT(find->width(), 100) << c.what;
        EXPECT_GT(find->height(), 50) << c.what;
        find->DestroyWindow();
        // The translation would otherwise stay installed for the next case, whose result has to
        // come from its own file.
        SetTranslation(nullptr);
    }
}

TEST(LanguageSwitch, IsTakenOutOfTheArgumentsUpToTheEndOfTheSwitches)
{
    struct Case {
        QStringList given;
        // Two kinds of nothing: nullopt when there is no switch, an empty string when the switch
        // has no code, which the program reports as an error.
        std::optional<QString> code;
        QStringList left;
    };
    // In the third case the later code wins and both pairs are taken out, leaving an empty list.
    // After "--" nothing is a switch any more, so "--language" and "en" stay, and so does the "--"
    // itself.
    const Case cases[] = {
        {{"--language", "en", "a.plist"}, "en", {"a.plist"}},
        {{"a.plist", "--language=en"}, "en", {"a.plist"}},
        {{"--language", "en", "--language", "zh"}, "zh", {}},
        {{"--language"}, "", {}},
        {{"--language="}, "", {}},
        {{"--", "--language", "en"}, std::nullopt, {"--", "--language", "en"}},
        {{"-p", "a.plist"}, std::nullopt, {"-p", "a.plist"}},
    };
    for (const Case &c : cases) {
        // A copy, because the function removes what it takes from the list it is given, while the
        // failure message still needs the original.
        QStringList arguments = c.given;
        EXPECT_EQ(TakeLanguageSwitch(arguments), c.code) << qPrintable(c.given.join(' '));
        EXPECT_EQ(arguments, c.left) << qPrintable(c.given.join(' '));
    }
}

TEST(LanguageSwitch, CodesMatchTheirLanguage)
{
    EXPECT_TRUE(IsBuiltinLanguage(QStringLiteral("zh")));
    EXPECT_TRUE(IsBuiltinLanguage(QStringLiteral("zh-cn")));
    EXPECT_TRUE(IsBuiltinLanguage(QStringLiteral("zh_CN")));
    EXPECT_FALSE(IsBuiltinLanguage(QStringLiteral("zh_TW")));
    EXPECT_FALSE(IsBuiltinLanguage(QStringLiteral("en")));
    // A code without a territory matches any territory of its language, but two different
    // territories do not match each other.
    EXPECT_TRUE(SameLanguage(QStringLiteral("en"), QStringLiteral("en_US")));
    EXPECT_FALSE(SameLanguage(QStringLiteral("en_GB"), QStringLiteral("en_US")));
    EXPECT_FALSE(SameLanguage(QStringLiteral("zh_CN"), QStringLiteral("zh_TW")));
    EXPECT_EQ(LocaleNameOfLangId(0x804), QStringLiteral("zh_CN"));
    EXPECT_EQ(LocaleNameOfLangId(0x409), QStringLiteral("en_US"));
    // An unknown number gives an empty name, not a guess.
    EXPECT_EQ(LocaleNameOfLangId(0x1234), QString());
}
