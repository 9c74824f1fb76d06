// What the skins do to pictures and controls drawn for a light window: the
// toolbar's images, the tabs' images and the find dialog's check boxes must
// stand out from whatever background each skin paints, as shapes must
// (3:1), measured on what is shown.
#include "ImageContrast.h"
#include "SkinHelpers.h"
#include "TestFiles.h"
#include "TestPrompt.h"
#include "QuorvelDoc.h"
#include "FindDlg.h"
#include "resource.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using SkinLegibility = FreshFrameSettings;

namespace {

// A picture as shown on a background that may run from top to bottom (a
// gradient): the pixels that differ visibly from the background beside
// them on their row are the picture's; those of them next to a background
// pixel are its outline. Returns the share of the outline that stands out
// by 3:1 or more, itself or the pixel just inside it (an edge smoothed
// into the background counts by its solid part).
double OutlineShare(const QImage &shown, const QRect &area, const std::function<QColor(int y)> &backgroundAt)
{
    const QImage image = shown.convertToFormat(QImage::Format_RGB32);
    auto inPicture = [&](int x, int y) {
        if (!area.contains(x, y))
            return false;
        return ContrastRatio(QColor::fromRgb(image.pixel(x, y)), backgroundAt(y)) >= 1.15;
    };
    int outline = 0, standing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!inPicture(x, y))
                continue;
            if (inPicture(x + 1, y) && inPicture(x - 1, y) && inPicture(x, y + 1) && inPicture(x, y - 1))
                continue;
            ++outline;
            double best = 0;
            for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                if (inPicture(x + dx, y + dy))
                    best = std::max(best, ContrastRatio(QColor::fromRgb(image.pixel(x + dx, y + dy)), backgroundAt(y)));
            if (best >= kShapeContrast)
                ++standing;
        }
    return outline ? double(standing) / outline : 0.0;
}

} // namespace

TEST_F(SkinLegibility, ImagesAndCheckBoxesStandOutUnderEverySkin)
{
    CTestPrompt prompt;
    CAppHarness run(QStringList{FixturePath(QStringLiteral("Settings.xml.plist"))});
    ASSERT_TRUE(run.started);
    CMainFrame *frame = run.Frame();
    frame->resize(800, 600);
    frame->show();
    for (const BuiltinRow &row : kBuiltins) {
        Choose(frame, row.id);
        CAppHarness::ProcessEvents();
        // The toolbar's background at each height: its empty right end.
        QToolBar *bar = ToolBarOf(frame);
        const QImage strip = bar->grab().toImage();
        auto barBackground = [&](int y) { return QColor::fromRgb(strip.pixel(strip.width() - 4, y)); };
        for (QAction *action : bar->actions()) {
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
            if (!button || action->icon().isNull())
                continue;
            const QRect onBar = button->geometry();
            const QRect icon(onBar.center() - QPoint(8, 8), QSize(16, 16));
            EXPECT_GE(OutlineShare(strip, icon.adjusted(-1, -1, 1, 1), barBackground), 0.75)
                << row.text << " " << action->toolTip().toStdString();
        }
        // The tabs' images, on the tab bar.
        QTabBar *tabs = frame->findChild<QTabBar *>();
        ASSERT_NE(tabs, nullptr);
        const QImage tabShot = tabs->grab().toImage();
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect tab = tabs->tabRect(i);
            auto tabBackground = [&](int y) { return QColor::fromRgb(tabShot.pixel(tab.right() - 3, y)); };
            const QRect icon(tab.left() + 4, tab.center().y() - 9, 20, 18);
            EXPECT_GE(OutlineShare(tabShot, icon, tabBackground), 0.75) << row.text << " tab " << i;
        }
        // The find dialog's check boxes, unchecked: the box's edge.
        ASSERT_TRUE(frame->SendCommand(ID_EDIT_FIND));
        CAppHarness::ProcessEvents();
        CFindDlg *find = run.Doc()->m_pFindDlg;
        ASSERT_NE(find, nullptr);
        for (QCheckBox *box : find->findChildren<QCheckBox *>()) {
            box->setChecked(false);
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const QImage shot = box->grab().toImage();
            const QColor around = QColor::fromRgb(shot.pixel(box->width() - 2, box->height() / 2));
            double edge = 1;
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                for (int y = indicator.top(); y <= indicator.bottom(); ++y)
                    edge = std::max(edge, ContrastRatio(QColor::fromRgb(shot.pixel(x, y)), around));
            EXPECT_GE(edge, kShapeContrast) << row.text << " " << box->text().toStdString();
        }
        find->close();
        CAppHarness::ProcessEvents();
    }
}

// The measure every legibility decision rests on, against pairs whose
// ratios are known from the standard formula.
TEST(ContrastRatio, MatchesTheStandardFormula)
{
    struct Case {
        QColor a, b;
        double ratio;
    };
    const Case cases[] = {
        {Qt::white, Qt::black, 21.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0xff, 0x00, 0x00), Qt::white, 4.00},
        {QColor(0x00, 0x00, 0xff), Qt::white, 8.59},
        {QColor(0x80, 0x80, 0x80), Qt::black, 5.32},
        {QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56), 1.0},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " " << c.b.name().toStdString();
        EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 0.01);
    }
}
