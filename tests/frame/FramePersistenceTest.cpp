// What the main window keeps from one run to the next: placement, band
// layout, toolbar visibility and skin, written at close and read at start.
#include "AppHarness.h"
#include "CommandBars.h"
#include "FrameHelpers.h"
#include "HyperLink.h"
#include "QuorvelDoc.h"
#include "ReBar.h"
#include "TestPrompt.h"
#include "WindowPlacement.h"
#include "resource.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QToolBar>
#include <QtEndian>
#include <QStatusBar>
#include <functional>
#include <gtest/gtest.h>


using FramePersistence = FreshFrameSettings;
namespace {
// Both groups are among those FreshFrameSettings removes before a test, so what a test reads here
// was written by its own runs or by the test itself.
const QString kSettings = QStringLiteral("Settings");
const QString kCommandBars = QStringLiteral("CommandBars");

// The index counts 32-bit little-endian fields, not bytes: index 7 is read at byte 28, and a
// 44-byte record ends with index 10. The length is not checked here, so the record must reach past
// the field asked for.
qint32 Field(const QByteArray &record, int index)
{
    return qFromLittleEndian<qint32>(record.constData() + 4 * index);
}

// Stores the bytes as they are, so a record of a wrong length can be planted too. Call it before
// the CAppHarness is made, because the placement is read at start.
void WritePlacement(const QByteArray &bytes)
{
    CProfile profile = Settings();
    profile.WriteBinary(kSettings, QStringLiteral("Window Position"), bytes);
    profile.Sync();
}
}

// Closes a window of known geometry on a first run, then reads the raw settings back and checks
// them field by field and line by line. It pins the stored format itself, which a mere round trip
// through the program would not.
TEST_F(FramePersistence, CloseWritesPlacementBandLayoutAndSkin)
{
    {
        // The prompt is declared before the harness and so is destroyed after it. The block ends
        // the whole run before the settings are read below.
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        run.Frame()->setGeometry(QRect(30, 40, 640, 480));
        ASSERT_TRUE(run.Frame()->close());
    }
    CProfile profile = Settings();
    const QByteArray record = profile.GetBinary(kSettings, QStringLiteral("Window Position"));
    ASSERT_EQ(record.size(), 44);
    // The record starts with its own length in bytes.
    EXPECT_EQ(Field(record, 0), 44);
    // Index 2 is the show command.
    EXPECT_EQ(Field(record, 2), SW_SHOWNORMAL);
    // The normal rectangle: left, top, right, bottom.
    EXPECT_EQ(Field(record, 7), 30);
    EXPECT_EQ(Field(record, 8), 40);
    // Right and bottom are stored as exclusive edges: 30 + 640 = 670 and 40 + 480 = 520.
    // QRect::right() and bottom() would give 669 and 519, so the two conventions must not be
    // mixed.
    EXPECT_EQ(Field(record, 9), 670);
    EXPECT_EQ(Field(record, 10), 520);

    const QString layout = profile.GetString(kCommandBars, QStringLiteral("RebarStateInfo"));
    // A line break at the end would make split() return a fourth, empty part and fail the count of
    // three below.
    EXPECT_FALSE(layout.endsWith(QLatin1Char('\n')));
    const QStringList lines = layout.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << layout.toStdString();
    // The id is four upper-case hex digits, the width is decimal and the style is eight hex
    // digits.
    const QRegularExpression format(QStringLiteral("^wID=([0-9A-F]{4}), cx=(\\d+), fStyle=([0-9A-F]{8})$"));
    // The default order: the menu bar, the link (008C is 140) and the toolbar (E800 is 59392, the
    // number in its object name).
    const char *ids[] = {"E81A", "008C", "E800"};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch m = format.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), QLatin1String(ids[i]));
    }
    EXPECT_EQ(format.match(lines[1]).captured(2), QStringLiteral("100"));
    // The break bit is what puts the toolbar in a row of its own, below the menu bar and the link.
    EXPECT_EQ(format.match(lines[2]).captured(3).toUInt(nullptr, 16) & CReBar::BandBreak, CReBar::BandBreak);
    // A first start shows the default skin, "Office2007 水", and keeps it.
    EXPECT_EQ(profile.GetInt(kSettings, QStringLiteral("Skin"), -1), 2);
}

