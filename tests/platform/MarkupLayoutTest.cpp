// Layout and drawing: sizes against the space offered, wrapping, where
// the pieces land and what ends up on the pixels.
#include "BannerMarkup.h"
#include "MarkupTreeHelpers.h"

#include "MarkupBorder.h"
#include "MarkupContext.h"
#include "MarkupStackPanel.h"
#include "MarkupTextBlock.h"

#include <QImage>
#include <QPainter>
#include <QtMath>

#include <gtest/gtest.h>

#include <limits>

namespace {
// The banner markup's BorderBrush and separator Background. Pixels are compared with them for
// exact equality, so a colour changed in the markup has to be changed here as well.
const QColor kEdge(0x76, 0x76, 0x76);
const QColor kSeparator(0x9e, 0xbb, 0xdd);

// May return null: the failed expectation is recorded together with the parser's error, but the
// function still returns, so callers assert on the root before using it. The context is destroyed
// on return, so the tree has to live on without it.
std::unique_ptr<CMarkupUIElement> parse(const QString &markup)
{
    CMarkupContext context;
    std::unique_ptr<CMarkupUIElement> root = context.Parse(markup);
    EXPECT_TRUE(root) << context.GetParseError().toStdString();
    return root;
}

// Lays root out in a white image of the given width and the height it
// asks for, and draws it.
QImage draw(CMarkupUIElement *root, int width, int height = 0)
{
    // Measure, Arrange and Render have to run in this order, since each relies on the one before.
    // A height of 0 means the caller leaves it open: 10000 is then offered, and the image takes
    // the desired height, rounded up so that a fractional last row is not cut off.
    const QSizeF desired = root->Measure(QSizeF(width, height ? height : 10000));
    const QSize size(width, height ? height : qCeil(desired.height()));
    root->Arrange(QRectF(QPointF(0, 0), size));
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and countNonWhite relies on everything not drawn being
    // white.
    image.fill(Qt::white);
    QPainter painter(&image);
    root->Render(&painter);
    return image;
}

// The area may reach past the image, because only the part inside it is counted. QRect's right()
// and bottom() are inclusive, hence the <= in both loops; an empty intersection gives 0.
int countNonWhite(const QImage &image, const QRect &area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixelColor(x, y) != QColor(Qt::white))
                ++count;
        }
    }
    return count;
}

// Measures one tree three times without arranging it, so each result must depend on the size
// offered and not on the call before.
TEST(MarkupLayout, BannerFitsTheWidthAndGrowsTallerWhenNarrow)
{
    std::unique_ptr<CMarkupUIElement> root = parse(bannerMarkup());
    ASSERT_TRUE(root);
    const QSizeF wide = root->Measure(QSizeF(600, 400));
    EXPECT_GT(wide.width(), 100);
    EXPECT_LE(wide.width(), 600);
    EXPECT_GT(wide.height(), 60);

    // Infinity stands for no limit. The narrow banner is offered endless height so that a limit
    // cannot hide how much taller the wrapping makes it.
    const double unbounded = std::numeric_limits<double>::infinity();
    const QSizeF narrow = root->Measure(QSizeF(120, unbounded));
    EXPECT_LE(narrow.width(), 120);
    EXPECT_GT(narrow.height(), wide.height());

    // Unlimited width: nothing wraps, so it is as short as it gets.
    const QSizeF natural = root->Measure(QSizeF(unbounded, unbounded));
    EXPECT_GE(natural.width(), wide.width());
    EXPECT_LE(natural.height(), wide.height());
}

