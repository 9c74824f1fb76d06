// Skins: the skin file format, the built-in skins of the "皮肤" menu, the
// custom "*.msstyles" skins listed in it, and the skin kept for the next
// start.
#include "SkinHelpers.h"
#include "SkinManager.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Custom entry j has command id kFirstCustomId + j and stored index 8 + j, after the eight fixed
// items.
constexpr unsigned kFirstCustomId = ID_SKIN_CUSTOM;

// Creates missing parent folders and succeeds only if all bytes were accepted. A plain literal
// passed as bytes ends at its first NUL, so binary content needs an explicit length.
bool Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A one-scheme single-file skin whose window colour tells it apart.
QByteArray SkinWithWindow(const QString &colour)
{
    // The [[Default.ini]] heading is what makes this a single-file skin; the same palette without
    // a heading is refused.
    return QStringLiteral("[[Default.ini]]\n[Palette]\nWindow = %1\nText = #000000\n").arg(colour).toUtf8();
}

// A colour for custom skin number n, distinct for every n below 4096.
QString ColourOf(int n)
{
    // Each step adds one to both green and blue, counted as numbers with carry: n = 1 gives
    // #102131 and n = 39 gives #104757. Padding to six digits keeps the text a valid colour.
    return QStringLiteral("#%1").arg(0x102030 + n * 0x000101, 6, 16, QLatin1Char('0'));
}

// Skinning is off: the application follows the system's palette and has
// no style sheet of ours.
bool Unskinned()
{
    // A mask of 0 means no palette role has been set explicitly, so a skin that happened to match
    // the system's colours would still count as skinned.
    return QApplication::palette().resolveMask() == 0 && qApp->styleSheet().isEmpty();
}

// Read from the application, not from a widget, so a test need not run events first.
QColor WindowColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

// Points the common application data folder at a folder of the test's own
// for as long as it lives.
class OwnSkinFolder {
public:
    // Must exist before the program starts, so that the start already looks in this folder.
    OwnSkinFolder() { qputenv("QUORVEL_COMMON_APPDATA", m_dir.path().toLocal8Bit()); }
    // The variable is unset first and m_dir removes the folder afterwards, so the name never
    // points at a deleted folder. Later tests find the variable unset.
    ~OwnSkinFolder() { qunsetenv("QUORVEL_COMMON_APPDATA"); }
    // Only the path: the folder itself appears once Write or mkpath creates it. The trailing slash
    // lets callers append a file name.
    QString Skins() const { return m_dir.path() + QStringLiteral("/Marbrook/Skins/"); }

private:
    QTemporaryDir m_dir;
};

// The "*.msstyles" files of folder as the file system lists them, told
// apart from other names regardless of case.
QStringList MsstylesInOrder(const QString &folder)
{
    QStringList names;
    // The names are deliberately left unsorted, because the menu is expected to follow the file
    // system's order. The iterator throws if the folder does not exist.
    for (const auto &entry : std::filesystem::directory_iterator(folder.toStdString())) {
        const QString name = QString::fromStdString(entry.path().filename().string());
        // A folder may carry the same ending, so the entry's type is checked as well as its name.
        if (entry.is_regular_file() && name.endsWith(QStringLiteral(".msstyles"), Qt::CaseInsensitive))
            names << name;
    }
    return names;
}


} // namespace

// --- The skin format ---------------------------------------------------------