// The layout and placement are written even though the close is refused, so the settings must not
// depend on the window really going away.
TEST_F(FramePersistence, CancelledSavePromptKeepsTheWindowButTheLayoutIsWritten)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    // An unmodified document would close without asking, and the queued answer would not be used.
    run.Doc()->SetModifiedFlag(true);
    prompt.answers.push_back(IDCANCEL);
    EXPECT_FALSE(run.Frame()->close());
    EXPECT_TRUE(run.Frame()->isVisible());
    // The program is still running here, so its profile is synced before a separate CProfile reads
    // the same settings.
    run.app->Profile()->Sync();
    EXPECT_EQ(Settings().GetBinary(kSettings, QStringLiteral("Window Position")).size(), 44);
    EXPECT_TRUE(Settings().Contains(kCommandBars, QStringLiteral("RebarStateInfo")));
    // Only one answer was queued, so the document is left unmodified before the harness goes.
    run.Doc()->SetModifiedFlag(false);
}

TEST_F(FramePersistence, NextStartRestoresNormalAndMaximisedPlacement)
{
    struct Case {
        const char *name;
        bool maximise;
    } cases[] = {{"normal", false}, {"maximised", true}};
    for (const Case &c : cases) {
        // GoogleTest calls SetUp once per test, not once per case. Without this call the maximised
        // case would start from the placement the normal case stored.
        SetUp();
        const QRect normal(60, 70, 500, 400);
        {
            CTestPrompt prompt;
            CAppHarness run;
            ASSERT_TRUE(run.started);
            // The geometry is set before maximising, so that it becomes the normal rectangle the
            // record has to keep.
            run.Frame()->setGeometry(normal);
            if (c.maximise)
                run.Frame()->showMaximized();
            CAppHarness::ProcessEvents();
            ASSERT_TRUE(run.Frame()->close());
        }
        EXPECT_EQ(Field(Settings().GetBinary(kSettings, QStringLiteral("Window Position")), 2),
                  c.maximise ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL) << c.name;
        CTestPrompt prompt;
        CAppHarness again;
        ASSERT_TRUE(again.started);
        EXPECT_EQ(again.Frame()->isMaximized(), c.maximise) << c.name;
        // A maximised window must still remember the size it returns to, so this is checked in
        // both cases and not just the maximised one.
        EXPECT_EQ(again.Frame()->normalGeometry(), normal) << c.name;
        EXPECT_TRUE(again.Frame()->isVisible()) << c.name;
    }
}

// Two outcomes are told apart. A usable rectangle with an unsuitable show command keeps the
// rectangle but is shown normally; a record of the wrong length, or with too small a rectangle, is
// dropped as a whole.
TEST_F(FramePersistence, UnusablePlacementValuesShowTheWindowNormally)
{
    CWindowPlacement hidden;
    hidden.showCmd = SW_HIDE;
    hidden.rcNormalPosition = QRect(10, 20, 400, 300);
    CWindowPlacement minimised = hidden;
    minimised.showCmd = SW_SHOWMINIMIZED;
    CWindowPlacement tiny;
    tiny.showCmd = SW_SHOWMAXIMIZED;
    tiny.rcNormalPosition = QRect(10, 20, 12, 9);
    // Wide enough at 800 but only 3 high, so a check of the width alone would let it through.
    CWindowPlacement flat = hidden;
    flat.rcNormalPosition = QRect(10, 20, 800, 3);
    // A well-formed record of 44 bytes; the cases below cut it to 43 and lengthen it to 45.
    const QByteArray full = hidden.ToBytes();
    struct Case {
        const char *name;
        QByteArray bytes;
        bool placed;  // the stored rectangle is used
    } cases[] = {
        {"empty", QByteArray(), false},
        {"one byte short", full.left(43), false},
        {"one byte long", full + '\0', false},
        {"hidden", full, true},
        {"minimised", minimised.ToBytes(), true},
        // Smaller than the window's least size: the default placement,
        // maximised or not.
        {"smaller than the window can be", tiny.ToBytes(), false},
        {"too low to hold the bars", flat.ToBytes(), false},
    };
    for (const Case &c : cases) {
        SetUp();
        WritePlacement(c.bytes);
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started) << c.name;
        EXPECT_TRUE(run.Frame()->isVisible()) << c.name;
        EXPECT_FALSE(run.Frame()->isMaximized()) << c.name;
        EXPECT_FALSE(run.Frame()->isMinimized()) << c.name;
        // With the stored rectangle refused, only the default size is checked, not the position.
        if (c.placed)
            EXPECT_EQ(run.Frame()->geometry(), QRect(10, 20, 400, 300)) << c.name;
        else
            EXPECT_EQ(run.Frame()->size(), QSize(900, 700)) << c.name;
    }
}

