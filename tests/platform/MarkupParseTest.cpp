// Parsing: the banner's exact tree, what other markup gives, and markup
// that must be refused.
#include "BannerMarkup.h"
#include "MarkupTreeHelpers.h"

#include "MarkupBorder.h"
#include "MarkupContext.h"
#include "MarkupStackPanel.h"
#include "MarkupTextBlock.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {
// Gives the attribute's text as written in the markup, not the parsed value. A missing attribute
// becomes a marker string, so a comparison fails with a readable message instead of reading an
// empty optional.
QString attr(const CMarkupElement *e, const char *name)
{
    return e->GetAttribute(QString::fromLatin1(name)).value_or(QStringLiteral("<none>"));
}

// A null pointer or an element of another class gives the marker text, because dynamic_cast
// returns null for both. Callers can therefore pass any child without checking it first.
QString runText(const CMarkupElement *e)
{
    auto *run = dynamic_cast<const CMarkupRun *>(e);
    return run ? run->GetText() : QStringLiteral("<not a run>");
}

// Goes down the tree level by level. Casts and child counts are asserted, not just expected,
// because the lines after them dereference the result.
TEST(MarkupParse, BannerGivesTheTreeAsWritten)
{
    CMarkupContext context;
    std::unique_ptr<CMarkupUIElement> root = context.Parse(bannerMarkup());
    ASSERT_TRUE(root) << context.GetParseError().toStdString();
    EXPECT_TRUE(context.GetParseError().isEmpty());

    auto *border = dynamic_cast<CMarkupBorder *>(root.get());
    ASSERT_TRUE(border);
    EXPECT_EQ(attr(border, "Padding"), "4");
    EXPECT_EQ(attr(border, "BorderThickness"), "1");
    EXPECT_EQ(attr(border, "BorderBrush"), "#767676");
    EXPECT_EQ(attr(border, "Background"), "#ffffff");
    // A single number applies to all four sides.
    EXPECT_EQ(border->GetPadding(), QMarginsF(4, 4, 4, 4));
    EXPECT_EQ(border->GetBorderBrush(), QColor(0x76, 0x76, 0x76));
    ASSERT_EQ(border->GetChildCount(), 1);

    auto *outer = dynamic_cast<CMarkupStackPanel *>(border->GetChild(0));
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->GetOrientation(), CMarkupOrientation::Vertical);
    EXPECT_EQ(attr(outer, "TextBlock.FontFamily"), "Tahoma");
    ASSERT_EQ(outer->GetChildCount(), 7);
    // In order: heading panel, separator, instruction, spacer, separator and the two links. The
    // fixed indexes used further down, and those in the layout tests, depend on this sequence.
    const CMarkupType kinds[] = {CMarkupType::StackPanel, CMarkupType::Border, CMarkupType::TextBlock,
                                 CMarkupType::TextBlock, CMarkupType::Border, CMarkupType::TextBlock,
                                 CMarkupType::TextBlock};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(outer->GetChild(i)->GetType(), kinds[i]) << "child " << i;

    // The heading.
    auto *headingPanel = dynamic_cast<CMarkupStackPanel *>(outer->GetChild(0));
    ASSERT_TRUE(headingPanel);
    EXPECT_EQ(headingPanel->GetOrientation(), CMarkupOrientation::Horizontal);
    // Four numbers are read as left, top, right and bottom, the order QMarginsF takes them in.
    EXPECT_EQ(headingPanel->GetMargin(), QMarginsF(1, 7, 0, 3));
    EXPECT_EQ(attr(headingPanel, "Margin"), "1, 7, 0, 3");
    ASSERT_EQ(headingPanel->GetChildCount(), 1);
    auto *heading = dynamic_cast<CMarkupTextBlock *>(headingPanel->GetChild(0));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->GetMargin(), QMarginsF(7, 0, 0, 0));
    EXPECT_EQ(attr(heading, "FontSize"), "16");
    EXPECT_EQ(attr(heading, "VerticalAlignment"), "Center");
    EXPECT_EQ(attr(heading, "FontWeight"), "Bold");
    ASSERT_EQ(heading->GetChildCount(), 1);
    // The trailing spaces are part of the text: the parser must neither trim nor collapse them.
    EXPECT_EQ(runText(heading->GetChild(0)), QString::fromUtf8("开始使用......      "));

    // The separators.
    for (int i : {1, 4}) {
        auto *separator = dynamic_cast<CMarkupBorder *>(outer->GetChild(i));
        ASSERT_TRUE(separator);
        EXPECT_EQ(attr(separator, "Height"), "1");
        EXPECT_EQ(separator->GetBackground(), QColor(0x9e, 0xbb, 0xdd));
        EXPECT_EQ(separator->GetChildCount(), 0);
    }

    // The instruction: text, an inner bold text block with the arrows, text.
    auto *instruction = dynamic_cast<CMarkupTextBlock *>(outer->GetChild(2));
    ASSERT_TRUE(instruction);
    EXPECT_TRUE(instruction->IsWrapping());
    EXPECT_EQ(instruction->GetPadding(), QMarginsF(9, 6, 6, 7));
    // Text before and after a nested element becomes a run of its own, so the inner block sits
    // between two runs.
    ASSERT_EQ(instruction->GetChildCount(), 3);
    EXPECT_EQ(runText(instruction->GetChild(0)), QString::fromUtf8("首先点击  "));
    CMarkupElement *inner = instruction->GetChild(1);
    EXPECT_EQ(inner->GetType(), CMarkupType::TextBlock);
    EXPECT_EQ(attr(inner, "FontWeight"), "Bold");
    ASSERT_EQ(inner->GetChildCount(), 1);
    EXPECT_EQ(runText(inner->GetChild(0)), QString::fromUtf8("主菜单      -> 文件 -> 打开 "));
    EXPECT_EQ(runText(instruction->GetChild(2)), QString::fromUtf8(" 选择一个.plist文件.         "));
    // GetText joins the text of all descendants in order. The inner block ends in a space and the
    // next run begins with one, so two spaces meet after the arrows' last word.
    EXPECT_EQ(instruction->GetText(),
              QString::fromUtf8("首先点击  主菜单      -> 文件 -> 打开  选择一个.plist文件.         "));

    auto *spacer = dynamic_cast<CMarkupTextBlock *>(outer->GetChild(3));
    ASSERT_TRUE(spacer);
    EXPECT_TRUE(spacer->IsWrapping());
    // A block without text has no children at all, not an empty run.
    EXPECT_EQ(spacer->GetChildCount(), 0);

    // The links.
    const char *texts[] = {"更多的软件信息           ", "软件开发者博客         "};
    const char *tags[] = {"http://www.example.com/", "http://blog.example.com/"};
    const char *tips[] = {"欢迎访问官方网站,了解更多的软件信息. ", "欢迎您来访问Veskora博客. "};
    // The two link blocks are children 5 and 6; the three arrays above are indexed in step with
    // them.
    for (int i = 0; i < 2; ++i) {
        CMarkupElement *block = outer->GetChild(5 + i);
        EXPECT_EQ(attr(block, "Padding"), "1, 3, 1, 3");
        EXPECT_EQ(attr(block, "FontWeight"), "Bold");
        ASSERT_EQ(block->GetChildCount(), 1);
        auto *link = dynamic_cast<CMarkupHyperlink *>(block->GetChild(0));
        ASSERT_TRUE(link);
        EXPECT_EQ(link->GetTag(), QString::fromLatin1(tags[i]));
        EXPECT_EQ(link->GetToolTip(), QString::fromUtf8(tips[i]));
        ASSERT_EQ(link->GetChildCount(), 1);
        EXPECT_EQ(runText(link->GetChild(0)), QString::fromUtf8(texts[i]));
    }
}