TEST(MarkupLayout, BannerPiecesLandInsideTheEdgeAndPadding)
{
    std::unique_ptr<CMarkupUIElement> root = parse(bannerMarkup());
    ASSERT_TRUE(root);
    // The slot given to Arrange may be taller than the height Measure asked for; the root still
    // has to fill all of it.
    root->Measure(QSizeF(600, 300));
    root->Arrange(QRectF(0, 0, 600, 300));
    EXPECT_EQ(root->GetBounds(), QRectF(0, 0, 600, 300));

    auto *outer = static_cast<CMarkupStackPanel *>(root->GetChild(0));
    // One pixel of edge and four of padding on each side.
    EXPECT_EQ(outer->GetBounds().topLeft(), QPointF(5, 5));
    // 600 less 5 on the left and 5 on the right.
    EXPECT_EQ(outer->GetBounds().width(), 590);

    auto *headingPanel = static_cast<CMarkupUIElement *>(outer->GetChild(0));
    // The panel's margin of 1, 7, 0, 3 is added to the outer panel's corner: 5 + 1 = 6 and 5 + 7 =
    // 12.
    EXPECT_EQ(headingPanel->GetBounds().topLeft(), QPointF(6, 12));
    auto *heading = static_cast<CMarkupUIElement *>(headingPanel->GetChild(0));
    // The heading's own left margin of 7 comes on top of the panel's 6. Bounds are therefore in
    // the root's coordinates, not relative to the parent.
    EXPECT_EQ(heading->GetBounds().left(), 13);

    // Separators stretch across and are one pixel tall, right below what
    // comes before them.
    auto *separator = static_cast<CMarkupUIElement *>(outer->GetChild(1));
    // The 3 is the heading panel's bottom margin, which lies outside its bounds. The separator has
    // no side margins, so it starts at 5 and keeps the full 590.
    EXPECT_EQ(separator->GetBounds(), QRectF(5, headingPanel->GetBounds().bottom() + 3, 590, 1));
    auto *instruction = static_cast<CMarkupUIElement *>(outer->GetChild(2));
    EXPECT_EQ(instruction->GetBounds().top(), separator->GetBounds().bottom());

    // The empty block keeps one line's height as a spacer.
    auto *spacer = static_cast<CMarkupUIElement *>(outer->GetChild(3));
    EXPECT_GT(spacer->GetBounds().height(), 6 + 7 + 5);

    // The link's text starts after the block's padding, in the block.
    CMarkupHyperlink *link = hyperlinksOf(root.get()).at(0);
    const QList<QRectF> rects = link->GetRects();
    // A single rectangle means that the link's text stayed on one line, which makes rects[0] the
    // whole link.
    ASSERT_EQ(rects.size(), 1);
    const QRectF block = static_cast<CMarkupUIElement *>(outer->GetChild(5))->GetBounds();
    EXPECT_EQ(rects[0].topLeft(), block.topLeft() + QPointF(1, 3));
    EXPECT_GT(rects[0].width(), 50);
}

// Lays out the same text in the same 90 pixels with and without wrapping. The Chinese part has no
// spaces, so a breaker that splits only at spaces could not keep it inside the width.
TEST(MarkupLayout, WrappingBreaksOnlyWhenAskedAndWithinTheWidth)
{
    const QString text = QString::fromUtf8("首先点击主菜单文件打开选择一个文件 and some English words");
    for (bool wrap : {true, false}) {
        std::unique_ptr<CMarkupUIElement> root = parse(
            QStringLiteral("<TextBlock Padding='5' TextWrapping='%1'>%2</TextBlock>")
                .arg(wrap ? "Wrap" : "NoWrap", text));
        ASSERT_TRUE(root);
        root->Measure(QSizeF(90, 1000));
        root->Arrange(QRectF(0, 0, 90, 1000));
        // The block's only child is its text run, and its GetRects gives one rectangle per line.
        const QList<QRectF> lines =
            static_cast<CMarkupInline *>(root->GetChild(0))->GetRects();
        if (!wrap) {
            EXPECT_EQ(lines.size(), 1);
            continue;
        }
        EXPECT_GT(lines.size(), 2);
        for (const QRectF &line : lines) {
            EXPECT_GE(line.left(), 5);
            // The right limit is 90 less the padding of 5, with half a pixel of tolerance for
            // fractional text widths.
            EXPECT_LE(line.right(), 85.5);
        }
    }
}

