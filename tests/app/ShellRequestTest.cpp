// What the running program does with a file a later start hands to it:
// the ordinary open, save prompt first, the window brought forward, and
// never in the middle of a dialog the user has open.
#include "../views/ViewFixture.h"

#include <QDialog>
#include <QElapsedTimer>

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
