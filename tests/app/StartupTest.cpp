// Start-up as the user meets it: the empty start document, the settings
// key, the recent-file list, the translation file, the desktop registration.
#include "AppHarness.h"
#include "DocTemplate.h"
#include "MainFrame.h"
#include "Profile.h"
#include "QuorvelDoc.h"
#include "ResourceManager.h"
#include "ShellRegistration.h"
#include "TestFiles.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <vector>

// The start document has a title but no text and no path, so the commands that need a file are off
// while Open stays on. The prompt is declared before the harness here, as in the other tests: it
// is there for messages during the start and is destroyed only after the program has ended.
TEST(Startup, WithoutArgumentsShowsTheStartDocument)
{
    CTestPrompt prompt;
    CAppHarness run;
    // A start that fails has put its reason into the prompt, so the last message is printed with
    // the failure.
    ASSERT_TRUE(run.started) << prompt.LastMessage().toStdString();
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(run.Frame()->isVisible());
    EXPECT_EQ(run.Frame()->windowTitle(), QStringLiteral("Veskora - Quorvel 1.0.2"));
    // The pointer itself must be null: the start document holds no text at all, which is not the
    // same as holding an empty text.
    EXPECT_EQ(run.Doc()->m_pszXml, nullptr);
    EXPECT_TRUE(run.Doc()->GetPathName().isEmpty());
    EXPECT_FALSE(run.Doc()->IsModified());
    for (unsigned id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EDIT_FIND, ID_EDIT_REPEAT, ID_EDIT_REPLACE})
        EXPECT_FALSE(run.IsEnabled(id)) << id;
    EXPECT_TRUE(run.IsEnabled(ID_FILE_OPEN));

    // Opening a file enables what needs one.
    ASSERT_NE(run.app->OpenDocumentFile(FixturePath(QStringLiteral("Settings.xml.plist"))), nullptr);
    // The same five commands as above, now on. Checked both ways, the result shows that the open
    // file decides, and not commands that are off for some other reason.
    for (unsigned id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EDIT_FIND, ID_EDIT_REPEAT, ID_EDIT_REPLACE})
        EXPECT_TRUE(run.IsEnabled(id)) << id;
}

TEST(Startup, MenuBarComesFromTheResources)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    // The popups are collected in menu order and compared as a whole list, so a missing, extra or
    // moved popup fails as well as a wrong caption.
    QStringList popups;
    for (QAction *action : run.Frame()->menuBar()->actions())
        popups << action->text();
    // Each with its access key, as the Chinese editions of the desktop write them.
    EXPECT_EQ(popups, (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("编辑(&E)"), QStringLiteral("查看(&V)"),
                                   QStringLiteral("帮助(&H)")}));
    QAction *open = run.Frame()->CommandAction(ID_FILE_OPEN);
    // The shortcut appears twice: after the tab in the text, where the menu shows it, and as the
    // key sequence that acts. A change to one needs the other changed too. Status tip and tool tip
    // are separate texts as well, the first naming the file and the second only the verb.
    EXPECT_EQ(open->text(), QStringLiteral("打开(&O)...\tCtrl+O"));
    EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(open->statusTip(), QStringLiteral("打开文件"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("打开"));
}

TEST(Startup, OpenCommandAsksWithTheTemplatesFilter)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    // The name queued here is what the file dialog returns, so it has to be in place before the
    // command is sent. The prompt records title and filter at the same index for each dialog
    // shown.
    prompt.fileNames.push_back(FixturePath(QStringLiteral("Settings.binary.plist")));
    EXPECT_TRUE(run.Frame()->SendCommand(ID_FILE_OPEN));
    ASSERT_EQ(prompt.dialogTitles.size(), 1);
    EXPECT_EQ(prompt.dialogTitles[0], QStringLiteral("打开"));
    EXPECT_EQ(prompt.dialogFilters[0], QStringLiteral("plist 文件 (*.plist);;所有文件 (*)"));
    EXPECT_EQ(run.Doc()->m_nFormat, 200);
    EXPECT_EQ(run.Frame()->windowTitle(), QStringLiteral("Settings.binary.plist - Quorvel 1.0.2"));
}