TEST(MarkupLayout, AlignmentAndExplicitSizes)
{
    std::unique_ptr<CMarkupUIElement> root = parse(QStringLiteral(
        "<StackPanel>"
        "<Border Width='40' Height='10' HorizontalAlignment='Right' Background='#000000'/>"
        "<Border Width='40' Height='10' Background='#000000'/>"
        "<Border Height='10' Visibility='Collapsed'/>"
        "<Border Height='10' Visibility='Hidden'/>"
        "<Border Height='5' Margin='2'/>"
        "</StackPanel>"));
    ASSERT_TRUE(root);
    const QSizeF desired = root->Measure(QSizeF(100, 100));
    // The width is that of the widest child, the explicit 40, and not the 100 on offer. In the
    // height, the collapsed border adds 0, the hidden one its full 10, and the last one 5 plus
    // margins of 2 above and below.
    EXPECT_EQ(desired, QSizeF(40, 10 + 10 + 0 + 10 + 9));
    root->Arrange(QRectF(0, 0, 100, 100));
    auto bounds = [&](int i) { return static_cast<CMarkupUIElement *>(root->GetChild(i))->GetBounds(); };
    // Right alignment puts the left edge at 100 - 40 = 60. In the next line the remaining 60 is
    // split evenly, which gives 30.
    EXPECT_EQ(bounds(0), QRectF(60, 0, 40, 10));
    EXPECT_EQ(bounds(1), QRectF(30, 10, 40, 10)); // explicit width, stretch: centred
    EXPECT_EQ(bounds(2).size(), QSizeF(0, 0));
    EXPECT_EQ(bounds(3), QRectF(0, 20, 100, 10)); // hidden keeps its place
    // The children above end at 10 + 10 + 0 + 10 = 30, so the top margin puts this one at 32; its
    // width is 100 - 2 - 2 = 96.
    EXPECT_EQ(bounds(4), QRectF(2, 32, 96, 5));
}

TEST(MarkupRender, BannerDrawsEdgeSeparatorsAndText)
{
    std::unique_ptr<CMarkupUIElement> root = parse(bannerMarkup());
    ASSERT_TRUE(root);
    const QImage image = draw(root.get(), 600, 240);

    // The edge, all round; the background just inside it.
    for (QPoint p : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 239), QPoint(599, 239), QPoint(300, 0),
                     QPoint(0, 120), QPoint(599, 120), QPoint(300, 239)})
        EXPECT_EQ(image.pixelColor(p), kEdge) << p.x() << "," << p.y();
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(598, 238), QColor(Qt::white));

    auto *outer = root->GetChild(0);
    const QRectF separator = static_cast<CMarkupUIElement *>(outer->GetChild(1))->GetBounds();
    // The separator spans x from 5 to 595, so column 300 is well inside it. It is one pixel tall,
    // so the row has to be taken from its bounds.
    EXPECT_EQ(image.pixelColor(QPoint(300, int(separator.top()))), kSeparator);

    // Glyphs where the texts are, Chinese included; nothing in the margin
    // left of the heading.
    const auto blocks = elementsOfType(root.get(), CMarkupType::TextBlock);
    // toAlignedRect grows outwards to whole pixels, so glyph edges on a fractional boundary are
    // still counted.
    const QRect heading = static_cast<CMarkupUIElement *>(blocks[0])->GetBounds().toAlignedRect();
    EXPECT_GT(countNonWhite(image, heading), 100);
    // Starts at column 2, past the edge in column 0, and stops just before the heading: with its
    // left at 13, columns 2 to 12 are searched.
    EXPECT_EQ(countNonWhite(image, QRect(2, heading.top(), heading.left() - 2, heading.height())), 0);
    // Blocks come in document order, so index 1 is the instruction; the bold block nested in it
    // comes after it.
    const QRect instruction = static_cast<CMarkupUIElement *>(blocks[1])->GetBounds().toAlignedRect();
    EXPECT_GT(countNonWhite(image, instruction), 200);

    // The link is blue.
    const QRectF link = hyperlinksOf(root.get()).at(0)->GetRects().at(0);
    // Antialiased glyph borders blend the blue with white, so only strongly blue pixels count and
    // a small number of them is enough.
    int blue = 0;
    for (int y = int(link.top()); y < int(link.bottom()); ++y) {
        for (int x = int(link.left()); x < int(link.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 100 && c.green() < 100)
                ++blue;
        }
    }
    EXPECT_GT(blue, 20);
}

TEST(MarkupRender, HiddenRootDrawsNothing)
{
    std::unique_ptr<CMarkupUIElement> root = parse(bannerMarkup());
    ASSERT_TRUE(root);
    root->SetVisibility(CMarkupVisibility::Hidden);
    const QImage image = draw(root.get(), 600, 240);
    EXPECT_EQ(countNonWhite(image, image.rect()), 0);

    // Drawing the same tree again once it is visible shows that the blank image came from the
    // visibility and not from a tree that cannot draw.
    root->SetVisibility(CMarkupVisibility::Visible);
    EXPECT_GT(countNonWhite(draw(root.get(), 600, 240), image.rect()), 1000);
}
}
