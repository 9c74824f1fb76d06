// The forum link and the frame's opening of web addresses.
#include "AppHarness.h"
#include "FrameHelpers.h"
#include "HyperLink.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QTest>
#include <gtest/gtest.h>

using FrameLink = FreshFrameSettings;

TEST_F(FrameLink, ClickOnThePictureOpensTheForum)
{
    // Declared before the harness, so it is destroyed after it and can still record addresses
    // while the program shuts down.
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CHyperLink *link = run.Frame()->GetLink();
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(50, 11));
    // Fatal on failure, because urls[0] below would be out of range in an empty list.
    ASSERT_EQ(prompt.urls.size(), 1);
    EXPECT_EQ(prompt.urls[0], QStringLiteral("https://forum.quorvel.example/"));
    EXPECT_EQ(link->toolTip(), prompt.urls[0]);

    // Pressing on the link and letting go elsewhere opens nothing.
    QTest::mousePress(link, Qt::LeftButton, {}, QPoint(50, 11));
    // The link is 100 pixels wide, so x = 150 lies outside it.
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(150, 11));
    EXPECT_EQ(prompt.urls.size(), 1);
    // Nor does another button.
    QTest::mouseClick(link, Qt::RightButton, {}, QPoint(50, 11));
    EXPECT_EQ(prompt.urls.size(), 1);
}

TEST_F(FrameLink, OnlyWebAddressesAreHandedToTheDesktop)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    struct Case {
        const char *address;
        bool opened;
    } cases[] = {
        {"http://www.example.org/path?q=1", true},
        {"HTTPS://example.org/", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"", false},
    };
    for (const Case &c : cases) {
        // One prompt serves every case; without this, the second address would be compared with a
        // list of two.
        prompt.urls.clear();
        const QString address = QString::fromLatin1(c.address);
        EXPECT_EQ(run.Frame()->OpenUrl(address, SW_SHOW, QStringLiteral(".htm")), c.opened) << c.address;
        // An accepted address must arrive once and unaltered, capitals included; a refused one
        // must leave the list empty.
        EXPECT_EQ(prompt.urls, c.opened ? QStringList{address} : QStringList{}) << c.address;
    }
}