// Checks the effective values on the runs, the leaves of the tree, where everything set further up
// has to arrive.
TEST(MarkupParse, TextPropertiesInheritDownTheTree)
{
    CMarkupContext context;
    std::unique_ptr<CMarkupUIElement> root = context.Parse(bannerMarkup());
    ASSERT_TRUE(root);
    const auto runs = elementsOfType(root.get(), CMarkupType::Run);
    // One run from the heading, three from the instruction and one from each link, in document
    // order. The fixed indexes below rely on that.
    ASSERT_EQ(runs.size(), 6u);

    // The panel's attached family reaches every run.
    for (CMarkupElement *run : runs)
        EXPECT_EQ(run->GetEffectiveFont().families().value(0), "Tahoma");

    // The size and weight are set on the heading block and not on the run itself.
    const QFont heading = runs[0]->GetEffectiveFont();
    EXPECT_EQ(heading.pixelSize(), 16);
    EXPECT_EQ(heading.weight(), QFont::Bold);
    EXPECT_FALSE(runs[0]->IsUnderlined());

    // Plain, bold (inner block), plain again.
    EXPECT_EQ(runs[1]->GetEffectiveFont().weight(), QFont::Normal);
    EXPECT_EQ(runs[2]->GetEffectiveFont().weight(), QFont::Bold);
    EXPECT_EQ(runs[3]->GetEffectiveFont().weight(), QFont::Normal);
    // The instruction sets no size, so its run falls back to the default, cast to int because
    // QFont counts pixel sizes in whole numbers.
    EXPECT_EQ(runs[1]->GetEffectiveFont().pixelSize(), int(CMarkupElement::kDefaultFontSize));
    EXPECT_EQ(runs[1]->GetEffectiveForeground(), QColor(Qt::black));

    // The weight comes from the block around each link. The underline belongs to the link text
    // only, as the heading's run above has none.
    for (CMarkupElement *linkText : {runs[4], runs[5]}) {
        EXPECT_TRUE(linkText->IsUnderlined());
        EXPECT_EQ(linkText->GetEffectiveForeground(), QColor(0, 0, 255));
        EXPECT_EQ(linkText->GetEffectiveFont().weight(), QFont::Bold);
    }
}

