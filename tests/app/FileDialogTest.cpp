// The open and save dialogs: the template's extension for a name typed
// without one, and an all-files filter that lists every file.
#include "../views/ViewFixture.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// Gives each test a temporary folder of its own, so that saving and replacing files leaves the
// shared fixtures as they are.
class FileDialogTest : public ViewTest {
protected:
    // Starts the program on a copy of the fixture, since the tests go on to save. A failed ASSERT
    // leaves just this helper; the calling test runs on.
    void OpenCopy()
    {
        path = folder.filePath(QStringLiteral("Settings.plist"));
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("Settings.xml.plist")), path));
        // QFile::copy takes the permissions along, so the copy of a read-only fixture could not be
        // written without this.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Start({path});
    }
    QTemporaryDir folder;
    QString path;
};

// The names a real file dialog shows in folder under the filter chosen.
QStringList listedUnder(const QString &filters, const QString &chosen, const QString &folder)
{
    QFileDialog dialog(nullptr, QString(), folder, filters);
    // The model and the list view looked up below are child widgets of Qt's own dialog; a native
    // dialog would not have them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!model)
        return {QStringLiteral("no model")};
    // The spy is set up before events are served again, so that a folder that loads quickly is
    // still counted. Waiting without the isEmpty check would then sit out the whole five seconds
    // for a second signal.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.selectNameFilter(chosen);
    dialog.setDirectory(folder);
    if (loaded.isEmpty())
        loaded.wait(5000);
    QTest::qWait(50);  // the filter is applied as the model settles
    auto *view = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
    QStringList names;
    // The view shows one folder of a tree, so rows are counted below its root index. Names come in
    // the view's order; a caller that compares several has to sort them.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    return names;
}
} // namespace

TEST_F(FileDialogTest, SaveAsAddsTheExtensionToANameWithoutOne)
{
    OpenCopy();
    struct Case {
        QString typed, written;
    };
    // Just the name with no extension at all is completed: "noext" becomes "noext.plist", while
    // "my.list" keeps the extension it has, although it is not the template's.
    const Case cases[] = {
        {QStringLiteral("noext"), QStringLiteral("noext.plist")},
        {QStringLiteral("named.plist"), QStringLiteral("named.plist")},
        {QStringLiteral("my.list"), QStringLiteral("my.list")},
    };
    // All three saves run on the same document, so each starts from the path the one before it
    // left behind.
    for (const Case &c : cases) {
        prompt.fileNames.push_back(folder.filePath(c.typed));
        ASSERT_TRUE(run->Frame()->SendCommand(ID_FILE_SAVE_AS));
        EXPECT_EQ(run->Doc()->GetPathName(), folder.filePath(c.written)) << c.typed.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(c.written))) << c.typed.toStdString();
        EXPECT_EQ(run->Frame()->windowTitle(), c.written + QStringLiteral(" - Quorvel 1.0.2"));
    }
    // The completed name must take the place of the typed one, not be written beside it.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("noext"))));
    // None of the written names existed before, so no question about replacing may have come up.
    EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
}

TEST_F(FileDialogTest, ACompletedNameThatExistsIsReplacedOnlyWhenTheUserAgrees)
{
    OpenCopy();
    // This is the name "noext" is completed to. The typed name itself does not exist, so a check
    // made before completing it would find nothing to ask about.
    const QString existing = folder.filePath(QStringLiteral("noext.plist"));
    ASSERT_TRUE(WriteFileBytes(existing, "keep me"));

    prompt.fileNames.push_back(folder.filePath(QStringLiteral("noext")));
    // With No, both the old bytes and the document's path must stay as they were.
    prompt.answers.push_back(IDNO);
    run->Frame()->SendCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, QStringLiteral("noext.plist 已存在。\n要替换它吗?"));
    EXPECT_EQ(ReadFileBytes(existing), QByteArray("keep me"));
    EXPECT_EQ(run->Doc()->GetPathName(), path);

    // The same name once more, now with Yes: the old bytes give way to the document's text and the
    // path moves to the completed name.
    prompt.fileNames.push_back(folder.filePath(QStringLiteral("noext")));
    prompt.answers.push_back(IDYES);
    run->Frame()->SendCommand(ID_FILE_SAVE_AS);
    EXPECT_TRUE(ReadFileBytes(existing).contains("<plist"));
    EXPECT_EQ(run->Doc()->GetPathName(), existing);
}

TEST_F(FileDialogTest, TheOpenDialogsAllFilesFilterListsAFileWithoutADot)
{
    Start();
    ASSERT_TRUE(WriteFileBytes(folder.filePath(QStringLiteral("noext")), "x"));
    ASSERT_TRUE(WriteFileBytes(folder.filePath(QStringLiteral("a.plist")), "x"));
    ASSERT_TRUE(WriteFileBytes(folder.filePath(QStringLiteral("b.txt")), "x"));
    run->Frame()->SendCommand(ID_FILE_OPEN);
    ASSERT_EQ(prompt.dialogFilters.size(), 1);
    // The filters the program handed to its open dialog, joined by Qt's ";;". They are tried out
    // in a real dialog below, since the text alone does not show what gets listed.
    const QString filters = prompt.dialogFilters[0];
    const QStringList each = filters.split(QStringLiteral(";;"));
    ASSERT_EQ(each.size(), 2) << filters.toStdString();
    // The pattern has to be "*": "*.*" asks for a dot, and "noext" has none.
    EXPECT_EQ(each[1], QStringLiteral("所有文件 (*)"));

    QStringList all = listedUnder(filters, each[1], folder.path());
    all.sort();
    EXPECT_EQ(all, (QStringList{QStringLiteral("a.plist"), QStringLiteral("b.txt"), QStringLiteral("noext")}));
    EXPECT_EQ(listedUnder(filters, each[0], folder.path()), QStringList{QStringLiteral("a.plist")});
}
