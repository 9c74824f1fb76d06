// Skins reach the editor: each skin's editor colours, the system's look
// when skinning is off, the user's own style colours kept per skin, skins
// that look apart, and the skin items as one radio group.
#include "SkinHelpers.h"
#include "ScintillaWnd.h"
#include "TestFiles.h"
#include "TestPrompt.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QDir>
#include <cmath>
#include <gtest/gtest.h>

using SkinEditor = FreshFrameSettings;
using Sci = QsciScintillaBase;

namespace {

// Passed to CAppHarness as the start arguments, so the program starts with this document open. Its
// text begins with "<?xml", which the tests that put the caret at position 2 depend on.
const QStringList kFile{FixturePath(QStringLiteral("Settings.xml.plist"))};
// Choosing this item turns skinning off. It also marks zero: a skin's stored index is its command
// id less this one.
constexpr unsigned kDefaultSkinId = ID_SKIN_FIRST;

CScintillaWnd *EditorOf(CMainFrame *frame)
{
    return frame->findChild<CScintillaWnd *>();
}

// A style's colour as the editor reports it, as a colour.
QColor Colour(long ref)
{
    // Scintilla packs a colour with red in the lowest byte, the reverse of the 0xRRGGBB that
    // QColor takes. So 0x569A12 becomes red 0x12, green 0x9A, blue 0x56. The shift binds tighter
    // than the mask, so each byte is moved down first and then cut out.
    return QColor(int(ref & 0xFF), int(ref >> 8 & 0xFF), int(ref >> 16 & 0xFF));
}
// Asks the live control, not the skin, so a test sees the colour in force after skin, set-up and
// user choices have all been applied.
QColor Fore(CScintillaWnd *editor, int style)
{
    return Colour(editor->Editor()->SendScintilla(Sci::SCI_STYLEGETFORE, style));
}
QColor Back(CScintillaWnd *editor, int style)
{
    return Colour(editor->Editor()->SendScintilla(Sci::SCI_STYLEGETBACK, style));
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Each channel is made
// linear before weighting, because equal steps in the stored value are not equal steps in light.
double Luminance(const QColor &c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The colour difference the eye sees (CIE 1976 in L*a*b*).
double DeltaE(const QColor &a, const QColor &b)
{
    // Goes from sRGB through linear light and XYZ to L*a*b*. The divisors are the D65 white point,
    // so white gives x, y and z close to 1 and hence L = 100 with a and b near 0; black gives L =
    // 0, about 100 away.
    auto lab = [](const QColor &c) {
        auto lin = [](double v) {
            v /= 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        const double r = lin(c.red()), g = lin(c.green()), bl = lin(c.blue());
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        // The straight line takes over near zero, where the cube root is too steep. Both branches
        // give about 0.2069 at t = 0.008856, so there is no jump between them.
        auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
        return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    const auto p = lab(a), q = lab(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

QColor MeanColour(const QImage &image)
{
    double r = 0, g = 0, b = 0;
    // One known format for all grabs, so that the sums below see plain red, green and blue
    // whatever format the grab came in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    // Widened to double before the multiplication, so a large image cannot overflow an int.
    const double n = double(rgb.width()) * rgb.height();
    // Adding 0.5 rounds to nearest, as int() cuts off: a mean of 127.6 gives 128. An image without
    // pixels gives an invalid colour instead of a division by zero.
    return n > 0 ? QColor(int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5)) : QColor();
}

// What the editor must show for a skin's editor colours.
void ExpectSkinColours(CScintillaWnd *editor, const BuiltinRow &row)
{
    // The expected colours are read from the skin's file again through BuiltinScheme,
    // independently of what the running program has loaded.
    const std::map<QString, QColor> colours = BuiltinScheme(row).editor;
    // Stops this helper only; the calling test goes on. An empty map must not get further, because
    // at() below throws for a name it does not hold.
    ASSERT_FALSE(colours.empty()) << row.text;
    auto c = [&](const char *name) { return colours.at(QLatin1String(name)); };
    EXPECT_EQ(Back(editor, Sci::STYLE_DEFAULT), c("Background")) << row.text;
    // These styles must all share the skin's background, otherwise text in one of them would stand
    // on a patch of another colour.
    for (int style : {0, 1, 6, 9, 11, 12, 21})
        EXPECT_EQ(Back(editor, style), c("Background")) << row.text << " style " << style;
    EXPECT_EQ(Fore(editor, 0), c("Text")) << row.text;
    EXPECT_EQ(Fore(editor, 1), c("Tag")) << row.text;
    EXPECT_EQ(Fore(editor, 11), c("Tag")) << row.text;       // a tag's end falls back to Tag
    EXPECT_EQ(Fore(editor, 6), c("String")) << row.text;
    EXPECT_EQ(Fore(editor, 9), c("Comment")) << row.text;
    EXPECT_EQ(Fore(editor, 12), c("XmlDeclaration")) << row.text;
    EXPECT_EQ(Fore(editor, 21), c("Doctype")) << row.text;
    EXPECT_EQ(Back(editor, Sci::STYLE_LINENUMBER), c("Margin")) << row.text;
    EXPECT_EQ(Fore(editor, Sci::STYLE_LINENUMBER), c("MarginText")) << row.text;
    EXPECT_EQ(Back(editor, Sci::STYLE_BRACELIGHT), c("Brace")) << row.text;
    QsciScintillaBase *sci = editor->Editor();
    EXPECT_EQ(Colour(sci->SendScintilla(Sci::SCI_GETCARETFORE)), c("Caret")) << row.text;
    // The caret line's colour shows only while its highlighting is on, so both are checked.
    // ExpectSystemLook wants it off again.
    EXPECT_EQ(sci->SendScintilla(Sci::SCI_GETCARETLINEVISIBLE), 1) << row.text;
    EXPECT_EQ(Colour(sci->SendScintilla(Sci::SCI_GETCARETLINEBACK)), c("CaretLine")) << row.text;
}

// The system's look: the component's own colours and the set-up's XML ones.
void ExpectSystemLook(CScintillaWnd *editor, const char *when)
{
    EXPECT_EQ(Back(editor, Sci::STYLE_DEFAULT), QColor(Qt::white)) << when;
    EXPECT_EQ(Back(editor, 0), QColor(Qt::white)) << when;
    EXPECT_EQ(Fore(editor, 0), QColor(Qt::black)) << when;
    // Here QColor takes 0xRRGGBB, unlike the byte order that Colour unpacks, so 0x0000FF is blue
    // and, below, 0xC81400 is red 200, green 20, blue 0.
    EXPECT_EQ(Fore(editor, 1), QColor(0x0000FF)) << when;   // tags blue
    EXPECT_EQ(Fore(editor, 6), QColor(0xC81400)) << when;   // strings red
    EXPECT_EQ(Back(editor, Sci::STYLE_LINENUMBER), QColor(0xE0E0E0)) << when;
    EXPECT_EQ(Back(editor, Sci::STYLE_BRACELIGHT), QColor(0x00FF00)) << when;
    // A skin switches the caret line on, so going back to the system's look has to switch it off,
    // not just restore colours.
    EXPECT_EQ(editor->Editor()->SendScintilla(Sci::SCI_GETCARETLINEVISIBLE), 0) << when;
}

} // namespace

TEST_F(SkinEditor, EverySkinRecoloursTheEditorAndTheDefaultSkinGivesTheSystemLookBack)
{
    // Written before the harness starts, since the stored index is read at the start. With nothing
    // stored the program would come up in its first-start skin, not the system look.
    StoreSkin(0);
    // Declared before the harness, so it is destroyed after it and is there for the whole run.
    CTestPrompt prompt;
    CAppHarness run(kFile);
    ASSERT_TRUE(run.started);
    CScintillaWnd *editor = EditorOf(run.Frame());
    ASSERT_NE(editor, nullptr);
    ExpectSystemLook(editor, "first start without a skin");
    for (const BuiltinRow &row : kBuiltins) {
        Choose(run.Frame(), row.id);
        ExpectSkinColours(editor, row);
        Choose(run.Frame(), kDefaultSkinId);
        ExpectSystemLook(editor, row.text);
        // Puts the skin back on, so the next pass applies its skin straight over this one. That
        // way both changes are covered: from the system look and from another skin.
        Choose(run.Frame(), row.id);
    }
}

TEST_F(SkinEditor, TheDarkSkinsGiveADarkEditorWithLightText)
{
    CTestPrompt prompt;
    CAppHarness run(kFile);
    ASSERT_TRUE(run.started);
    CScintillaWnd *editor = EditorOf(run.Frame());
    // Table rows 3 and 4 are ids 32789 and 32790.
    for (const BuiltinRow &row : {kBuiltins[3], kBuiltins[4]}) {
        Choose(run.Frame(), row.id);
        // 0.05 is about the luminance of the grey 63,63,63. With text above 0.2, the contrast
        // against this background is over (0.2 + 0.05) / (0.05 + 0.05) = 2.5 to 1.
        EXPECT_LT(Luminance(Back(editor, Sci::STYLE_DEFAULT)), 0.05) << row.text;
        // The cast gives the list a single element type; an enumerator among ints would leave it
        // without one.
        for (int style : {0, 1, 3, 5, 6, 9, 10, 12, 21, int(Sci::STYLE_LINENUMBER)})
            EXPECT_GT(Luminance(Fore(editor, style)), 0.2) << row.text << " style " << style;
    }
}

TEST_F(SkinEditor, EachOpenKeepsTheSkinsColours)
{
    // Index 0 is the default skin, so stored index 5 is row 4 of kBuiltins, one less.
    StoreSkin(5);  // Vista 黑
    CTestPrompt prompt;
    CAppHarness run(kFile);
    ASSERT_TRUE(run.started);
    CScintillaWnd *editor = EditorOf(run.Frame());
    ExpectSkinColours(editor, kBuiltins[4]);
    // Each open sets the editor up afresh; the skin's colours come after.
    ASSERT_NE(run.app->OpenDocumentFile(FixturePath(QStringLiteral("Settings.binary.plist"))), nullptr);
    ExpectSkinColours(editor, kBuiltins[4]);
}

TEST_F(SkinEditor, AChosenStyleColourIsKeptForItsSkinOnly)
{
    const QColor mine(0x12, 0x9a, 0x56);
    // Found at run time in the first block and used by the later starts, so it lives outside the
    // blocks.
    int style = -1;
    {
        StoreSkin(5);
        CTestPrompt prompt;
        CAppHarness run(kFile);
        ASSERT_TRUE(run.started);
        CScintillaWnd *editor = EditorOf(run.Frame());
        // Scintilla text has style 0 until it is styled, so the top lines are styled before
        // CaretStyle is asked.
        editor->StyleLines(0, 3);
        editor->MoveCaret(2);  // inside "<?xml"
        style = editor->CaretStyle();
        // The answer to the colour question has to be in place before the command that asks it.
        prompt.color = mine;
        ASSERT_TRUE(run.Frame()->SendCommand(ID_STYLE_COLOR));
        EXPECT_EQ(Fore(editor, style), mine);
        // Another skin has its own colour for the style, and this one's
        // comes back with it.
        Choose(run.Frame(), kBuiltins[0].id);
        EXPECT_NE(Fore(editor, style), mine);
        Choose(run.Frame(), kBuiltins[4].id);
        EXPECT_EQ(Fore(editor, style), mine);
        // Closing ends the first run in the ordinary way, with skin 5 current, so the next start
        // has to find both the skin and its colour in the settings.
        ASSERT_TRUE(run.Frame()->close());
    }
    // CaretStyle may have given no usable number; the later starts would then compare colours of a
    // style that does not exist.
    ASSERT_GE(style, 0);
    CTestPrompt prompt;
    {
        CAppHarness run(kFile);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(Fore(EditorOf(run.Frame()), style), mine);
        // Leaves the first built-in skin as the stored one, so the third start comes up in it and
        // must not show the colour chosen under skin 5.
        Choose(run.Frame(), kBuiltins[0].id);
        ASSERT_TRUE(run.Frame()->close());
    }
    CAppHarness run(kFile);
    ASSERT_TRUE(run.started);
    EXPECT_NE(Fore(EditorOf(run.Frame()), style), mine);
}

TEST_F(SkinEditor, TheSkinsLookApartFromEachOtherAndFromTheSystemLook)
{
    CTestPrompt prompt;
    CAppHarness run(kFile);
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    // One fixed size for all shots; the mean of a window depends on how much of it is text area.
    frame->resize(800, 600);
    frame->show();
    std::vector<std::pair<QString, QColor>> bars, windows;
    // When this variable names a folder, each window shot is also saved there as skin-0.png to
    // skin-7.png. It has no effect on what is checked.
    const QString shots = qEnvironmentVariable("QUORVEL_SKIN_SCREENSHOTS");
    auto measure = [&](unsigned id, const QString &name) {
        Choose(frame, id);
        CAppHarness::ProcessEvents();
        // The bar's own colour, beside its titles, whose text is dark in
        // every skin.
        QMenuBar *bar = frame->menuBar();
        // QRect::right() is the last column inside the rectangle, so the free part starts one
        // further: a title at 100 and 50 wide has right() 149 and leaves 150 onwards.
        const int free = bar->actionGeometry(bar->actions().last()).right() + 1;
        bars.emplace_back(name, MeanColour(bar->grab(QRect(free, 0, bar->width() - free, bar->height())).toImage()));
        const QImage window = frame->grab().toImage();
        windows.emplace_back(name, MeanColour(window));
        if (!shots.isEmpty())
            window.save(QDir(shots).filePath(QStringLiteral("skin-%1.png").arg(id - ID_SKIN_FIRST)));
    };
    // The system look is measured first and takes part in the comparison like a skin. With the
    // seven built-in ones that makes 8 entries and 28 pairs in each list.
    measure(kDefaultSkinId, QStringLiteral("默认皮肤"));
    for (const BuiltinRow &row : kBuiltins)
        measure(row.id, QString::fromUtf8(row.text));
    // Apart enough for the eye: a colour difference of 10 is plainly seen,
    // and whole windows, mostly light text areas, of 4 side by side.
    for (const auto *list : {&bars, &windows})
        for (size_t i = 0; i < list->size(); ++i)
            for (size_t j = i + 1; j < list->size(); ++j)
                EXPECT_GE(DeltaE((*list)[i].second, (*list)[j].second), list == &bars ? 10.0 : 4.0)
                    << (list == &bars ? "menu bar " : "window ") << (*list)[i].first.toStdString() << " "
                    << (*list)[i].second.name().toStdString() << " / " << (*list)[j].first.toStdString() << " "
                    << (*list)[j].second.name().toStdString();
}

TEST_F(SkinEditor, TheSkinItemsAreOneRadioGroup)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    QMenu *menu = SkinMenu(run.Frame());
    ASSERT_NE(menu, nullptr);
    // The popup is opened before its actions are read, so they are in the state the user would
    // see.
    menu->popup(QPoint(10, 10));
    CAppHarness::ProcessEvents();
    QActionGroup *group = nullptr;
    int items = 0;
    for (QAction *action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        // Counts only what is visible; hidden actions and separators need no group.
        ++items;
        ASSERT_NE(action->actionGroup(), nullptr) << action->text().toStdString();
        if (!group)
            group = action->actionGroup();
        EXPECT_EQ(action->actionGroup(), group) << action->text().toStdString();
    }
    menu->hide();
    // Without visible items the loop leaves this null, and isExclusive below would be called on
    // nothing.
    ASSERT_NE(group, nullptr);
    // A group whose items exclude each other is drawn with round marks.
    EXPECT_TRUE(group->isExclusive());
    // The default skin and the seven built-in ones; custom skins would add to the number.
    EXPECT_EQ(items, 8);
    EXPECT_EQ(CheckedIds(OpenSkinMenu(run.Frame())), std::vector<unsigned>{32787});
}

// The colour chosen for a style can be given back: the style takes the
// skin's colour again, now and at the next start.
TEST_F(SkinEditor, AChosenStyleColourGoesBackToTheSkins)
{
    const QColor mine(0x12, 0x9a, 0x56);
    StoreSkin(5);
    int style = -1;
    // The skin's own colour, read before the change, is what both later checks compare with.
    QColor skins;
    {
        CTestPrompt prompt;
        CAppHarness run(kFile);
        ASSERT_TRUE(run.started);
        CScintillaWnd *editor = EditorOf(run.Frame());
        editor->StyleLines(0, 3);
        editor->MoveCaret(2);
        style = editor->CaretStyle();
        skins = Fore(editor, style);
        prompt.color = mine;
        ASSERT_TRUE(run.Frame()->SendCommand(ID_STYLE_COLOR));
        // Proves that the choice took effect; otherwise the reset would pass without having undone
        // anything.
        ASSERT_EQ(Fore(editor, style), mine);
        ASSERT_TRUE(run.Frame()->SendCommand(ID_STYLE_COLOR_RESET));
        EXPECT_EQ(Fore(editor, style), skins);
        ASSERT_TRUE(run.Frame()->close());
    }
    CTestPrompt prompt;
    CAppHarness run(kFile);
    ASSERT_TRUE(run.started);
    // A fresh start shows that the reset also reached the stored settings, not just the open
    // editor.
    EXPECT_EQ(Fore(EditorOf(run.Frame()), style), skins);
}