TEST(SkinFormat, SchemesAreReadOrRefusedWhole)
{
    struct Case {
        const char *name;
        const char *text;
        bool valid;
    } cases[] = {
        {"minimal", "[Palette]\nWindow = #102030\n", true},
        {"comments, blanks, CRLF, spaces", "; c\r\n# c\r\n\r\n[ Palette ]\r\n  Window=#abc  \r\n", true},
        {"every group", "[Palette]\nWindow=#101010\nText=white\n[Disabled]\nText=#808080\n", true},
        {"style sheet only after the palette", "[Palette]\nWindow=#101010\n[StyleSheet]\nQToolBar { }\n", true},
        {"empty", "", false},
        {"no Window", "[Palette]\nText = #000000\n", false},
        {"Window only for disabled widgets", "[Disabled]\nWindow = #000000\n", false},
        {"unknown role", "[Palette]\nWindow=#101010\nWallpaper=#000000\n", false},
        {"not a role", "[Palette]\nWindow=#101010\nNoRole=#000000\n", false},
        {"bad colour", "[Palette]\nWindow=#10203\n", false},
        {"colour missing", "[Palette]\nWindow=\n", false},
        {"line without =", "[Palette]\nWindow #101010\n", false},
        {"key before any section", "Window=#101010\n[Palette]\nWindow=#101010\n", false},
        {"unknown section", "[Palette]\nWindow=#101010\n[Colours]\n", false},
    };
    for (const Case &c : cases) {
        // A new string for each case, so a message from an earlier refusal cannot be taken for
        // this one's.
        QString error;
        const auto scheme = CSkinManager::ParseScheme(QString::fromUtf8(c.text), &error);
        EXPECT_EQ(scheme.has_value(), c.valid) << c.name;
        // The error text must be set exactly when the scheme is refused: a refusal without a
        // reason fails here, and so does a complaint about a valid scheme.
        EXPECT_EQ(error.isEmpty(), c.valid) << c.name;
    }
}

TEST(SkinFormat, PaletteIsDerivedFromWhatTheSchemeGives)
{
    // Gives a few roles only, so that the checks below can tell given colours from derived ones.
    // The last line looks like a section but stands after [StyleSheet], where the rest is taken as
    // text.
    const auto scheme = CSkinManager::ParseScheme(QStringLiteral(
        "[Palette]\nWindow=#204060\nText=#ffffff\nBase=#000000\nHighlight=#ff8000\n"
        "[Disabled]\nButtonText=#123456\n"
        "[StyleSheet]\nQToolBar { background: red; }\n[QMenuBar] is not a section here\n"));
    ASSERT_TRUE(scheme.has_value());
    const QPalette &p = scheme->palette;
    // [Palette] applies to active and inactive windows alike.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(p.color(group, QPalette::Window), QColor(0x204060));
        EXPECT_EQ(p.color(group, QPalette::Text), QColor(0xffffff));
        EXPECT_EQ(p.color(group, QPalette::Highlight), QColor(0xff8000));
    }
    // Button defaults to Window, and the shades around it come from it.
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Button), QColor(0x204060));
    // Only the order of the two shades is checked, not their exact values.
    EXPECT_GT(p.color(QPalette::Active, QPalette::Light).lightness(), p.color(QPalette::Active, QPalette::Dark).lightness());
    // Disabled text is the normal text half faded into its background,
    // unless the scheme says otherwise.
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), QColor(0x7f7f7f));
    // White text on the black Base gives (255 + 0) / 2 = 127, or 0x7f, in the check above.
    // ButtonText is given under [Disabled], so no fading is applied to it.
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::ButtonText), QColor(0x123456));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Window), QColor(0x204060));
    // The style sheet is the rest of the text, brackets and all.
    EXPECT_EQ(scheme->styleSheet, QStringLiteral("QToolBar { background: red; }\n[QMenuBar] is not a section here"));
}