TEST(Startup, RecentFileListKeepsFourMostRecentFirst)
{
    QTemporaryDir scratch;
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        const QString path = scratch.filePath(QStringLiteral("list%1.plist").arg(i));
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("Settings.xml.plist")), path));
        files << path;
    }
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        for (const QString &f : files)
            ASSERT_NE(run.app->OpenDocumentFile(f), nullptr);
        run.app->OpenDocumentFile(files[3]);  // again: moves to the top, no duplicate
        // After six opens the list is 5, 4, 3, 2, with 0 and 1 pushed out. Opening 3 again lifts
        // it to the front and closes the gap: 3, 5, 4, 2. Had it been added as a new entry, 2
        // would have dropped off the end.
        const QStringList expected{files[3], files[5], files[4], files[2]};
        EXPECT_EQ(run.app->GetRecentFileList()->Files(), expected);
    }  // exit writes the list back
    CProfile profile(QStringLiteral("Marbrook"), QStringLiteral("Quorvel"));
    // The first and last entries pin the stored order, and File5 must be absent because the list
    // ends at four. Entries are numbered from 1 in the profile but from 0 in files.
    EXPECT_EQ(profile.GetString(QStringLiteral("Recent File List"), QStringLiteral("File1")), files[3]);
    EXPECT_EQ(profile.GetString(QStringLiteral("Recent File List"), QStringLiteral("File4")), files[2]);
    EXPECT_FALSE(profile.Contains(QStringLiteral("Recent File List"), QStringLiteral("File5")));

    // The next start reads it, and the recent-file command opens the entry.
    CTestPrompt prompt;
    CAppHarness again;
    ASSERT_TRUE(again.started);
    EXPECT_EQ(again.app->GetRecentFileList()->GetCount(), 4);
    // Recent-file commands are numbered on from ID_FILE_MRU_FILE1, so an offset of 3 is the fourth
    // and last entry and an offset of 4 has nothing behind it. The offset of 1 sent below is the
    // second entry, files[5].
    EXPECT_TRUE(again.IsEnabled(ID_FILE_MRU_FILE1 + 3));
    EXPECT_FALSE(again.IsEnabled(ID_FILE_MRU_FILE1 + 4));
    EXPECT_TRUE(again.Frame()->SendCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(again.Doc()->GetPathName(), files[5]);
}

// The file written here gives string 61440 and menu 128, which the checks look up as
// AFX_IDS_OPENFILE and IDR_MAINFRAME. Strings fall back to the built-in text one by one, while a
// menu in the file takes the place of the whole built-in menu.
TEST(Startup, TranslationReplacesStringsAndMenusByNumber)
{
    // A stem of its own, so parallel tests never see this file.
    const QString stem = QStringLiteral("QuorvelLangTest%1").arg(QCoreApplication::applicationPid());
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + stem + QStringLiteral(".lng");
    ASSERT_TRUE(WriteFileBytes(path, QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<resource LANGID=\"0x409\">\n"
        "  <string id=\"61440\" value=\"Open\"/>\n"
        "  <menu id=\"128\">\n"
        "    <popup caption=\"File\">\n"
        "      <menuitem id=\"57601\" caption=\"Open...&#9;Ctrl+O\"/>\n"
        "      <menuitem separator=\"1\"/>\n"
        "      <menuitem id=\"57665\" caption=\"Exit\"/>\n"
        "    </popup>\n"
        "  </menu>\n"
        "</resource>\n")));
    // A failed ASSERT returns from the test at once, so the clean-up sits in a destructor. The
    // translation is shared by the whole process, and later tests that expect the built-in strings
    // would see this one if it stayed set.
    struct Cleanup {
        QString path;
        ~Cleanup() { QFile::remove(path); SetTranslation(nullptr); }
    } cleanup{path};

    // The application object is never run: loading a language file needs no window. The missing
    // file is tried first, while no translation is set, so the null check shows that a failed load
    // sets none.
    CQuorvelApp app;
    EXPECT_FALSE(app.LoadLanguageFile(stem + QStringLiteral("-missing")));
    EXPECT_EQ(Translation(), nullptr);
    ASSERT_TRUE(app.LoadLanguageFile(stem));
    EXPECT_EQ(LoadResString(AFX_IDS_OPENFILE), QStringLiteral("Open"));
    EXPECT_EQ(LoadResString(AFX_IDS_SAVEFILE), QStringLiteral("另存为"));  // not in the file: built in
    const CMenuEntry *menu = LoadResMenu(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    // One popup, not the four built in, shows that the menus are not merged.
    ASSERT_EQ(menu->items.size(), 1u);
    EXPECT_EQ(menu->items[0].caption, QStringLiteral("File"));
    ASSERT_EQ(menu->items[0].items.size(), 3u);
    // The XML reference for character 9 arrives as a real tab, which divides the caption from its
    // shortcut as in the built-in menus.
    EXPECT_EQ(menu->items[0].items[0].caption, QStringLiteral("Open...\tCtrl+O"));
    EXPECT_TRUE(menu->items[0].items[1].separator);

    // A file that is not a resource file is ignored.
    SetTranslation(nullptr);
    // This text breaks off inside a tag, so it cannot be parsed. The translation was cleared just
    // before. Otherwise the string from the earlier load would still be found, and the check for
    // the built-in one would fail.
    ASSERT_TRUE(WriteFileBytes(path, QByteArrayLiteral("<resource><string")));
    EXPECT_FALSE(app.LoadLanguageFile(stem));
    EXPECT_EQ(LoadResString(AFX_IDS_OPENFILE), QStringLiteral("打开"));
}