TEST_F(FramePersistence, RectangleOffEveryScreenIsBroughtBack)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // In the third case the window spans from 390 above the area to its first ten rows. It does
    // overlap the screen, so testing for an overlap is not enough: the top edge would be out of
    // reach.
    const QRect cases[] = {
        QRect(area.right() + 2000, area.bottom() + 2000, 500, 400),  // a monitor that is gone
        QRect(-5000, 10, 500, 400),
        QRect(10, area.top() - 390, 500, 400),                       // top edge above the screen
        QRect(0, area.top() - 50, area.width() * 4, area.height() * 4),  // larger than the screen, off its top
    };
    for (const QRect &stored : cases) {
        CWindowPlacement placement;
        placement.showCmd = SW_SHOWNORMAL;
        placement.rcNormalPosition = stored;
        WritePlacement(placement.ToBytes());
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        const QRect shown = run.Frame()->geometry();
        // The top left corner must be on the screen and the size must fit, but the right and
        // bottom edges may still run past it.
        EXPECT_TRUE(area.contains(shown.topLeft())) << shown.x() << "," << shown.y();
        EXPECT_LE(shown.width(), area.width());
        EXPECT_LE(shown.height(), area.height());
    }
}

TEST_F(FramePersistence, BandLayoutComesBackAtTheNextStart)
{
    // Declared outside the block because it is compared with the second run's layout after the
    // first run has ended.
    QString written;
    {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        CReBar *rebar = run.Frame()->GetReBar();
        // The user drags the toolbar by its gripper above the first row:
        // first, in a row of its own.
        DragBand(rebar, CMainFrame::kToolBarBandId, QPoint(40, -6));
        // Stops here if the drag did not move the band, since the rest would then only compare
        // default layouts.
        ASSERT_EQ(rebar->GetBandInfo(0).id, CMainFrame::kToolBarBandId);
        ASSERT_TRUE(run.Frame()->close());
        written = Settings().GetString(kCommandBars, QStringLiteral("RebarStateInfo"));
    }
    CTestPrompt prompt;
    CAppHarness again;
    ASSERT_TRUE(again.started);
    CReBar *rebar = again.Frame()->GetReBar();
    EXPECT_EQ(rebar->GetBandInfo(0).id, CMainFrame::kToolBarBandId);
    EXPECT_EQ(rebar->GetBandInfo(1).id, CMainFrame::kMenuBarBandId);
    EXPECT_EQ(rebar->GetBandInfo(2).id, CMainFrame::kLinkBandId);
    EXPECT_LE(Band(rebar, CMainFrame::kToolBarBandId).bottom(), Band(rebar, CMainFrame::kMenuBarBandId).top());
    EXPECT_EQ(Band(rebar, CMainFrame::kMenuBarBandId).top(), Band(rebar, CMainFrame::kLinkBandId).top());
    // Saving straight after loading must give the same text, so widths and styles come back as
    // well as the order.
    EXPECT_EQ(rebar->SaveState(), written);
}

