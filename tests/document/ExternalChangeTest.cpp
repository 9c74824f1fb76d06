// A file another program changes while it is open: read again when the
// window comes forward (asking first when that would lose edits), and
// never written over unasked.
#include "../views/ViewFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>

namespace {
class ExternalChangeTest : public ViewTest {
protected:
    void SetUp() override
    {
        path = folder.filePath(QStringLiteral("Settings.plist"));
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("Settings.xml.plist")), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Start({path});
        run->Frame()->show();
        Activate();
    }
    // Another program writes the file: a list with a different value.
    void ChangeOnDisk(const char *name)
    {
        QByteArray text = ReadFileBytes(FixturePath(QStringLiteral("Settings.xml.plist")));
        text.replace("Quorvel 示例", name);
        ASSERT_TRUE(WriteFileBytes(path, text));
        // Later than anything this run wrote, whatever the clock's grain.
        const std::filesystem::path file = path.toStdString();
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    }
    // The user goes to another window and comes back.
    void Activate()
    {
        elsewhere.show();
        elsewhere.activateWindow();
        QApplication::setActiveWindow(&elsewhere);
        Settle();
        run->Frame()->activateWindow();
        QApplication::setActiveWindow(run->Frame());
        Settle();
        Settle();
    }
    void Edit()
    {
        Wrapper()->MoveCaret(Text().indexOf("<string>") + 8);
        Type(QStringLiteral("mine"));
        ASSERT_TRUE(run->Doc()->IsModified());
    }
    QTemporaryDir folder;
    QString path;
    QWidget elsewhere;
};
} // namespace

TEST_F(ExternalChangeTest, AnUnmodifiedDocumentIsReadAgainWithoutAsking)
{
    ChangeOnDisk("theirs");
    Activate();
    EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
    EXPECT_TRUE(Text().contains("<string>theirs</string>")) << Text().toStdString();
    EXPECT_FALSE(run->Doc()->IsModified());
    EXPECT_EQ(run->Frame()->windowTitle(), QStringLiteral("Settings.plist - Quorvel 1.0.2"));
    // Nothing changed since: coming back again reads nothing and asks nothing.
    Type(QStringLiteral("x"));
    Activate();
    EXPECT_TRUE(run->Doc()->IsModified());
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(ExternalChangeTest, EditsAreKeptUnlessTheUserChoosesTheFileOnDisk)
{
    Edit();
    ChangeOnDisk("theirs");
    prompt.answers.push_back(IDNO);
    Activate();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, path + QStringLiteral("\n已被其他程序修改。\n要重新载入它并放弃您所做的更改吗?"));
    EXPECT_EQ(prompt.messages[0].type & 0xF, MB_YESNO);
    EXPECT_TRUE(Text().contains("mineQuorvel"));
    EXPECT_TRUE(run->Doc()->IsModified());
    // The same change is not asked about twice.
    Activate();
    EXPECT_EQ(prompt.messages.size(), 1u);

    // A second change, and this time the file on disk is wanted.
    ChangeOnDisk("theirs again");
    prompt.answers.push_back(IDYES);
    Activate();
    EXPECT_EQ(prompt.messages.size(), 2u);
    EXPECT_TRUE(Text().contains("<string>theirs again</string>"));
    EXPECT_FALSE(Text().contains("mine"));
    EXPECT_FALSE(run->Doc()->IsModified());
}

TEST_F(ExternalChangeTest, SavingOverAFileChangedOnDiskAsksFirst)
{
    Edit();
    ChangeOnDisk("theirs");
    // Saved before the window was left: no reload was offered yet.
    prompt.answers.push_back(IDNO);
    ASSERT_TRUE(run->Frame()->SendCommand(ID_FILE_SAVE));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, path + QStringLiteral("\n自打开或上次保存后已被其他程序修改。\n要覆盖它吗?"));
    EXPECT_TRUE(ReadFileBytes(path).contains("<string>theirs</string>"));
    EXPECT_TRUE(run->Doc()->IsModified());

    prompt.answers.push_back(IDYES);
    ASSERT_TRUE(run->Frame()->SendCommand(ID_FILE_SAVE));
    EXPECT_EQ(prompt.messages.size(), 2u);
    EXPECT_TRUE(ReadFileBytes(path).contains("mineQuorvel"));
    // Its own save is no change by another program.
    Activate();
    ASSERT_TRUE(run->Frame()->SendCommand(ID_FILE_SAVE));
    EXPECT_EQ(prompt.messages.size(), 2u);
}

TEST_F(ExternalChangeTest, AChangeThatNoLongerReadsKeepsTheTextAndItsEdits)
{
    Edit();
    ASSERT_TRUE(WriteFileBytes(path, "not a list any more"));
    std::filesystem::last_write_time(path.toStdString(),
                                     std::filesystem::last_write_time(path.toStdString()) + std::chrono::seconds(2));
    prompt.answers.push_back(IDYES);
    Activate();
    ASSERT_EQ(prompt.messages.size(), 2u);  // the question, then why the file did not read
    EXPECT_TRUE(Text().contains("mineQuorvel"));
    EXPECT_TRUE(run->Doc()->IsModified());
    EXPECT_EQ(run->Frame()->windowTitle(), QStringLiteral("Settings.plist* - Quorvel 1.0.2"));
    EXPECT_TRUE(run->IsEnabled(ID_FILE_SAVE));
}