// Several starts in turn work on the same user folders, each finding what the one before left: a
// first registration, a repeat with nothing to do, a start that meets another program's default,
// and an unregistration. Their order therefore matters.
TEST(Startup, RegistersTheFileTypeWithTheDesktopOnlyRewritingChanges)
{
    CTestPrompt prompt;
    // Only the paths are worked out while the program runs. The files are read after the block,
    // because registration is put off during the start and is certain to be finished only when the
    // harness has ended.
    QString mimeFile, desktopFile;
    {
        CAppHarness run;
        ASSERT_TRUE(run.started);
        CShellFileType type;
        type.mimeType = QStringLiteral("application/x-propertylist");
        // The desktop entry is named after the running executable, here the test program itself.
        // The id must be built the same way as the program builds it, or the paths below would
        // point at files that nobody writes.
        type.desktopId = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".desktop");
        mimeFile = ShellMimePackagePath(type);
        desktopFile = ShellDesktopEntryPath(type);
    }
    const QByteArray mime = ReadFileBytes(mimeFile);
    EXPECT_TRUE(mime.contains("<comment>Property List File</comment>")) << mime.toStdString();
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.plist\"/>"));
    const QByteArray desktop = ReadFileBytes(desktopFile);
    EXPECT_TRUE(desktop.contains("MimeType=application/x-propertylist;"));
    EXPECT_TRUE(desktop.contains(QCoreApplication::applicationFilePath().toUtf8()));
    const QByteArray apps = ReadFileBytes(ShellMimeAppsPath());
    EXPECT_TRUE(apps.contains("application/x-propertylist=" + QFileInfo(desktopFile).fileName().toUtf8() + ";"));

    // A second start leaves unchanged files alone.
    const QDateTime stamp = QFileInfo(mimeFile).lastModified();
    { CAppHarness again; ASSERT_TRUE(again.started); }
    EXPECT_EQ(QFileInfo(mimeFile).lastModified(), stamp);

    // Another program that is the default stays the default.
    ASSERT_TRUE(WriteFileBytes(ShellMimeAppsPath(), "[Default Applications]\napplication/x-propertylist=other.desktop;\n"));
    { CAppHarness again; ASSERT_TRUE(again.started); }
    // The whole file is compared, so the start may not add even a second association beside the
    // other program's.
    EXPECT_EQ(ReadFileBytes(ShellMimeAppsPath()), QByteArray("[Default Applications]\napplication/x-propertylist=other.desktop;\n"));

    // --unregister removes the program's entries and ends the start.
    CAppHarness unregister({QStringLiteral("--unregister")});
    EXPECT_FALSE(unregister.started);
    // A start that did not go on is no failure here. The exit code of 0 tells a command that did
    // its work from a start that broke off.
    EXPECT_EQ(unregister.app->m_nExitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(mimeFile));
    EXPECT_FALSE(QFileInfo::exists(desktopFile));
}