TEST_F(FramePersistence, StoredBandLayoutTextIsTakenLineByLine)
{
    struct Case {
        const char *name;
        const char *text;
        std::vector<unsigned> order;
        bool toolbarShown;
    } cases[] = {
        {"reordered", "wID=E800, cx=300, fStyle=00000081\nwID=E81A, cx=200, fStyle=00000081\nwID=008C, cx=100, fStyle=00000122",
         {0xE800, 0xE81A, 140}, true},
        {"toolbar hidden", "wID=E81A, cx=200, fStyle=00000080\nwID=008C, cx=100, fStyle=00000122\nwID=E800, cx=300, fStyle=00000089",
         {0xE81A, 140, 0xE800}, false},
        {"unknown band and a damaged line", "wID=1234, cx=5, fStyle=00000000\nnonsense\nwID=E81A, cx=200, fStyle=00000080",
         {140, 0xE800, 0xE81A}, true},
        {"fewer lines than bands", "wID=008C, cx=100, fStyle=00000122", {140, 0xE81A, 0xE800}, true},
        {"empty", "", {0xE81A, 140, 0xE800}, true},
        {"widths no screen has", "wID=E81A, cx=999999999, fStyle=00000080\nwID=008C, cx=999999999, fStyle=00000122\n"
                                 "wID=E800, cx=999999999, fStyle=00000081",
         {0xE81A, 140, 0xE800}, true},
    };
    for (const Case &c : cases) {
        SetUp();
        {
            CProfile profile = Settings();
            profile.WriteString(kCommandBars, QStringLiteral("RebarStateInfo"), QString::fromLatin1(c.text));
            profile.Sync();
        }
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started) << c.name;
        CReBar *rebar = run.Frame()->GetReBar();
        ASSERT_EQ(rebar->GetBandCount(), 3) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rebar->GetBandInfo(i).id, c.order[size_t(i)]) << c.name << " band " << i;
        EXPECT_EQ(!ToolBarOf(run.Frame())->isHidden(), c.toolbarShown) << c.name;
        EXPECT_FALSE(run.Frame()->menuBar()->isHidden()) << c.name;
        // Every band stays within the window, the link included.
        for (int i = 0; i < 3; ++i) {
            // A hidden band has a null rectangle, which is not valid, so the hidden toolbar is
            // passed over. The case with widths of 999999999 is the one that tests this limit
            // hardest.
            if (const QRect r = rebar->BandRect(i); r.isValid()) {
                EXPECT_LE(r.right(), rebar->width()) << c.name << " band " << i;
            }
        }
        run.Frame()->close();
    }
}

TEST_F(FramePersistence, HiddenMenuBarOrLinkInStoredLayoutStayShown)
{
    {
        CProfile profile = Settings();
        // Both styles carry the hidden bit 08: 88 is 80 with it, and 12A is 122 with it. Unlike
        // the toolbar, these two bands must ignore it.
        profile.WriteString(kCommandBars, QStringLiteral("RebarStateInfo"),
                            QStringLiteral("wID=E81A, cx=200, fStyle=00000088\nwID=008C, cx=100, fStyle=0000012A"));
        profile.Sync();
    }
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    CReBar *rebar = run.Frame()->GetReBar();
    EXPECT_FALSE(run.Frame()->menuBar()->isHidden());
    EXPECT_FALSE(run.Frame()->GetLink()->isHidden());
    EXPECT_FALSE(rebar->GetBandInfo(0).style & CReBar::BandHidden);
    EXPECT_FALSE(rebar->GetBandInfo(1).style & CReBar::BandHidden);
    // The link stays beside the menu bar.
    EXPECT_EQ(rebar->BandRect(0).top(), rebar->BandRect(1).top());
}

