// A translation file is the user's, not ours: whatever it holds, reading it
// stays linear and shallow, and a dialog it lays out impossibly gives way
// to the program's own template.
#include "Dialog.h"
#include "ResourceManager.h"
#include "resource.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// body goes in as it stands, with no escaping, so a test can pass several elements side by side or
// markup that is deliberately broken. The root element is closed here, so a body that leaves its
// own elements open makes the whole file malformed.
QByteArray resourceFile(const QByteArray &body)
{
    // The line breaks around body put it on lines of its own, after the two lines of the head.
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resource LANGID=\"0x409\">\n") + body +
           QByteArray("\n</resource>\n");
}

// depth popups, one inside the other, with an item at the bottom.
QByteArray nestedPopups(int depth)
{
    // Opening and closing tags are repeated equally often, so the markup is balanced at any depth:
    // 2 gives two opening tags, the item, and two closing tags. A level costs 27 bytes, so 200000
    // levels make about 5.4 MB.
    return QByteArray("<popup caption=\"P\">").repeated(depth) + "<menuitem id=\"57665\" caption=\"Exit\"/>" +
           QByteArray("</popup>").repeated(depth);
}

// Counts the popups below entry along the first children only; entry itself is not counted. A menu
// holding nestedPopups(16) gives 16, because the walk stops at the Exit item, which is no popup.
int popupDepth(const CMenuEntry &entry)
{
    int depth = 0;
    // A loop rather than recursion, so that measuring a menu cannot itself run out of stack if the
    // limit ever fails.
    for (const CMenuEntry *e = &entry; !e->items.empty() && e->items.front().popup; e = &e->items.front())
        ++depth;
    return depth;
}

// The translation is shared by the whole program, so each test has to leave it cleared. Tests that
// only read into a CResourceManager of their own never install one.
class TranslationSafety : public ::testing::Test {
protected:
    void TearDown() override { SetTranslation(nullptr); }

    // Replaces the translation in force with one read from body. A failed ASSERT here leaves only
    // this function: the earlier translation stays in force and the calling test goes on.
    void Install(const QByteArray &body)
    {
        auto translation = std::make_unique<CResourceManager>();
        QString error;
        ASSERT_TRUE(translation->LoadData(resourceFile(body), &error)) << qPrintable(error);
        SetTranslation(std::move(translation));
    }
};

} // namespace

TEST_F(TranslationSafety, PopupsNestedBeyondTheLimitAreLeftOutAndTheRestIsRead)
{
    // Deep enough that a reader recursing once per level runs out of stack.
    CResourceManager r;
    QString error;
    // The Help popup and the string come after the deep popup on purpose: they are found only if
    // the reader, having left levels out, picks up again at the right closing tag.
    ASSERT_TRUE(r.LoadData(resourceFile("<menu id=\"128\">" + nestedPopups(200000) +
                                        "<popup caption=\"Help\"><menuitem id=\"57664\" caption=\"About\"/></popup>"
                                        "</menu><string id=\"57345\" value=\"Ready\"/>"),
                           &error))
        << qPrintable(error);
    const CMenuEntry *menu = r.FindMenu(128);
    ASSERT_NE(menu, nullptr);
    // The menu itself is no level: sixteen popups are kept beneath it.
    EXPECT_EQ(popupDepth(*menu), 16);
    // The deepest popup kept is empty: its child and the item below it
    // went with the levels left out.
    const CMenuEntry *deepest = menu;
    while (!deepest->items.empty() && deepest->items.front().popup)
        deepest = &deepest->items.front();
    // The depth alone would also be 16 if the Exit item had been moved up into the last popup
    // kept; an empty list rules that out.
    EXPECT_TRUE(deepest->items.empty());
    // What follows the deep popup is still there.
    ASSERT_EQ(menu->items.size(), 2u);
    // Help has to be the second entry of the menu. If the closing tags of the levels left out were
    // miscounted, it would land inside the deep popup or outside the menu.
    EXPECT_EQ(menu->items[1].caption, QStringLiteral("Help"));
    ASSERT_EQ(menu->items[1].items.size(), 1u);
    EXPECT_EQ(menu->items[1].items[0].id, 57664u);
    ASSERT_NE(r.FindString(57345), nullptr);
    EXPECT_EQ(*r.FindString(57345), QStringLiteral("Ready"));
}