TEST(Startup, FailedOpenEndsWithAFailureStatus)
{
    CTestPrompt prompt;
    // No harness here, because the value that Run returns is itself under test: it becomes the
    // status of the process. The user is told once, and no main window is left behind.
    CQuorvelApp app;
    app.m_arguments = {FixturePath(QStringLiteral("NotAPlist.plist"))};
    EXPECT_NE(app.Run(), 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    ASSERT_EQ(prompt.messages.size(), 1u);
}

TEST(Startup, DroppedFilesOpenInTurnAfterTheSavePrompt)
{
    CTestPrompt prompt;
    CAppHarness run({FixturePath(QStringLiteral("Settings.xml.plist"))});
    ASSERT_TRUE(run.started);
    run.Doc()->SetModifiedFlag(true);
    prompt.answers.push_back(IDNO);

    EXPECT_TRUE(run.Frame()->acceptDrops());
    // The save prompt takes the queued No, then the first file fails and the second still opens.
    // With just two messages in all, the prompt is not asked again before the second file.
    run.Frame()->OnDropFiles({FixturePath(QStringLiteral("NotAPlist.plist")), FixturePath(QStringLiteral("Settings.binary.plist"))});

    // The prompt, the first file's failure, then the second file opened.
    ASSERT_EQ(prompt.messages.size(), 2u);
    EXPECT_EQ(prompt.messages[0].type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(run.Doc()->GetPathName(), FixturePath(QStringLiteral("Settings.binary.plist")));
    EXPECT_EQ(run.Doc()->m_nFormat, 200);
}

namespace {
// Every file under the user's data and config folders with its contents,
// less the program's own settings.
std::map<QString, QByteArray> UserFolders()
{
    // Taken before and after an action, two such maps show what it added, changed or removed.
    // Folders are entered with a fixed mark in place of contents, so an empty folder left behind
    // shows up too.
    std::map<QString, QByteArray> files;
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        // An unset variable reads as an empty string, so this relies on both being set for the
        // test run.
        const QString root = qEnvironmentVariable(variable);
        QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The program writes its settings, the recent-file list among them, when it exits.
            // Counted here, they would show up as a difference after any start.
            if (!path.contains(QStringLiteral("/Marbrook")))
                files[path] = it.fileInfo().isDir() ? QByteArray("<folder>") : ReadFileBytes(path);
        }
    }
    return files;
}

// Points the system's data folders somewhere else for one test.
struct SystemDataFolders {
    // Both members are filled before the body overwrites the variable. Declare the object before
    // the harness, so that the program still sees the changed folders while it ends.
    explicit SystemDataFolders(const QString &dirs) : saved(qgetenv("XDG_DATA_DIRS")), had(qEnvironmentVariableIsSet("XDG_DATA_DIRS"))
    {
        qputenv("XDG_DATA_DIRS", dirs.toLocal8Bit());
    }
    ~SystemDataFolders()
    {
        if (had)
            qputenv("XDG_DATA_DIRS", saved);
        else
            qunsetenv("XDG_DATA_DIRS");
    }
    QByteArray saved;
    // An unset variable and an empty one both read as empty bytes. This tells them apart, so the
    // destructor can unset what was not set before.
    bool had;
};
} // namespace

TEST(Startup, TheExtensionIsBoundOnlyWhereNoOtherInstalledTypeClaimsIt)
{
    CTestPrompt prompt;
    QTemporaryDir system;
    ASSERT_TRUE(QDir().mkpath(system.filePath(QStringLiteral("mime"))));
    CShellFileType type;
    type.mimeType = QStringLiteral("application/x-propertylist");
    type.desktopId = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".desktop");
    struct Case {
        const char *name;
        // Lines of the shared MIME database: weight, type, pattern and perhaps flags. Without the
        // cs flag a pattern ignores case, so *.PLIST also claims *.plist. With the flag it does
        // not, and the extension is still free.
        QByteArray globs;
        bool bound;
        // When another type owns the extension, the desktop entry lists that type too, so the
        // program is still offered for files the desktop knows under the other name.
        QByteArray mimeTypes;
    };
    const Case cases[] = {
        {"claimed by another type", "50:application/x-other-plist:*.PLIST\n", false,
         "MimeType=application/x-propertylist;application/x-other-plist;"},
        {"claimed by none", "50:text/plain:*.txt\n50:application/x-propertylist:*.plist\n", true,
         "MimeType=application/x-propertylist;"},
        {"case-sensitive claim of another case", "50:application/x-other-plist:*.PLIST:cs\n", true,
         "MimeType=application/x-propertylist;"},
    };
    // The cases share the user's folders and run in this order, so the second one also shows that
    // a package written without the pattern gains it once the other claim is gone.
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteFileBytes(system.filePath(QStringLiteral("mime/globs2")), "# comment\n" + c.globs));
        SystemDataFolders folders(system.path());
        { CAppHarness run; ASSERT_TRUE(run.started) << c.name; }
        EXPECT_EQ(ReadFileBytes(ShellMimePackagePath(type)).contains("<glob pattern=\"*.plist\"/>"), c.bound) << c.name;
        EXPECT_TRUE(ReadFileBytes(ShellDesktopEntryPath(type)).contains(c.mimeTypes)) << c.name;
        EXPECT_TRUE(ReadFileBytes(ShellDesktopEntryPath(type)).contains("Exec=")) << c.name;
    }
}