TEST(SkinFormat, FindsTheSchemeInAFolderOrASingleFile)
{
    QTemporaryDir dir;
    const QString single = dir.filePath(QStringLiteral("Two.cjstyles"));
    // The comment and blank line before the first heading are allowed; other text there spoils the
    // file, as a later test shows.
    ASSERT_TRUE(Write(single, "; two schemes\n\n[[First.ini]]\n[Palette]\nWindow=#111111\n"
                              "[[Second.INI]]\n[Palette]\nWindow=#222222\n[StyleSheet]\nQStatusBar { }\n"));
    const QString folder = dir.filePath(QStringLiteral("Folder"));
    ASSERT_TRUE(Write(folder + QStringLiteral("/Scheme.ini"), "[Palette]\nWindow=#333333\n"));
    // The good scheme comes before the bad one, to show that damage in B.ini does not keep A.ini
    // from being read.
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("Broken")), "[[A.ini]]\n[Palette]\nWindow=#444444\n[[B.ini]]\nbad\n"));
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("Loose")), "[Palette]\nWindow=#555555\n"));
    // The length is given because the bytes contain NULs; without it only the first three would be
    // written.
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("Binary.msstyles")), QByteArray("MZ\x90\0\3\0\0\0", 8)));
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("Empty.msstyles")), ""));

    struct Case {
        const char *path;
        const char *scheme;
        // Doubles as the expected result: zero or more is the window colour, and -1 stands for a
        // refusal, as no colour is negative.
        int window;  // -1: cannot be read
    } cases[] = {
        {"Two.cjstyles", "First.ini", 0x111111},
        {"Two.cjstyles", "Second.INI", 0x222222},
        {"Two.cjstyles", "", 0x111111},          // the first is the default
        {"Two.cjstyles", "second.ini", -1},      // names are exact
        {"Two.cjstyles", "Third.ini", -1},
        {"Folder", "Scheme.ini", 0x333333},
        {"Folder", "scheme.ini", -1},
        {"Folder", "", -1},                      // a folder has no default
        {"Folder", "Missing.ini", -1},
        {"Broken", "A.ini", 0x444444},           // only the scheme asked for is read
        {"Broken", "B.ini", -1},
        {"Loose", "", -1},                       // a scheme is not a single-file skin
        {"Binary.msstyles", "", -1},
        {"Empty.msstyles", "", -1},
        {"Nothing.cjstyles", "", -1},
    };
    for (const Case &c : cases) {
        const auto skin = CSkinManager::ReadSkin(dir.filePath(QString::fromLatin1(c.path)), QString::fromLatin1(c.scheme));
        EXPECT_EQ(skin.has_value(), c.window >= 0) << c.path << " " << c.scheme;
        // Both conditions are needed: an unexpected refusal has failed above and leaves no skin to
        // look into, and an unexpected success has no colour to compare with.
        if (skin && c.window >= 0) {
            EXPECT_EQ(skin->palette.color(QPalette::Window), QColor(c.window)) << c.path << " " << c.scheme;
        }
    }
}

// --- Built-in skins ----------------------------------------------------------

using Skins = FreshFrameSettings;

TEST_F(Skins, FirstStartShowsOffice2007Aqua)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    // Compares the whole palette with the one read from the skin's file, not just the window
    // colour.
    EXPECT_EQ(QApplication::palette(), BuiltinPalette(kBuiltins[1]));
    // The window is created skinned: its widgets carry the skin's colours.
    EXPECT_EQ(run.Frame()->palette().color(QPalette::Window), QColor(0xcfeaec));
    // 32787 is row 1 of the table, so the menu marks the skin even though the user never chose it.
    EXPECT_EQ(CheckedIds(OpenSkinMenu(run.Frame())), std::vector<unsigned>{32787});
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(Skins, EachBuiltinSkinIsAppliedFromTheMenuWithItsRadioMark)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();

    std::vector<QColor> windows;
    for (const BuiltinRow &row : kBuiltins) {
        Choose(frame, row.id);
        const QPalette expected = BuiltinPalette(row);
        EXPECT_EQ(QApplication::palette(), expected) << row.text;
        EXPECT_FALSE(qApp->styleSheet().isEmpty()) << row.text;
        // A widget may learn of the new application palette through events, so these run before
        // the frame's own palette is read.
        CAppHarness::ProcessEvents();
        EXPECT_EQ(frame->palette().color(QPalette::Window), expected.color(QPalette::Window)) << row.text;
        const std::vector<Item> items = OpenSkinMenu(frame);
        // The list must hold this one id, so a mark left on the previous skin fails as well.
        EXPECT_EQ(CheckedIds(items), std::vector<unsigned>{row.id}) << row.text;
        // Kept for the comparison after the loop, where each of the 21 pairs must differ.
        windows.push_back(expected.color(QPalette::Window));
    }
    // Every skin looks different.
    for (size_t i = 0; i < windows.size(); ++i)
        for (size_t j = i + 1; j < windows.size(); ++j)
            EXPECT_NE(windows[i], windows[j]) << kBuiltins[i].text << " / " << kBuiltins[j].text;
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(Skins, TheMenuListsTheFixedItemsInOrder)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    const std::vector<Item> items = OpenSkinMenu(run.Frame());
    // At least eight, since custom skins may follow the fixed items. It has to be an ASSERT
    // because the lines below index up to item 7.
    ASSERT_GE(items.size(), 8u);
    EXPECT_EQ(items[0].id, unsigned(ID_SKIN_FIRST));
    EXPECT_EQ(items[0].text, QStringLiteral("默认皮肤(&D)"));
    for (size_t i = 0; i < std::size(kBuiltins); ++i) {
        // Item 0 is the default skin, so row i of the table is menu item i + 1.
        EXPECT_EQ(items[i + 1].id, kBuiltins[i].id);
        EXPECT_EQ(items[i + 1].text, QString::fromUtf8(kBuiltins[i].text));
    }
}

