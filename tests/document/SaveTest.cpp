// Saving edited text: back in the form the file came in, validated first,
// and never losing what is on disk when anything goes wrong.
#include "../views/ViewFixture.h"

#include "LongOperation.h"
#include "ResourceManager.h"
#include "resource.h"

#include <QRegularExpression>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

class SaveTest : public ViewTest {
protected:
    // A copy of a fixture in a scratch folder, opened.
    void OpenCopy(const QString &fixture)
    {
        path = folder.filePath(fixture);
        ASSERT_TRUE(QFile::copy(FixturePath(fixture), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        Start({path});
        original = ReadFileBytes(path);
    }
    // Puts the caret just inside the first <string> and types there.
    void TypeIntoFirstString(const QString &text)
    {
        Wrapper()->MoveCaret(Text().indexOf("<string>") + 8);
        Type(text);
    }

    QTemporaryDir folder;
    QString path;
    QByteArray original;
};

} // namespace

TEST_F(SaveTest, BinaryStaysBinaryAndXmlStaysXml)
{
    for (const char *name : {"Settings.binary.plist", "Settings.xml.plist"}) {
        SCOPED_TRACE(name);
        OpenCopy(QString::fromLatin1(name));
        const bool binary = original.startsWith("bplist00");
        TypeIntoFirstString(QStringLiteral("新"));
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
        const QByteArray saved = ReadFileBytes(path);
        EXPECT_EQ(saved.startsWith("bplist00"), binary);
        EXPECT_TRUE(PlistlibRead(path).contains(QStringLiteral("'Name': '新Quorvel 示例'"))) << PlistlibRead(path).toStdString();
        // Saved means unmodified, and the next edit modifies again.
        EXPECT_FALSE(run->Doc()->IsModified());
        Type(QStringLiteral("x"));
        EXPECT_TRUE(run->Doc()->IsModified());
        run.reset();
        QFile::remove(path);
    }
}


TEST_F(SaveTest, ALongSaveShowsProgressAndNothingChangesTheTextMeanwhile)
{
    // A list big enough that the runtime takes a while over it.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n");
    for (int i = 0; i < 60000; ++i)
        xml += QStringLiteral("\t<string>entry %1 of a long list</string>\n").arg(i);
    xml += QStringLiteral("</array>\n</plist>\n");
    path = folder.filePath(QStringLiteral("long.plist"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml.toUtf8());
    }
    Start({path});
    CLongOperation::SetShowAfterMs(0);
    TypeIntoFirstString(QStringLiteral("A"));
    // What the window shows while the save runs, and a key the user
    // presses meanwhile.
    QStringList panes;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] { panes << run->Frame()->MessageText(); });
    watcher.start(0);
    QTimer::singleShot(0, [&] { QTest::keyClick(Editor(), Qt::Key_B); });
    Press(Qt::Key_S, Qt::ControlModifier);
    watcher.stop();
    CLongOperation::SetShowAfterMs(300);

    EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
    EXPECT_TRUE(std::any_of(panes.begin(), panes.end(),
                            [](const QString &pane) { return pane.startsWith(QStringLiteral("正在保存")); }))
        << panes.join(QLatin1Char('|')).toStdString();
    // The file holds the text as it was when Save was pressed; the key did
    // not slip in half way, and the editor still holds what was saved.
    EXPECT_TRUE(PlistlibRead(path).startsWith(QStringLiteral("['Aentry 0 of a long list'"))) << PlistlibRead(path).left(80).toStdString();
    EXPECT_EQ(Text(), ReadFileBytes(path));
    EXPECT_FALSE(run->Doc()->IsModified());
    // Editable again afterwards.
    Type(QStringLiteral("x"));
    EXPECT_TRUE(run->Doc()->IsModified());
}

TEST_F(SaveTest, SavingKeepsTheFormAndReopeningShowsTheSavedText)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    const int format = run->Doc()->m_nFormat;
    TypeIntoFirstString(QStringLiteral("A"));
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(run->Doc()->m_nFormat, format);
    const QByteArray saved = ReadFileBytes(path);
    ASSERT_NE(run->app->OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(Text().contains("<string>AQuorvel 示例</string>"));
    EXPECT_EQ(Text(), saved);
}