TEST(Startup, UnregisterRemovesExactlyWhatRegistrationWrote)
{
    CTestPrompt prompt;
    QTemporaryDir system;
    SystemDataFolders folders(system.path());  // nothing installed system-wide
    // Without this, files from earlier starts would be in the first snapshot, and their removal
    // would be reported as a loss.
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();  // earlier starts of this test program
    // What the user had before: other defaults and another program's type.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ShellMimeAppsPath()).absolutePath()));
    ASSERT_TRUE(WriteFileBytes(ShellMimeAppsPath(), "[Added Associations]\ntext/plain=other.desktop;\n"));
    const auto before = UserFolders();

    { CAppHarness run; ASSERT_TRUE(run.started); }
    // Had the start written nothing, the comparison below would hold without proving anything.
    EXPECT_NE(UserFolders(), before);
    CAppHarness unregister({QStringLiteral("--unregister")});
    EXPECT_EQ(unregister.app->m_nExitCode, 0);
    const auto after = UserFolders();
    QStringList left, gone;
    // A file counts as left when it is new or when its bytes differ, so the associations file must
    // come back exactly as the user had it. The second loop finds what was there before and is now
    // missing.
    for (const auto &[path, bytes] : after)
        if (!before.count(path) || before.at(path) != bytes)
            left << path;
    for (const auto &[path, bytes] : before)
        if (!after.count(path))
            gone << path;
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    EXPECT_TRUE(gone.isEmpty()) << gone.join(' ').toStdString();

    // With another package of the user's there, its database stays built.
    const QString other = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/mime/packages/other.xml");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).absolutePath()));
    ASSERT_TRUE(WriteFileBytes(other, "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
                                      "<mime-type type=\"text/x-other\"><glob pattern=\"*.other\"/></mime-type></mime-info>\n"));
    { CAppHarness run; ASSERT_TRUE(run.started); }
    CAppHarness again({QStringLiteral("--unregister")});
    const QByteArray globs = ReadFileBytes(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/mime/globs2"));
    EXPECT_TRUE(globs.contains("text/x-other:*.other")) << globs.toStdString();
    EXPECT_FALSE(globs.contains("propertylist"));
}

// The desktop's cache programs, stand-ins that take their time and leave a
// mark when they begin and when they are done.
class SlowCachePrograms {
public:
    // The scripts' folder goes in front of the old PATH, so they are found before the real
    // programs, while touch and sleep are still found behind them. The marks lie in a folder of
    // their own, apart from the scripts. An object of this class must exist before the harness
    // starts and outlive it.
    explicit SlowCachePrograms(int seconds = 2) : m_path(qgetenv("PATH"))
    {
        for (const char *name : {"update-mime-database", "update-desktop-database"}) {
            const QString script = m_bin.filePath(QLatin1String(name));
            const QByteArray marks = m_marks.path().toUtf8() + "/" + name;
            // The sleep between the two marks is the time in which a test can see a program begun
            // but not done. With 0 seconds only the question whether it ran is left.
            WriteFileBytes(script, "#!/bin/sh\ntouch '" + marks + ".began'\nsleep " + QByteArray::number(seconds) +
                                       "\ntouch '" + marks + ".done'\n");
            QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", m_bin.path().toUtf8() + ":" + m_path);
    }
    ~SlowCachePrograms() { qputenv("PATH", m_path); }
    bool Began(const char *name) const { return QFileInfo::exists(m_marks.filePath(QLatin1String(name) + QStringLiteral(".began"))); }
    bool Done(const char *name) const { return QFileInfo::exists(m_marks.filePath(QLatin1String(name) + QStringLiteral(".done"))); }
    // Marks outlast the start that made them, so they are cleared before the next start is judged.
    // No script may still be running then, or its late mark would count for the next start.
    void Clear() const
    {
        for (const QString &mark : QDir(m_marks.path()).entryList(QDir::Files))
            QFile::remove(m_marks.filePath(mark));
    }

private:
    QByteArray m_path;
    QTemporaryDir m_bin, m_marks;
};

namespace {
// Turns the loop until the work the start leaves for after the window's
// first drawing (the registration among it) is done.
bool RunUntilStartWorkDone(CAppHarness &run)
{
    // The loop has to turn for the window to be drawn at all, and the waiting work follows that.
    // Ten seconds is the limit: past it the result is false and the caller's ASSERT fails, where
    // the test would otherwise hang.
    QElapsedTimer clock;
    clock.start();
    while (run.app->AfterFirstPaint().Pending() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !run.app->AfterFirstPaint().Pending();
}

// Calls onPaint when a window is first drawn, before the program's own
// watch for it has run anything.
class FirstWindowPaint : public QObject {
public:
    explicit FirstWindowPaint(std::function<void()> onPaint) : m_onPaint(std::move(onPaint))
    {
        // A filter on the application object sees events for widgets that do not exist yet, so
        // this can be set up before the program starts. The application object itself must already
        // be there.
        QCoreApplication::instance()->installEventFilter(this);
    }
    // Set before the callback runs, so it runs at most once, and a test can tell whether any
    // window was drawn.
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Objects other than widgets receive paint events too, so the type is checked before the
        // cast. isWindow then leaves out child widgets.
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            seen = true;
            m_onPaint();
        }
        // The event is passed on, so the window is drawn as usual.
        return false;
    }

private:
    std::function<void()> m_onPaint;
};

CShellFileType ProgramsFileType()
{
    CShellFileType type;
    type.mimeType = QStringLiteral("application/x-propertylist");
    type.desktopId = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".desktop");
    return type;
}

// Which file is there, by the file system's own numbers: a rewrite puts a
// new file in its place.
QByteArray FileIdentity(const QString &path)
{
    // Inode and modification time are joined, so inode 12 written at 5 s and 7 ns gives 12:5.7. A
    // file replaced by one with the same bytes still differs. A missing file gives an empty
    // result, which no existing file does.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_ino)) + ":" + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + "." +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}
} // namespace

TEST(Startup, TheStartNeverWaitsForTheDesktopsCachePrograms)
{
    CTestPrompt prompt;
    QTemporaryDir system;
    SystemDataFolders folders(system.path());  // nothing installed system-wide
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
    SlowCachePrograms programs;
    const QString desktopFile = ShellDesktopEntryPath(ProgramsFileType());
    {
        // The window is drawn before anything is registered.
        bool registeredBeforeDrawn = true;
        // The flag begins as true, so it becomes false only if a paint is seen while the desktop
        // entry is not there yet.
        FirstWindowPaint paint([&] { registeredBeforeDrawn = QFileInfo::exists(desktopFile); });
        CAppHarness run;
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(RunUntilStartWorkDone(run));
        EXPECT_TRUE(paint.seen);
        EXPECT_FALSE(registeredBeforeDrawn);
        EXPECT_TRUE(QFileInfo::exists(desktopFile));
        // Both caches are being rebuilt side by side, and the program
        // waited for neither: each takes seconds.
        QElapsedTimer clock;
        clock.start();
        // Run one after the other, the second program would begin only after the first one's
        // two-second sleep, past this limit of 1.5 seconds. Both marks within it mean that the two
        // overlap, and the sleep leaves time to check that neither is done.
        while (!(programs.Began("update-mime-database") && programs.Began("update-desktop-database")) &&
               clock.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(programs.Began("update-mime-database"));
        EXPECT_TRUE(programs.Began("update-desktop-database"));
        EXPECT_FALSE(programs.Done("update-mime-database"));
        EXPECT_FALSE(programs.Done("update-desktop-database"));
    }
    // The program's end waited for them: nothing is left half done.
    EXPECT_TRUE(programs.Done("update-mime-database"));
    EXPECT_TRUE(programs.Done("update-desktop-database"));

    // A start that ends before its window is drawn still registers.
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
    // The marks from the block above would otherwise satisfy the checks that follow.
    programs.Clear();
    { CAppHarness ended; ASSERT_TRUE(ended.started); }
    EXPECT_TRUE(QFileInfo::exists(desktopFile));
    EXPECT_TRUE(programs.Done("update-desktop-database"));

    // --register ends only once the caches are rebuilt.
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
    programs.Clear();
    CAppHarness registering({QStringLiteral("--register")});
    EXPECT_EQ(registering.app->m_nExitCode, 0);
    // The harness still exists at this point, so the wait belongs to the command itself and not,
    // as above, to the end of the program.
    EXPECT_TRUE(programs.Done("update-mime-database"));
    EXPECT_TRUE(programs.Done("update-desktop-database"));
}

TEST(Startup, RegistrationWritesOnlyWhatDiffersAndRebuildsOnlyThatCache)
{
    CTestPrompt prompt;
    QTemporaryDir system;
    SystemDataFolders folders(system.path());  // nothing installed system-wide
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
    // With the associations file gone as well, the first start has to write all three files that
    // serve as the pattern for the cases.
    QFile::remove(ShellMimeAppsPath());
    SlowCachePrograms programs(0);
    const CShellFileType type = ProgramsFileType();
    const QString mime = ShellMimePackagePath(type), desktop = ShellDesktopEntryPath(type), apps = ShellMimeAppsPath();
    {
        CAppHarness first;
        ASSERT_TRUE(first.started);
        ASSERT_TRUE(RunUntilStartWorkDone(first));
    }
    const std::map<QString, QByteArray> registered = {
        {mime, ReadFileBytes(mime)}, {desktop, ReadFileBytes(desktop)}, {apps, ReadFileBytes(apps)}};
    for (const auto &[path, bytes] : registered)
        ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();

    struct Case {
        const char *name;
        QString edited;      // the file changed since, or none
        QByteArray content;  // what it holds then
        const char *cache;   // the one cache program that must run, or none
    };
    const QByteArray otherType = "[Default Applications]\ntext/x-other=other.desktop;\n";
    // Each case spoils at most one of the three files. In the third, a path such as /opt/app in
    // the Exec line becomes /elsewhere/opt/app, as if the program had been registered from another
    // place. The associations file belongs to neither cache, so its repair runs no cache program.
    const Case cases[] = {
        {"nothing changed", QString(), QByteArray(), nullptr},
        {"the type's comment edited", mime,
         QByteArray(registered.at(mime)).replace("Property List File", "Something Else"), "update-mime-database"},
        {"the program moved", desktop,
         QByteArray(registered.at(desktop)).replace("Exec=\"", "Exec=\"/elsewhere"), "update-desktop-database"},
        {"the default binding gone", apps, otherType, nullptr},
    };
    for (const Case &c : cases) {
        if (!c.edited.isEmpty()) {
            ASSERT_TRUE(WriteFileBytes(c.edited, c.content)) << c.name;
        }
        // Taken after the edit, so that a changed identity can only come from the start and not
        // from the test's own writing.
        std::map<QString, QByteArray> before;
        for (const auto &entry : registered)
            before[entry.first] = FileIdentity(entry.first);
        programs.Clear();
        {
            CAppHarness run;
            ASSERT_TRUE(run.started) << c.name;
            ASSERT_TRUE(RunUntilStartWorkDone(run)) << c.name;
        }
        for (const auto &[path, bytes] : registered) {
            const bool edited = path == c.edited;
            // What was edited is put right; nothing else is touched.
            const QByteArray expected = edited && path == apps
                                            ? "[Default Applications]\napplication/x-propertylist=" + type.desktopId.toUtf8() +
                                                  ";\ntext/x-other=other.desktop;\n"
                                            : bytes;
            EXPECT_EQ(ReadFileBytes(path), expected) << c.name << " " << path.toStdString();
            // This holds in both directions: the edited file must have been replaced, and the
            // others must not have been rewritten even with the same bytes.
            EXPECT_EQ(FileIdentity(path) != before[path], edited) << c.name << " " << path.toStdString();
        }
        for (const char *program : {"update-mime-database", "update-desktop-database"})
            EXPECT_EQ(programs.Began(program), c.cache && QByteArray(c.cache) == program) << c.name << " " << program;
        // Put back for the next case.
        if (c.edited == apps) {
            // The other two files are back to their registered bytes through the start's own
            // repair. This one keeps the entry for text/x-other, so it is restored by hand.
            ASSERT_TRUE(WriteFileBytes(apps, registered.at(apps)));
        }
    }
}