TEST_F(TranslationSafety, MenusUpToTheLimitAreKeptWhole)
{
    CResourceManager r;
    // Sixteen is the last depth kept whole. The item inside the sixteenth popup does not count as
    // a level, so it must survive.
    ASSERT_TRUE(r.LoadData(resourceFile("<menu id=\"128\">" + nestedPopups(16) + "</menu>")));
    const CMenuEntry *deepest = r.FindMenu(128);
    ASSERT_NE(deepest, nullptr);
    while (!deepest->items.empty() && deepest->items.front().popup)
        deepest = &deepest->items.front();
    ASSERT_EQ(deepest->items.size(), 1u);
    EXPECT_EQ(deepest->items[0].id, 57665u);
}

TEST_F(TranslationSafety, AFileWithAnErrorAnywhereIsRefusedWhole)
{
    // In order: a popup left open, content after the root, a root that is never closed behind
    // 50000 levels, a well-formed file with another root, and no data at all. All but the last
    // hold string 57345, so the lookup below shows whether anything read before the error was
    // kept.
    const QByteArray cases[] = {
        resourceFile("<string id=\"57345\" value=\"Ready\"/><menu id=\"128\"><popup caption=\"x\"></menu>"),
        resourceFile("<string id=\"57345\" value=\"Ready\"/>") + "<trailing/>",
        resourceFile("<string id=\"57345\" value=\"Ready\"/>" + nestedPopups(50000)).replace("</resource>", ""),
        QByteArray("<?xml version=\"1.0\"?><strings><string id=\"57345\" value=\"Ready\"/></strings>"),
        QByteArray(),
    };
    for (const QByteArray &data : cases) {
        CResourceManager r;
        QString error;
        // The third case is over a megabyte long, so a failure prints only the first 120 bytes.
        EXPECT_FALSE(r.LoadData(data, &error)) << data.left(120).constData();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(r.FindString(57345), nullptr);
    }
}

TEST_F(TranslationSafety, ADialogLaidOutImpossiblyFallsBackToTheProgramsOwnTemplate)
{
    // The size is taken from the running platform, so the case built from it is too wide on a
    // screen of any size.
    const QSize screen = QApplication::primaryScreen()->availableGeometry().size();
    struct Case {
        const char *what;
        QByteArray dialog;
    };
    // Only the position and font size differ between the cases; the rest of the dialog comes from
    // the Install call below. 40000 lies beyond 32767, the largest signed 16-bit number. In the
    // last case the 301 by 89 layout is an ordinary one, and only the font size of 200 makes it
    // too large.
    const Case cases[] = {
        {"negative size", "position=\"0 0 -301 -89\" fontsize=\"8\""},
        {"no size", "position=\"0 0 0 0\" fontsize=\"8\""},
        {"no position at all", "fontsize=\"8\""},
        {"larger than the 16-bit range", "position=\"0 0 40000 89\" fontsize=\"8\""},
        {"larger than the screen", "position=\"0 0 " + QByteArray::number(screen.width() * 4) + " 89\" fontsize=\"8\""},
        {"a font that makes it larger than the screen", "position=\"0 0 301 89\" fontsize=\"200\""},
    };
    const CDialogTemplate *builtin = BuiltinResources().FindDialog(IDD_FIND);
    ASSERT_NE(builtin, nullptr);
    for (const Case &c : cases) {
        // The id 134 in the markup has to be the value of IDD_FIND. With another number the
        // translation would not be asked for this dialog, and the checks would pass without
        // testing anything.
        Install("<dialog id=\"134\" caption=\"Find\" " + c.dialog +
                " style=\"0x80C800C0\" fontface=\"Tahoma\">"
                "<control id=\"1\" class=\"BUTTON\" caption=\"Find Next\" position=\"230 6 61 14\" style=\"0x50010001\"/>"
                "</dialog>");
        CDialog dlg(IDD_FIND);
        ASSERT_TRUE(dlg.Create(IDD_FIND)) << c.what;
        // The title tells which template was used, which works only while the built-in caption
        // differs from the translation's "Find".
        EXPECT_EQ(dlg.windowTitle(), builtin->caption) << c.what;
        EXPECT_GT(dlg.width(), 0) << c.what;
        EXPECT_LE(dlg.width(), screen.width()) << c.what;
        dlg.DestroyWindow();
    }
}

