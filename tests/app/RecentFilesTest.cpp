// The recent-file list: what leaves it, and two copies of the program
// that each keep the other's files.
#include "AppHarness.h"
#include "MainFrame.h"
#include "Profile.h"
#include "QuorvelDoc.h"
#include "TestFiles.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class RecentFilesTest : public ::testing::Test {
protected:
    QString Copy(const QString &name)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(QFile::copy(FixturePath(QStringLiteral("Settings.xml.plist")), path));
        return path;
    }
    static QStringList Stored()
    {
        CProfile profile(QStringLiteral("Marbrook"), QStringLiteral("Quorvel"));
        QStringList files;
        for (int i = 1; i <= 4; ++i)
            if (profile.Contains(QStringLiteral("Recent File List"), QStringLiteral("File%1").arg(i)))
                files << profile.GetString(QStringLiteral("Recent File List"), QStringLiteral("File%1").arg(i));
        return files;
    }
    void SetUp() override
    {
        CProfile(QStringLiteral("Marbrook"), QStringLiteral("Quorvel")).Remove(QStringLiteral("Recent File List"));
    }
    QTemporaryDir folder;
    CTestPrompt prompt;
};
} // namespace

TEST_F(RecentFilesTest, CancelAtTheSavePromptKeepsTheEntryAFileThatFailsLeaves)
{
    const QString a = Copy(QStringLiteral("a.plist")), b = Copy(QStringLiteral("b.plist"));
    CAppHarness start;
    ASSERT_TRUE(start.started);
    ASSERT_NE(start.app->OpenDocumentFile(b), nullptr);
    ASSERT_NE(start.app->OpenDocumentFile(a), nullptr);
    ASSERT_EQ(start.app->GetRecentFileList()->Files(), (QStringList{a, b}));

    start.Doc()->SetModifiedFlag(true);
    prompt.answers.push_back(IDCANCEL);
    EXPECT_TRUE(start.Frame()->SendCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(start.app->GetRecentFileList()->Files(), (QStringList{a, b}));
    EXPECT_EQ(start.Doc()->GetPathName(), a);

    // A file that no longer opens does leave.
    ASSERT_TRUE(WriteFileBytes(b, "not a list"));
    prompt.answers.push_back(IDNO);
    EXPECT_TRUE(start.Frame()->SendCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(start.app->GetRecentFileList()->Files(), QStringList{a});
}

TEST_F(RecentFilesTest, TwoCopiesOfTheProgramMergeTheirListsAtExit)
{
    const QString a = Copy(QStringLiteral("a.plist")), b = Copy(QStringLiteral("b.plist")),
                  c = Copy(QStringLiteral("c.plist")), gone = Copy(QStringLiteral("gone.plist"));
    {
        CAppHarness earlier;
        ASSERT_TRUE(earlier.started);
        ASSERT_NE(earlier.app->OpenDocumentFile(gone), nullptr);
        ASSERT_NE(earlier.app->OpenDocumentFile(c), nullptr);
    }
    ASSERT_EQ(Stored(), (QStringList{c, gone}));

    // This copy starts from [c, gone]. Meanwhile another copy, started
    // from the same list, opened b, found gone gone, and ended first.
    auto start = std::make_unique<CAppHarness>();
    ASSERT_TRUE(start->started);
    {
        CProfile other(QStringLiteral("Marbrook"), QStringLiteral("Quorvel"));
        other.Remove(QStringLiteral("Recent File List"));
        other.WriteString(QStringLiteral("Recent File List"), QStringLiteral("File1"), b);
        other.WriteString(QStringLiteral("Recent File List"), QStringLiteral("File2"), c);
        other.Sync();
    }
    ASSERT_NE(start->app->OpenDocumentFile(a), nullptr);
    start.reset();  // the exit writes the list
    // This copy's file first, then the other's list as it left it.
    EXPECT_EQ(Stored(), (QStringList{a, b, c}));
}