TEST_F(Skins, DefaultSkinRestoresTheSystemLook)
{
    // Starting unskinned lets the test record the system's palette before any skin has touched it.
    StoreSkin(0);
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(Unskinned());
    const QPalette system = QApplication::palette();
    // The frame's colour is recorded separately from the application's, because a widget could
    // keep a skin's colour after the application has dropped it.
    const QColor systemWindow = run.Frame()->palette().color(QPalette::Window);
    EXPECT_EQ(CheckedIds(OpenSkinMenu(run.Frame())), std::vector<unsigned>{ID_SKIN_FIRST});

    for (const BuiltinRow &row : {kBuiltins[0], kBuiltins[4]}) {
        Choose(run.Frame(), row.id);
        // Makes sure that the skin changed something; otherwise returning to the system look would
        // prove nothing.
        ASSERT_NE(QApplication::palette(), system) << row.text;
        Choose(run.Frame(), ID_SKIN_FIRST);
        EXPECT_TRUE(Unskinned()) << row.text;
        EXPECT_EQ(QApplication::palette(), system) << row.text;
        CAppHarness::ProcessEvents();
        EXPECT_EQ(run.Frame()->palette().color(QPalette::Window), systemWindow) << row.text;
    }
    EXPECT_EQ(CheckedIds(OpenSkinMenu(run.Frame())), std::vector<unsigned>{ID_SKIN_FIRST});
}

TEST_F(Skins, TheChosenSkinIsKeptForTheNextStart)
{
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        Choose(run.Frame(), kBuiltins[4].id);  // Vista 黑
        ASSERT_TRUE(run.Frame()->close());
    }
    // The chosen id 32790 is the fifth after the default skin's.
    EXPECT_EQ(StoredSkin(), 5);
    // The palette and style sheet belong to this process and outlive the first run. They are
    // cleared here, so that the look checked below can only come from the second start.
    CSkinManager::Instance().LoadSkin({});
    ASSERT_TRUE(Unskinned());

    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(QApplication::palette(), BuiltinPalette(kBuiltins[4]));
    EXPECT_EQ(CheckedIds(OpenSkinMenu(run.Frame())), std::vector<unsigned>{kBuiltins[4].id});
}