// The toolbar and the status bar, hidden through their View commands,
// stay hidden at the next start and come back the same way.
TEST_F(FramePersistence, BarsHiddenThroughTheirCommandsStayHidden)
{
    // Functions rather than widget pointers, because each run builds a new frame and the widgets
    // of the last one are gone.
    const std::pair<unsigned, std::function<QWidget *(CMainFrame *)>> bars[] = {
        {ID_VIEW_TOOLBAR, [](CMainFrame *frame) -> QWidget * { return ToolBarOf(frame); }},
        {ID_VIEW_STATUS_BAR, [](CMainFrame *frame) -> QWidget * { return frame->statusBar(); }},
    };
    // Three starts for each bar: the first hides it, the second finds it hidden and shows it
    // again, the third finds it shown. The bar is thus left shown before the next one has its
    // turn.
    for (const auto &[id, barOf] : bars) {
        {
            CTestPrompt prompt;
            CAppHarness run;
            ASSERT_TRUE(run.started);
            EXPECT_TRUE(run.Frame()->SendCommand(id));
            ASSERT_TRUE(run.Frame()->close());
        }
        {
            CTestPrompt prompt;
            CAppHarness run;
            ASSERT_TRUE(run.started);
            EXPECT_TRUE(barOf(run.Frame())->isHidden()) << id;
            EXPECT_EQ(run.Frame()->UpdateCommand(id).m_nCheck, 0) << id;
            EXPECT_TRUE(run.Frame()->SendCommand(id));
            ASSERT_TRUE(run.Frame()->close());
        }
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(barOf(run.Frame())->isHidden()) << id;
        EXPECT_EQ(run.Frame()->UpdateCommand(id).m_nCheck, 1) << id;
    }
}

// Settings from before the band layout held whether a toolbar shows keep
// their say: the default toolbar and a toolbar of the user's own that they
// hid are hidden at the next start, and at the one after that, which reads
// what that run wrote; shown again, they come back shown.
TEST_F(FramePersistence, ToolbarsHiddenInOlderSettingsStayHiddenUntilShown)
{
    const unsigned mine = CCommandBars::kFirstUserToolBar;
    {
        CProfile profile = Settings();
        // No RebarStateInfo is stored beside these values, so at the first start they alone say
        // what is hidden.
        profile.WriteInt(kCommandBars, QStringLiteral("ToolBar59392Visible"), 0);
        profile.WriteString(kCommandBars, QStringLiteral("UserToolBars"), QString::number(mine));
        profile.WriteString(kCommandBars, QStringLiteral("ToolBar%1Title").arg(mine), QStringLiteral("我的工具"));
        profile.WriteInt(kCommandBars, QStringLiteral("ToolBar%1Visible").arg(mine), 0);
        profile.Sync();
    }
    // The first pass reads the older values, the second reads what the first wrote when it closed.
    // A hidden state that was honoured but not written back would fail in the second pass.
    for (int start = 0; start < 2; ++start) {
        CTestPrompt prompt;
        CAppHarness run;
        ASSERT_TRUE(run.started);
        QToolBar *own = run.Frame()->GetCommandBars()->GetToolBar(mine);
        ASSERT_NE(own, nullptr) << start;
        EXPECT_TRUE(ToolBarOf(run.Frame())->isHidden()) << start;
        EXPECT_EQ(run.Frame()->UpdateCommand(ID_VIEW_TOOLBAR).m_nCheck, 0) << start;
        EXPECT_TRUE(own->isHidden()) << start;
        EXPECT_TRUE(run.Frame()->GetReBar()->BandRect(run.Frame()->GetReBar()->IdToIndex(mine)).isNull()) << start;
        // Both bars are shown only after the second pass has found them hidden, one through its
        // command and the other by a direct show(). The start after the loop expects both ways to
        // have been remembered.
        if (start == 1) {
            EXPECT_TRUE(run.Frame()->SendCommand(ID_VIEW_TOOLBAR));
            own->show();
        }
        ASSERT_TRUE(run.Frame()->close());
    }
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(ToolBarOf(run.Frame())->isHidden());
    EXPECT_EQ(run.Frame()->UpdateCommand(ID_VIEW_TOOLBAR).m_nCheck, 1);
    ASSERT_NE(run.Frame()->GetCommandBars()->GetToolBar(mine), nullptr);
    EXPECT_FALSE(run.Frame()->GetCommandBars()->GetToolBar(mine)->isHidden());
}
