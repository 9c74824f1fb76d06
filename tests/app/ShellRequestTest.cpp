// What the running program does with a file a later start hands to it:
// the ordinary open, save prompt first, the window brought forward, and
// never in the middle of a dialog the user has open.
#include "../views/ViewFixture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {
// The request goes straight to the running application object, so no second process is needed.
// Settle then lets pending events run before a test looks at the document or the window.
class ShellRequestTest : public ViewTest {
protected:
    void Request(const QString &fixture)
    {
        run->app->OnShellRequest({CInstanceRequest::Open, FixturePath(fixture)});
        Settle();
    }
    // A second top-level window that can take the activation away from the main frame.
    QWidget elsewhere;
};
} // namespace

TEST_F(ShellRequestTest, AHandedOverFileOpensAfterTheSavePromptAndTheWindowComesForward)
{
    Open(QStringLiteral("Settings.xml.plist"));
    // Minimized and inactive is the state the request has to undo; otherwise the window checks
    // would pass by themselves.
    run->Frame()->showMinimized();
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    Type(QStringLiteral("x"));
    ASSERT_TRUE(run->Doc()->IsModified());

    // Cancel keeps the old document, yet the window still comes forward. The text stays modified,
    // so the second request prompts again and needs its own answer.
    prompt.answers.push_back(IDCANCEL);
    Request(QStringLiteral("Settings.binary.plist"));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, QStringLiteral("将更改文件保存到 Settings.xml.plist?"));
    EXPECT_EQ(run->Doc()->GetPathName(), FixturePath(QStringLiteral("Settings.xml.plist")));
    EXPECT_FALSE(run->Frame()->isMinimized());

    prompt.answers.push_back(IDNO);
    Request(QStringLiteral("Settings.binary.plist"));
    EXPECT_EQ(run->Doc()->GetPathName(), FixturePath(QStringLiteral("Settings.binary.plist")));
    EXPECT_EQ(run->Doc()->m_nFormat, 200);
    EXPECT_TRUE(run->Frame()->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), run->Frame());
}

TEST_F(ShellRequestTest, AFileWaitsWhileTheUserAnswersADialog)
{
    Open(QStringLiteral("Settings.xml.plist"));
    QDialog dialog(run->Frame());
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    Request(QStringLiteral("Settings.binary.plist"));
    // Time enough for a postponed open to run if the dialog did not hold it back.
    QTest::qWait(400);
    EXPECT_EQ(run->Doc()->GetPathName(), FixturePath(QStringLiteral("Settings.xml.plist")));

    dialog.close();
    QElapsedTimer clock;
    clock.start();
    // The request is not sent again, so the program must have kept it. The loop looks every 50 ms
    // and gives up after 3 seconds, leaving the check below to fail.
    while (run->Doc()->GetPathName() != FixturePath(QStringLiteral("Settings.binary.plist")) && clock.elapsed() < 3000)
        QTest::qWait(50);
    EXPECT_EQ(run->Doc()->GetPathName(), FixturePath(QStringLiteral("Settings.binary.plist")));
}

// Ctrl+N, then a second start of the program hands over a file that is no
// property list: once the message is dismissed, the new list is shown,
// named, in its form and savable, as it was before.
TEST_F(ShellRequestTest, AHandedOverFileThatDoesNotOpenLeavesANewListAsItWas)
{
    Start();
    Press(Qt::Key_N, Qt::ControlModifier);
    const QByteArray list = Text();
    ASSERT_TRUE(list.contains("<dict/>"));

    prompt.realMessageBoxes = true;
    CShownBox box;
    AnswerNextBox(QMessageBox::Ok, box);
    QProcess second;
    second.start(QStringLiteral(QUORVEL_PROGRAM), {FixturePath(QStringLiteral("NotAPlist.plist"))});
    QElapsedTimer clock;
    clock.start();
    while ((second.state() != QProcess::NotRunning || !box.seen || QApplication::activeModalWidget())
           && clock.elapsed() < 20000)
        QTest::qWait(20);
    prompt.realMessageBoxes = false;
    // Without a window manager nothing gives the window back its focus.
    QApplication::setActiveWindow(run->Frame());
    Settle();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, prompt.LastMessage());

    EXPECT_EQ(Text(), list);
    EXPECT_FALSE(Xml()->HasNoText());
    EXPECT_EQ(run->Frame()->windowTitle(), QStringLiteral("无标题 - Quorvel 1.0.2"));
    EXPECT_EQ(Pane(ID_INDICATOR_FORM), QStringLiteral("XML"));
    EXPECT_TRUE(run->IsEnabled(ID_FILE_SAVE));
    EXPECT_TRUE(run->IsEnabled(ID_FILE_SAVE_AS));

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("new.plist"));
    prompt.fileNames.push_back(target);
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(PlistlibRead(target), QStringLiteral("{}"));
}