// A stored skin that no longer reads starts unskinned, as before; one the
// user chooses from the menu is refused with its file named, and the look
// and the choice stay as they were.
TEST_F(Skins, ASkinThatCannotBeReadIsRefusedWithItsFileNamed)
{
    OwnSkinFolder folder;
    // Office2007 is damaged, Vista lacks two of its schemes, Le5's scheme
    // file is named in the wrong case, Melvaro is missing.
    ASSERT_TRUE(Write(folder.Skins() + QStringLiteral("Office2007.cjstyles"),
                      "not a skin\n[[NormalBlue.ini]]\n[Palette]\nWindow=#101010\n"));
    // One good scheme, which serves as the look to keep, and one with a colour that does not
    // parse. NormalBlack.INI is absent on purpose.
    ASSERT_TRUE(Write(folder.Skins() + QStringLiteral("Vista.cjstyles"),
                      "[[Normalblue.ini]]\n[Palette]\nWindow=#3399ff\n[[NormalSilver.INI]]\n[Palette]\nWindow=oops\n"));
    ASSERT_TRUE(Write(folder.Skins() + QStringLiteral("Le5/normalblue.ini"), "[Palette]\nWindow=#101010\n"));
    struct Case {
        unsigned id;
        const char *why;
        const char *file;
    } cases[] = {
        {32786, "damaged file", "Office2007.cjstyles"},
        {32787, "damaged file", "Office2007.cjstyles"},
        {32788, "scheme named in another case", "Le5"},
        {32790, "no such scheme", "Vista.cjstyles"},
        {32791, "damaged scheme", "Vista.cjstyles"},
        {32792, "missing folder", "Melvaro"},
    };
    for (const Case &c : cases) {
        {
            // Created anew for each case, so the message count below belongs to this case alone.
            CTestPrompt prompt;
            CAppHarness run;
            ASSERT_TRUE(run.started);
            // The first start's skin is the damaged Office2007 one.
            EXPECT_TRUE(Unskinned());
            // Puts on the one readable skin, so there is a look and a menu mark that a refused
            // choice could wrongly disturb.
            Choose(run.Frame(), 32789);
            ASSERT_EQ(WindowColour(), QColor(0x3399ff));
            // The skin that failed at the start was passed over without a message; only a choice
            // from the menu reports one.
            EXPECT_TRUE(prompt.messages.empty()) << c.why;
            Choose(run.Frame(), c.id);
            EXPECT_EQ(WindowColour(), QColor(0x3399ff)) << c.why;
            EXPECT_EQ(CheckedIds(OpenSkinMenu(run.Frame())), std::vector<unsigned>{32789}) << c.why;
            // Exactly one message: a refusal must be neither silent nor reported twice. It is also
            // what makes reading the last message meaningful.
            ASSERT_EQ(prompt.messages.size(), 1u) << c.why;
            // The message shows the path with the platform's separators. For a folder skin it
            // names the folder, not the scheme file inside.
            const QString path = QDir::toNativeSeparators(folder.Skins() + QString::fromUtf8(c.file));
            EXPECT_EQ(prompt.LastMessage(), QStringLiteral("无法读取皮肤文件“%1”:它不是 Quorvel 皮肤文件,或已损坏。").arg(path))
                << c.why;
            ASSERT_TRUE(run.Frame()->close());
        }
        // The refused choice must not be stored. What remains is the good skin's index, 32789 -
        // 32785 = 4.
        EXPECT_EQ(StoredSkin(), 32789 - int(ID_SKIN_FIRST)) << c.why;
        // Back to the index of the damaged Office2007 skin. Otherwise the next case would start in
        // the good skin just stored and the unskinned check would fail.
        StoreSkin(2);
    }
}

TEST_F(Skins, AStoredIndexThatNamesNoSkinStartsUnskinnedAndIsKept)
{
    OwnSkinFolder folder;
    // A single custom skin, which takes index 8, so 9 is the first place without a file.
    ASSERT_TRUE(Write(folder.Skins() + QStringLiteral("Only.msstyles"), SkinWithWindow(ColourOf(1))));
    // 39 is the last of the 32 custom places and 40 the first beyond them; the rest are negative
    // or far too large. The smallest int is written as a subtraction because 2147483648 itself
    // does not fit an int.
    for (int stored : {9, 39, 40, -1, 1000, -2147483647 - 1}) {
        StoreSkin(stored);
        {
            CTestPrompt prompt;
            CAppHarness run;
            ASSERT_TRUE(run.started) << stored;
            EXPECT_TRUE(Unskinned()) << stored;
            // Not even the default skin is marked, as the stored index names something else.
            EXPECT_EQ(CheckedIds(OpenSkinMenu(run.Frame())), std::vector<unsigned>{}) << stored;
            ASSERT_TRUE(run.Frame()->close());
        }
        // Closing without choosing a skin must leave the index alone, so the choice works again if
        // its file returns.
        EXPECT_EQ(StoredSkin(), stored);
    }
}