TEST_F(SaveTest, SaveAsOfABinaryDocumentWritesBinaryUnderTheNewName)
{
    OpenCopy(QStringLiteral("Settings.binary.plist"));
    const QString other = folder.filePath(QStringLiteral("other.plist"));
    prompt.fileNames.push_back(other);
    ASSERT_TRUE(run->Frame()->SendCommand(ID_FILE_SAVE_AS));
    EXPECT_EQ(prompt.dialogTitles.value(0), QStringLiteral("另存为"));
    // Every form is offered, XML first, the document's own selected.
    EXPECT_EQ(prompt.dialogFilters.value(0),
              QStringLiteral("XML 属性列表 (*.plist);;二进制属性列表 (*.plist);;旧式文本属性列表 (*.plist);;JSON 属性列表 (*.json)"));
    EXPECT_EQ(prompt.offeredFilters.value(0), QStringLiteral("二进制属性列表 (*.plist)"));
    EXPECT_TRUE(ReadFileBytes(other).startsWith("bplist00"));
    EXPECT_EQ(run->Doc()->GetPathName(), other);
    EXPECT_EQ(run->Frame()->windowTitle(), QStringLiteral("other.plist - Quorvel 1.0.2"));
    EXPECT_EQ(run->app->GetRecentFileList()->Files().value(0), other);
    EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(SaveTest, InvalidTextShowsTheRuntimesMessageAndLeavesTheFile)
{
    OpenCopy(QStringLiteral("Settings.binary.plist"));
    // Break the first key: <key> without its end tag.
    Wrapper()->MoveCaret(Text().indexOf("</key>"));
    Press(Qt::Key_Delete);
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].caption, QStringLiteral("Quorvel"));
    EXPECT_TRUE(prompt.messages[0].text.contains(QRegularExpression(QStringLiteral("第 \\d+ 行第 \\d+ 列"))))
        << prompt.messages[0].text.toStdString();
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_TRUE(run->Doc()->IsModified());
}

TEST_F(SaveTest, ReadOnlyAndRemovedFilesGoThroughSaveAs)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    TypeIntoFirstString(QStringLiteral("B"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    Press(Qt::Key_S, Qt::ControlModifier);  // the dialog is cancelled
    EXPECT_EQ(prompt.dialogTitles, QStringList{QStringLiteral("另存为")});
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_TRUE(run->Doc()->IsModified());

    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(path);
    const QString renamed = folder.filePath(QStringLiteral("renamed.plist"));
    prompt.fileNames.push_back(renamed);
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompt.dialogTitles.size(), 2);
    EXPECT_TRUE(PlistlibRead(renamed).contains(QStringLiteral("'BQuorvel 示例'")));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(run->Doc()->GetPathName(), renamed);
}

TEST_F(SaveTest, FailedSavesLeaveTheDiskAsItWas)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    TypeIntoFirstString(QStringLiteral("C"));

    // A folder that does not exist: nothing can be opened for writing.
    prompt.fileNames.push_back(folder.filePath(QStringLiteral("missing/x.plist")));
    EXPECT_FALSE(run->Doc()->DoSave(QString()));
    EXPECT_EQ(prompt.LastMessage(), LoadResString(IDS_CANT_OPEN_FOR_WRITE));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing"))));

    // The disk refuses the bytes: the write fails, the file keeps its own.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool ok = run->Doc()->DoFileSave();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(ok);
    // The fixed text, then the runtime's reason.
    EXPECT_EQ(prompt.LastMessage(), QStringLiteral("无法写入文件。\n\n无法写入文件:文件过大。"));
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});

    // Save As to a new name that fails leaves no new file behind.
    const QString fresh = folder.filePath(QStringLiteral("fresh.plist"));
    prompt.fileNames.push_back(fresh);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool okAs = run->Doc()->DoSave(QString());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(okAs);
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(run->Doc()->GetPathName(), path);
}

TEST_F(SaveTest, ClosingAModifiedDocumentAsks)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    TypeIntoFirstString(QStringLiteral("D"));

    prompt.answers.push_back(IDCANCEL);
    EXPECT_FALSE(run->Frame()->close());
    EXPECT_TRUE(run->Frame()->isVisible());
    EXPECT_EQ(prompt.LastMessage(), QStringLiteral("将更改文件保存到 Settings.xml.plist?"));
    EXPECT_EQ(ReadFileBytes(path), original);

    prompt.answers.push_back(IDNO);
    EXPECT_TRUE(run->Frame()->close());
    EXPECT_EQ(ReadFileBytes(path), original);

    run->Frame()->show();
    prompt.answers.push_back(IDYES);
    EXPECT_TRUE(run->Frame()->close());
    EXPECT_TRUE(PlistlibRead(path).contains(QStringLiteral("'DQuorvel 示例'")));

    // Right after a save nothing is asked.
    run->Frame()->show();
    const size_t asked = prompt.messages.size();
    EXPECT_TRUE(run->Frame()->close());
    EXPECT_EQ(prompt.messages.size(), asked);
}
