// After an open that fails, what the window shows, its title and what Save
// writes agree: never an editable text that Save cannot save.
#include "../views/ViewFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
class FailedOpenStateTest : public ViewTest {
protected:
    void OpenCopy()
    {
        path = folder.filePath(QStringLiteral("Settings.plist"));
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("Settings.xml.plist")), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Start({path});
    }
    QTemporaryDir folder;
    QString path;
};
} // namespace

TEST_F(FailedOpenStateTest, AGivenUpDocumentLeavesTheEmptyStartState)
{
    OpenCopy();
    Wrapper()->MoveCaret(Text().indexOf("<string>") + 8);
    Type(QStringLiteral("edit"));
    ASSERT_TRUE(run->Doc()->IsModified());
    prompt.answers.push_back(IDNO);  // give the edits up
    EXPECT_EQ(run->app->OpenDocumentFile(FixturePath(QStringLiteral("NotAPlist.plist"))), nullptr);
    Settle();

    EXPECT_TRUE(Xml()->IsShowingBanner());
    EXPECT_TRUE(Xml()->HasNoText());
    EXPECT_FALSE(Wrapper()->isVisible());
    EXPECT_EQ(run->Frame()->windowTitle(), QStringLiteral("Veskora - Quorvel 1.0.2"));
    EXPECT_FALSE(run->Doc()->IsModified());
    for (unsigned id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL})
        EXPECT_FALSE(run->IsEnabled(id)) << id;
    // Nothing left to lose: closing asks nothing, and the file is as it was.
    const size_t shown = prompt.messages.size();
    EXPECT_TRUE(run->Frame()->close());
    EXPECT_EQ(prompt.messages.size(), shown);
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(FixturePath(QStringLiteral("Settings.xml.plist"))));
}

TEST_F(FailedOpenStateTest, AnUnmodifiedDocumentStaysWithItsNameAndSaveWritesIt)
{
    OpenCopy();
    const QByteArray shown = Text();
    EXPECT_EQ(run->app->OpenDocumentFile(FixturePath(QStringLiteral("Broken.plist"))), nullptr);
    Settle();

    EXPECT_FALSE(Xml()->IsShowingBanner());
    EXPECT_EQ(Text(), shown);
    EXPECT_EQ(run->Doc()->GetTitle(), QStringLiteral("Settings.plist"));
    EXPECT_EQ(run->Frame()->windowTitle(), QStringLiteral("Settings.plist - Quorvel 1.0.2"));
    EXPECT_EQ(run->Doc()->GetPathName(), path);
    ASSERT_TRUE(run->IsEnabled(ID_FILE_SAVE));

    // An edit now is asked about at close, and Save writes it to that file.
    Wrapper()->MoveCaret(Text().indexOf("<string>") + 8);
    Type(QStringLiteral("kept"));
    ASSERT_TRUE(run->Doc()->IsModified());
    ASSERT_TRUE(run->Frame()->SendCommand(ID_FILE_SAVE));
    EXPECT_TRUE(ReadFileBytes(path).contains("keptQuorvel"));
}

TEST_F(FailedOpenStateTest, TheStartDocumentStaysTheStartDocument)
{
    Start();
    EXPECT_EQ(run->app->OpenDocumentFile(FixturePath(QStringLiteral("NotAPlist.plist"))), nullptr);
    Settle();
    EXPECT_TRUE(Xml()->IsShowingBanner());
    EXPECT_EQ(run->Frame()->windowTitle(), QStringLiteral("Veskora - Quorvel 1.0.2"));
    EXPECT_FALSE(run->IsEnabled(ID_FILE_SAVE));
}