TEST_F(Skins, WithoutACommonDataFolderTheProgramStartsUnskinned)
{
    StoreSkin(5);
    OwnSkinFolder folder;
    // Replaces the path that the object above has just set with one that does not exist. The
    // object is still needed, as its destructor unsets the variable.
    qputenv("QUORVEL_COMMON_APPDATA", QDir::temp().filePath(QStringLiteral("quorvel-no-such-folder")).toLocal8Bit());
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        EXPECT_TRUE(Unskinned());
        const std::vector<Item> items = OpenSkinMenu(run.Frame());
        ASSERT_EQ(items.size(), 8u);
        // Unlike an index that names no skin, a missing folder puts the choice back on the default
        // skin, which is therefore marked.
        EXPECT_EQ(CheckedIds(items), std::vector<unsigned>{ID_SKIN_FIRST});
        // The built-in entries are still there; their skins are not, and
        // choosing one says so.
        Choose(run.Frame(), 32786);
        EXPECT_TRUE(Unskinned());
        // The start itself added no message, so the one counted here comes from the choice just
        // made.
        EXPECT_EQ(prompt.messages.size(), 1u);
        ASSERT_TRUE(run.Frame()->close());
    }
    // The stored 5 has been replaced by 0, and the refused choice of 32786 has not been stored
    // either.
    EXPECT_EQ(StoredSkin(), 0);
}

// --- Custom skins ------------------------------------------------------------

TEST_F(Skins, AnEmptySkinsFolderShowsTheEightFixedItems)
{
    OwnSkinFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.Skins()));
    // Has a skin's content and the ending inside its name, but not at the end, so it must not be
    // listed.
    ASSERT_TRUE(Write(folder.Skins() + QStringLiteral("NotASkin.msstyles.txt"), SkinWithWindow(ColourOf(1))));
    // The ending is right but this is a folder, and custom skins are files.
    ASSERT_TRUE(QDir().mkpath(folder.Skins() + QStringLiteral("Folder.msstyles")));
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    const std::vector<Item> items = OpenSkinMenu(run.Frame());
    ASSERT_EQ(items.size(), 8u);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(items[i].id, ID_SKIN_FIRST + i);
}

TEST_F(Skins, CustomSkinsAreListedInFileSystemOrderAppliedAndKept)
{
    OwnSkinFolder folder;
    // Covers a space in the name, an ending in capitals and a name outside Latin script.
    const QStringList files = {QStringLiteral("Alpha.msstyles"), QStringLiteral("Beta Skin.msstyles"),
                               QStringLiteral("Gamma.MSSTYLES"), QStringLiteral("皮肤.msstyles")};
    std::map<QString, QString> colours;
    for (int i = 0; i < files.size(); ++i) {
        // Kept by file name, because a file's place in the menu is known only after the folder has
        // been listed.
        colours[files[i]] = ColourOf(i + 1);
        ASSERT_TRUE(Write(folder.Skins() + files[i], SkinWithWindow(ColourOf(i + 1))));
    }
    const QStringList order = MsstylesInOrder(folder.Skins());
    ASSERT_EQ(order.size(), files.size());

    // A place in the listed order, not in files: which file it picks depends on the file system.
    const int chosen = 2;
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        // Opening the popup again lists the same entries once.
        for (int pass = 0; pass < 3; ++pass) {
            const std::vector<Item> items = OpenSkinMenu(run.Frame());
            ASSERT_EQ(items.size(), 8u + size_t(order.size())) << pass;
            for (int j = 0; j < order.size(); ++j) {
                const Item &item = items[8 + size_t(j)];
                EXPECT_EQ(item.id, kFirstCustomId + unsigned(j));
                // Nine is the length of ".msstyles", so "Alpha.msstyles" is shown as "Alpha".
                // Cutting by length also suits the ending in capitals.
                EXPECT_EQ(item.text, order[j].left(order[j].size() - 9));
                EXPECT_TRUE(item.enabled);
            }
            for (const Item &item : items)
                EXPECT_NE(item.text, QStringLiteral("[自定义皮肤]"));
        }
        Choose(run.Frame(), kFirstCustomId + chosen);
        EXPECT_EQ(WindowColour(), QColor(colours[order[chosen]]));
        EXPECT_EQ(CheckedIds(OpenSkinMenu(run.Frame())), std::vector<unsigned>{kFirstCustomId + chosen});
        ASSERT_TRUE(run.Frame()->close());
    }
    // 8 + 2 = 10, counting the eight fixed items first.
    EXPECT_EQ(StoredSkin(), 8 + chosen);

    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    // The order was listed before the first run and the folder has not changed since, so the same
    // place must lead to the same file.
    EXPECT_EQ(WindowColour(), QColor(colours[order[chosen]]));
    EXPECT_EQ(CheckedIds(OpenSkinMenu(run.Frame())), std::vector<unsigned>{kFirstCustomId + chosen});
}