TEST_F(TranslationSafety, ControlsOutsideTheDialogMakeItFallBack)
{
    // Measured against a dialog of 301 by 89: 230 + 90 = 320 passes the right edge, and 80 + 14 =
    // 94 passes the bottom. The button's sound place, 230 6 61 14, ends at 291 and 20.
    const char *controls[] = {
        "position=\"5000 6 61 14\"",   // far to the right
        "position=\"230 6 90 14\"",    // its right edge beyond the dialog's
        "position=\"230 80 61 14\"",   // its bottom edge beyond the dialog's
        "position=\"-20 6 61 14\"",    // left of the dialog
        "position=\"230 -3 61 14\"",   // above it
        "position=\"230 6 -61 14\"",   // a negative width
    };
    const CDialogTemplate *builtin = BuiltinResources().FindDialog(IDD_FIND);
    ASSERT_NE(builtin, nullptr);
    for (const char *position : controls) {
        // The combo box reaches down to 4 + 121 = 125, below the dialog's 89, but that is allowed.
        // The button is thus the only reason for each fallback.
        Install(QByteArray("<dialog id=\"134\" caption=\"Find\" position=\"0 0 301 89\" style=\"0x80C800C0\" "
                           "fontface=\"Tahoma\" fontsize=\"8\">"
                           "<control id=\"1013\" class=\"COMBOBOX\" position=\"33 4 184 121\" style=\"0x50210042\"/>"
                           "<control id=\"1\" class=\"BUTTON\" caption=\"Find Next\" ") +
                position + " style=\"0x50010001\"/></dialog>");
        CDialog dlg(IDD_FIND);
        ASSERT_TRUE(dlg.Create(IDD_FIND)) << position;
        EXPECT_EQ(dlg.windowTitle(), builtin->caption) << position;
        auto *button = qobject_cast<QPushButton *>(dlg.GetDlgItem(IDOK));
        ASSERT_NE(button, nullptr) << position;
        // With the translation's button the geometry would lie outside, so this also shows that
        // the controls, not just the title, came from the built-in template.
        EXPECT_TRUE(dlg.rect().contains(button->geometry())) << position;
        dlg.DestroyWindow();
    }
}

// The counterpart of the fallback tests: without it, a check that refused every translated dialog
// would pass them all. The static control ends exactly on the edges, 81 + 8 = 89 and 0 + 301 =
// 301, so touching an edge must count as inside.
TEST_F(TranslationSafety, ASoundDialogOfTheTranslationIsUsedEvenWithAComboListReachingBelow)
{
    // The combo box's height is that of its open list, past the bottom
    // edge, as in the program's own find dialog.
    Install("<dialog id=\"134\" caption=\"Find\" position=\"0 0 301 89\" style=\"0x80C800C0\" fontface=\"Tahoma\" "
            "fontsize=\"8\">"
            "<control id=\"1013\" class=\"COMBOBOX\" position=\"33 4 184 121\" style=\"0x50210042\"/>"
            "<control id=\"1\" class=\"BUTTON\" caption=\"Find Next\" position=\"230 6 61 14\" style=\"0x50010001\"/>"
            "<control class=\"STATIC\" caption=\"Edge\" position=\"0 81 301 8\" style=\"0x50020000\"/>"
            "</dialog>");
    CDialog dlg(IDD_FIND);
    ASSERT_TRUE(dlg.Create(IDD_FIND));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Find"));
    auto *button = qobject_cast<QPushButton *>(dlg.GetDlgItem(IDOK));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Find Next"));
    dlg.DestroyWindow();
}

TEST_F(TranslationSafety, AnImpossibleDialogWithoutABuiltInOneIsNotBuilt)
{
    // The id 9300 must stay unused by the program's own templates; otherwise the fallback would
    // find one and Create would succeed.
    Install("<dialog id=\"9300\" caption=\"Nowhere\" position=\"0 0 -10 -10\" style=\"0x80C800C0\"/>");
    CDialog dlg(9300);
    EXPECT_FALSE(dlg.Create(9300));
    // A refused dialog must not leave a half-built window behind.
    EXPECT_FALSE(dlg.HasWindow());
}
