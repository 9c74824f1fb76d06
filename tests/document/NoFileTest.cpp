// Names that lead to no regular file: a FIFO nobody writes to, a link to
// one, a device that never ends, a folder. The open refuses each at once
// with a message naming it, the window goes on working, and settings kept
// in such a place neither stop the start nor get written over.
#include "../views/ViewFixture.h"
#include "Profile.h"
#include "ResourceManager.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {
// Ends the test program when a step it guards has not returned in time:
// a hang fails the run instead of stopping it.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
              for (int k = 0; k < seconds * 10 && !m_done; ++k)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!m_done) {
                  std::fprintf(stderr, "FAIL: still blocked after %d s\n", seconds);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

bool MakeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

class NoFileTest : public ViewTest {
protected:
    QTemporaryDir folder;
};
} // namespace

TEST_F(NoFileTest, AnOpenOfWhatIsNoRegularFileIsRefusedAtOnce)
{
    Open(QStringLiteral("Settings.xml.plist"));
    const QByteArray shown = Text();
    const QString fifo = folder.filePath(QStringLiteral("pipe.plist"));
    ASSERT_TRUE(MakeFifo(fifo));
    const QString link = folder.filePath(QStringLiteral("link.plist"));
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString deviceLink = folder.filePath(QStringLiteral("zero.plist"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), deviceLink));
    const QString subfolder = folder.filePath(QStringLiteral("folder.plist"));
    ASSERT_TRUE(QDir().mkpath(subfolder));

    for (const QString &path : {fifo, link, deviceLink, QStringLiteral("/dev/zero"), subfolder}) {
        SCOPED_TRACE(path.toStdString());
        prompt.messages.clear();
        {
            const Watchdog watchdog(20);
            EXPECT_EQ(run->app->OpenDocumentFile(path), nullptr);
        }
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.LastMessage(), LoadResString(IDS_NOT_A_FILE).arg(path));
        Settle();
    }
    // The window is as it was, and opens files as before.
    EXPECT_EQ(Text(), shown);
    EXPECT_NE(run->app->OpenDocumentFile(FixturePath(QStringLiteral("Settings.binary.plist"))), nullptr);
    // A link is judged by what it leads to: to a list, it opens the list.
    const QString listLink = folder.filePath(QStringLiteral("list-link.plist"));
    ASSERT_TRUE(QFile::link(FixturePath(QStringLiteral("Settings.xml.plist")), listLink));
    prompt.messages.clear();
    EXPECT_NE(run->app->OpenDocumentFile(listLink), nullptr);
    EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
    EXPECT_EQ(Text(), shown);
}

TEST_F(NoFileTest, AFifoHandedToTheRunningProgramLeavesItServing)
{
    Open(QStringLiteral("Settings.xml.plist"));
    const QString fifo = folder.filePath(QStringLiteral("pipe.plist"));
    ASSERT_TRUE(MakeFifo(fifo));
    {
        const Watchdog watchdog(20);
        run->app->OnShellRequest({CInstanceRequest::Open, fifo});
        for (int k = 0; k < 20; ++k)
            Settle();
    }
    EXPECT_EQ(prompt.LastMessage(), LoadResString(IDS_NOT_A_FILE).arg(fifo));
    EXPECT_EQ(run->Doc()->GetPathName(), FixturePath(QStringLiteral("Settings.xml.plist")));
}

TEST_F(NoFileTest, SettingsKeptInAFifoOrADeviceNeitherStopTheStartNorAreWrittenOver)
{
    const QString ini = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/Marbrook/Quorvel.ini");
    QDir().mkpath(QFileInfo(ini).absolutePath());
    const QString fifo = folder.filePath(QStringLiteral("settings-pipe"));
    ASSERT_TRUE(MakeFifo(fifo));
    const std::function<bool()> plants[] = {
        [&] { return MakeFifo(ini); },
        [&] { return QFile::link(fifo, ini); },
        [&] { return QFile::link(QStringLiteral("/dev/zero"), ini); },
    };
    int n = 0;
    for (const auto &plant : plants) {
        SCOPED_TRACE(n++);
        QFile::remove(ini);
        ASSERT_TRUE(plant());
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &before), 0);
        {
            const Watchdog watchdog(30);
            Open(QStringLiteral("Settings.xml.plist"));
            EXPECT_TRUE(run->app->Profile()->IsSessionOnly());
            // Kept for the rest of the run, as settings are.
            run->app->WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), 2);
            EXPECT_EQ(run->app->GetProfileInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), 1), 2);
            run.reset();
        }
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    QFile::remove(ini);
    // A real file again: the settings are read and kept as always.
    Open(QStringLiteral("Settings.xml.plist"));
    EXPECT_FALSE(run->app->Profile()->IsSessionOnly());
}

TEST(NoFile, ATranslationThatIsAFifoIsNotWaitedFor)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("Quorvel.lng"));
    ASSERT_TRUE(MakeFifo(fifo));
    const Watchdog watchdog(20);
    CResourceManager manager;
    QString error;
    EXPECT_FALSE(manager.LoadFile(fifo, &error));
}