TEST_F(Skins, AtMost32CustomSkinsAreListedAndEveryListedOneWorks)
{
    OwnSkinFolder folder;
    std::map<QString, QString> colours;
    // Eight more files than the menu takes.
    for (int n = 0; n < 40; ++n) {
        const QString name = QStringLiteral("Skin%1.msstyles").arg(n, 2, 10, QLatin1Char('0'));
        colours[name] = ColourOf(n);
        ASSERT_TRUE(Write(folder.Skins() + name, SkinWithWindow(ColourOf(n))));
    }
    // The first 32 in the file system's order, which need not be Skin00 to Skin31.
    const QStringList order = MsstylesInOrder(folder.Skins()).mid(0, 32);
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    const std::vector<Item> items = OpenSkinMenu(run.Frame());
    // Exactly 40 items: the files past the limit are left out without any sign in the menu.
    ASSERT_EQ(items.size(), 8u + 32u);
    for (int j = 0; j < 32; ++j)
        EXPECT_EQ(items[8 + size_t(j)].text, order[j].left(order[j].size() - 9)) << j;
    // The entries past the framework's usual last skin command work too.
    for (int j : {0, 27, 28, 31}) {
        const unsigned id = kFirstCustomId + unsigned(j);
        // Asks for the command's state directly, as an entry can be listed while its command is
        // not available.
        EXPECT_TRUE(run.IsEnabled(id)) << j;
        Choose(run.Frame(), id);
        EXPECT_EQ(WindowColour(), QColor(colours[order[j]])) << j;
        EXPECT_EQ(CheckedIds(OpenSkinMenu(run.Frame())), std::vector<unsigned>{id}) << j;
    }
    // Nothing beyond the 32 entries is a skin command.
    EXPECT_FALSE(run.IsEnabled(kFirstCustomId + 32));
}

TEST_F(Skins, AStoredCustomIndexNamesWhateverHoldsThatPlaceNow)
{
    OwnSkinFolder folder;
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(Write(folder.Skins() + QStringLiteral("C%1.msstyles").arg(n), SkinWithWindow(ColourOf(n))));
    const QStringList before = MsstylesInOrder(folder.Skins());
    // The stored choice was the second file; it is deleted.
    StoreSkin(9);
    ASSERT_TRUE(QFile::remove(folder.Skins() + before[1]));
    // Listed again after the deletion; two files remain, and index 9 now means the second of them.
    // The index is stored, not the name.
    const QStringList after = MsstylesInOrder(folder.Skins());
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        // The digit in the file's name is the number its colour was made from: "C2.msstyles" gives
        // 2 and so ColourOf(2).
        EXPECT_EQ(WindowColour(), QColor(ColourOf(after[1].mid(1, 1).toInt())));
    }
    // Now the stored index is past the end of the list.
    ASSERT_TRUE(QFile::remove(folder.Skins() + after[1]));
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    // One file is left, at index 8, so the stored 9 names nothing and the start falls back to the
    // system's look.
    EXPECT_TRUE(Unskinned());
}