// Each case goes through the same context, so a parse must not be disturbed by the one before it.
TEST(MarkupParse, OtherWellFormedMarkup)
{
    CMarkupContext context;
    struct Case {
        const char *markup;
        const char *text; // all text of the first text block
    };
    // Both hexadecimal and decimal character references are decoded: x4E2D is 中 and 25991 is 文. A
    // comment disappears and the text on either side joins up. Indentation between a panel's
    // children is dropped, while spaces inside a text block stay. Enum values such as 'horizontal'
    // ignore case.
    const Case cases[] = {
        {"<TextBlock>a &amp; b &lt;c&gt; &#x4E2D;&#25991;</TextBlock>", "a & b <c> 中文"},
        {"<?xml version='1.0'?><!-- banner --><TextBlock>x<!-- note -->y</TextBlock>", "xy"},
        {"<StackPanel>\n  <TextBlock> spaced  out </TextBlock>\n</StackPanel>", " spaced  out "},
        {"<TextBlock><![CDATA[<raw>]]></TextBlock>", "<raw>"},
        {"<TextBlock>one <Bold>two <Hyperlink>three</Hyperlink></Bold></TextBlock>", "one two three"},
        {"<StackPanel Orientation='horizontal'><TextBlock>case</TextBlock></StackPanel>", "case"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<CMarkupUIElement> root = context.Parse(QString::fromUtf8(c.markup));
        ASSERT_TRUE(root) << c.markup << ": " << context.GetParseError().toStdString();
        // The search includes the root, so it works for cases whose root is the text block itself.
        const auto blocks = elementsOfType(root.get(), CMarkupType::TextBlock);
        ASSERT_FALSE(blocks.empty()) << c.markup;
        EXPECT_EQ(static_cast<CMarkupTextBlock *>(blocks[0])->GetText(), QString::fromUtf8(c.text)) << c.markup;
    }
}

// Covers the shorter and less common spellings of values, with the text properties again read from
// the run that inherits them.
TEST(MarkupParse, ValuesInTheirOtherForms)
{
    CMarkupContext context;
    std::unique_ptr<CMarkupUIElement> root = context.Parse(QStringLiteral(
        "<Border Padding='4, 2' BorderThickness='0.5' Background='#80ff0000' Visibility='Collapsed'>"
        "<StackPanel TextBlock.FontSize='20' TextBlock.Foreground='#00ff00'><TextBlock FontWeight='SemiBold'>x</TextBlock></StackPanel>"
        "</Border>"));
    ASSERT_TRUE(root) << context.GetParseError().toStdString();
    auto *border = static_cast<CMarkupBorder *>(root.get());
    // Two numbers mean horizontal then vertical, so '4, 2' gives 4 at left and right and 2 at top
    // and bottom.
    EXPECT_EQ(border->GetPadding(), QMarginsF(4, 2, 4, 2));
    EXPECT_EQ(border->GetBorderThickness(), QMarginsF(0.5, 0.5, 0.5, 0.5));
    // With eight digits the alpha comes first in the markup, whereas QColor takes it last: 80 ff
    // 00 00 is red with alpha 0x80.
    EXPECT_EQ(border->GetBackground(), QColor(255, 0, 0, 0x80));
    EXPECT_EQ(border->GetVisibility(), CMarkupVisibility::Collapsed);
    CMarkupElement *run = elementsOfType(root.get(), CMarkupType::Run).at(0);
    // The size and colour are attached to the panel and pass through the text block, which itself
    // sets only the weight.
    EXPECT_EQ(run->GetEffectiveFont().pixelSize(), 20);
    EXPECT_EQ(run->GetEffectiveFont().weight(), QFont::DemiBold);
    EXPECT_EQ(run->GetEffectiveForeground(), QColor(0, 255, 0));
}

// Being well-formed XML is not enough. Element names are case-sensitive, margins take one, two or
// four numbers, and colours need a # with valid digits. Attributes must suit their element:
// FontSize on a panel is refused although the attached TextBlock.FontSize is accepted. Nesting
// matters too: a text block may sit directly inside another but not inside Bold, and a link may
// not contain a link at any depth. Entities declared in a DOCTYPE are refused.
TEST(MarkupParse, MalformedMarkupGivesNull)
{
    const char *cases[] = {
        "",
        "just text",
        "<Border>",
        "<Border></StackPanel>",
        "<Border/><Border/>",
        "<Grid/>",
        "<Run>text</Run>",
        "<border/>",
        "<Border Foo='1'/>",
        "<Border Padding='1, 2, 3'/>",
        "<Border Padding='1, 2, 3, 4, 5'/>",
        "<Border Padding='-1'/>",
        "<Border Padding='wide'/>",
        "<Border Height='inf'/>",
        "<Border Background='#12345'/>",
        "<Border Background='#12345g'/>",
        "<Border Background='red'/>",
        "<StackPanel Orientation='Diagonal'/>",
        "<StackPanel FontSize='12'/>",
        "<StackPanel TextBlock.Colour='#000000'/>",
        "<TextBlock FontSize='0'/>",
        "<TextBlock FontWeight='Heavyish'/>",
        "<TextBlock TextWrapping='Sometimes'/>",
        "<TextBlock VerticalAlignment='Middle'/>",
        "<TextBlock Visibility='Gone'/>",
        "<TextBlock ToolTip='only links have tips'/>",
        "<TextBlock>a &nbsp; b</TextBlock>",
        "<!DOCTYPE t [<!ENTITY a 'b'>]><TextBlock>&a;</TextBlock>",
        "<Border><TextBlock/><TextBlock/></Border>",
        "<Border>text</Border>",
        "<StackPanel>text</StackPanel>",
        "<TextBlock><Border/></TextBlock>",
        "<TextBlock><Bold><TextBlock/></Bold></TextBlock>",
        "<Hyperlink Tag='http://www.example.com/'>a</Hyperlink>",
        "<TextBlock><Hyperlink><Bold><Hyperlink>x</Hyperlink></Bold></Hyperlink></TextBlock>",
        "<TextBlock><Hyperlink ToolTip='a' ToolTip='b'>x</Hyperlink></TextBlock>",
    };
    // One context serves all the cases, so a failed parse must leave it usable for the next one.
    CMarkupContext context;
    for (const char *markup : cases) {
        EXPECT_EQ(context.Parse(QString::fromUtf8(markup)), nullptr) << markup;
        EXPECT_FALSE(context.GetParseError().isEmpty()) << markup;
    }
    // The banner with its closing tag cut off.
    const QString banner = bannerMarkup();
    // Nine characters is the length of </Border>, the root's closing tag. Everything before it is
    // intact, so a parser that returned what it had built so far would fail here.
    EXPECT_EQ(context.Parse(banner.left(banner.size() - 9)), nullptr);
}
}
