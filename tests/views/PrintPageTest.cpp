// What a printed page shows, read back from the PDF file with poppler as a
// reader of the paper would see it: the text's colours on white whatever
// the skin, the header and footer in the program's language, the margins
// and the document's title.
#include "PdfFiles.h"
#include "ViewFixture.h"

#include <QDate>
#include <QLocale>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr unsigned kVistaBlack = ID_SKIN_FIRST + 5;
constexpr unsigned kDefaultSkin = ID_SKIN_FIRST;
constexpr double kPointsPerMm = 72 / 25.4;

struct Ink {
    double white = 0;  // the share of paper-white pixels
    int blue = 0;      // pixels in the tags' blue
    int dark = 0;      // pixels of a dark ground or black text
};

Ink InkOf(const QImage &page)
{
    Ink ink;
    const int pixels = page.width() * page.height();
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 245 && c.green() > 245 && c.blue() > 245)
                ink.white += 1.0 / pixels;
            else if (c.blue() > 160 && c.red() < 110 && c.green() < 110)
                ++ink.blue;
            else if (c.lightness() < 80)
                ++ink.dark;
        }
    return ink;
}

class PrintPageTest : public ViewTest {
protected:
    void SetUp() override { prompt.printFolder = m_folder.path(); }

    // A list of count entries, some pages long.
    QString LongList(int count)
    {
        QByteArray list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
        for (int i = 0; i < count; ++i)
            list += "\t<key>Item " + QByteArray::number(i) + "</key>\n\t<string>value " + QByteArray::number(i) +
                    "</string>\n";
        list += "</dict>\n</plist>\n";
        const QString file = m_folder.filePath(QStringLiteral("Long.plist"));
        EXPECT_TRUE(WriteFileBytes(file, list));
        return file;
    }
    // Prints with Ctrl+P, the print dialog taking the run's page.
    QString Print()
    {
        const qsizetype before = prompt.printed.size();
        Press(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(prompt.printed.size(), before + 1);
        return prompt.printed.value(before);
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(PrintPageTest, ThePaperHasTheXmlColoursOnWhiteWhateverTheSkin)
{
    Open(QStringLiteral("Settings.xml.plist"));
    run->Frame()->SendCommand(kVistaBlack);
    Settle();
    // The window is dark: light text on a dark ground.
    const long ground = Send(QsciScintillaBase::SCI_STYLEGETBACK, 0);
    ASSERT_LT(QColor(QRgb(ground)).lightness(), 80);
    const QString dark = Print();
    // Printing took nothing from the window's own colours.
    EXPECT_EQ(Send(QsciScintillaBase::SCI_STYLEGETBACK, 0), ground);

    run->Frame()->SendCommand(kDefaultSkin);
    Settle();
    const QString plain = Print();

    const QImage darkPage = PdfPageImage(dark, 1, 50);
    ASSERT_FALSE(darkPage.isNull());
    const Ink ink = InkOf(darkPage);
    EXPECT_GT(ink.white, 0.9) << "no white paper under a dark skin";
    EXPECT_GT(ink.blue, 50) << "the tags are not in the set-up's blue";
    EXPECT_GT(ink.dark, 50) << "the text is not dark on the paper";
    // The same page under either skin.
    EXPECT_EQ(darkPage, PdfPageImage(plain, 1, 50));
}

TEST_F(PrintPageTest, EveryPageHasTheFileAndTheDateAboveAndItsNumberBelow)
{
    struct Case {
        QStringList arguments;
        QLocale locale;
        QString footer;
    };
    const QString file = LongList(150);
    const Case cases[] = {
        {{file}, QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("第 %1 页，共 %2 页")},
        {{QStringLiteral("--language"), QStringLiteral("en"), file}, QLocale(QLocale::English, QLocale::UnitedStates),
         QStringLiteral("Page %1 of %2")},
    };
    for (const Case &c : cases) {
        Start(c.arguments);
        const QString printed = Print();
        const int pages = PdfPageCount(printed);
        ASSERT_GE(pages, 3) << qPrintable(c.footer);
        const QString date = PdfLineForm(c.locale.toString(QDate::currentDate(), QLocale::LongFormat));
        for (int page = 1; page <= pages; ++page) {
            const QStringList lines = PdfLines(printed, page);
            ASSERT_GE(lines.size(), 3);
            EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Long.plist"))) << qPrintable(lines.first());
            EXPECT_TRUE(lines.first().endsWith(date)) << qPrintable(lines.first()) << " / " << qPrintable(date);
            EXPECT_EQ(lines.last(), PdfLineForm(c.footer.arg(page).arg(pages))) << page;
        }
        EXPECT_EQ(PdfInfo(printed, QStringLiteral("Title")), QStringLiteral("Long.plist"));
        run.reset();
    }
}

// The pages the print dialog asked for, in the order it asked for, the
// footers still counting the whole text's pages.
TEST_F(PrintPageTest, TheDialogsRangeAndOrderChooseThePagesPrinted)
{
    Start({QStringLiteral("--language"), QStringLiteral("en"), LongList(150)});
    const int pages = PdfPageCount(Print());
    ASSERT_GE(pages, 4);
    struct Case {
        int from, to;
        QPrinter::PageOrder order;
        int copies;
        std::vector<int> printed;
    };
    const Case cases[] = {
        {2, 3, QPrinter::LastPageFirst, 1, {3, 2}},
        {pages - 1, pages + 5, QPrinter::FirstPageFirst, 1, {pages - 1, pages}},
        {0, 0, QPrinter::LastPageFirst, 1, {pages, pages - 1, pages - 2, pages - 3}},
        {2, 3, QPrinter::FirstPageFirst, 2, {2, 3, 2, 3}},
    };
    for (const Case &c : cases) {
        prompt.printChoices = [&](QPrinter &printer) {
            printer.setFromTo(c.from, c.to);
            printer.setPageOrder(c.order);
            printer.setCopyCount(c.copies);
        };
        const QString printed = Print();
        SCOPED_TRACE(c.from);
        ASSERT_EQ(PdfPageCount(printed), c.to == 0 ? pages : int(c.printed.size()));
        for (size_t at = 0; at < c.printed.size(); ++at)
            EXPECT_EQ(PdfLines(printed, int(at) + 1).last(),
                      PdfLineForm(QStringLiteral("Page %1 of %2").arg(c.printed[at]).arg(pages)));
    }
    prompt.printChoices = nullptr;
}

// Line numbers are on the paper when the editor shows them, and only then.
TEST_F(PrintPageTest, LineNumbersArePrintedOnlyWhenShown)
{
    Start({LongList(10)});
    const auto numbered = [](const QStringList &lines) {
        return std::count_if(lines.begin(), lines.end(), [](const QString &l) { return !l.isEmpty() && l[0].isDigit(); });
    };
    EXPECT_GT(numbered(PdfLines(Print(), 1)), 10);
    ASSERT_TRUE(run->Frame()->SendCommand(ID_VIEW_LINENUMBERS));
    EXPECT_EQ(numbered(PdfLines(Print(), 1)), 0);
}

TEST_F(PrintPageTest, PagesHaveMarginsOfAbout15Millimetres)
{
    Start({LongList(150)});
    const QString printed = Print();
    const QString size = PdfPageSize(printed);
    const double width = size.section(QLatin1Char(' '), 0, 0).toDouble();
    const double height = size.section(QLatin1Char(' '), 2, 2).toDouble();
    ASSERT_GT(width, 500) << qPrintable(size);
    const double margin = 15 * kPointsPerMm;
    for (int page = 1; page <= 2; ++page) {
        const QRectF ink = PdfInkBox(printed, page);
        // The header's first letter and the footer's last line sit at the
        // margins; nothing goes past them.
        EXPECT_NEAR(ink.left(), margin, 3) << page;
        EXPECT_NEAR(ink.top(), margin, 6) << page;
        EXPECT_LE(ink.right(), width - margin + 1) << page;
        EXPECT_LE(ink.bottom(), height - margin + 1) << page;
        EXPECT_GT(ink.bottom(), height - margin - 15) << page;
    }
}
