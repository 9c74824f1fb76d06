#include "TextPrinter.h"

#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

constexpr quint32 kBlack = 0x000000;
constexpr quint32 kWhite = 0xFFFFFF;
constexpr int kLineNumberMargin = 0;
constexpr int kMargins = 5;

// The header's and footer's type: the window's, a little smaller than the
// text.
QFont bandFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(8.5);
    return font;
}

} // namespace

CTextPrinter::CTextPrinter(CScintillaWnd &editor) : m_pPaper(std::make_unique<Sci>())
{
    Sci *source = editor.Editor();
    Sci &paper = *m_pPaper;
    // The document itself: its text, its code page and tabs, and the styles
    // the editor's lexer gave each character. The paper has no lexer of its
    // own; the text is styled already.
    paper.SendScintilla(Sci::SCI_SETDOCPOINTER, 0, source->SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER));

    // The editor's type, black on white, then the set-up's XML colours.
    QByteArray face(256, '\0');
    source->SendScintilla(Sci::SCI_STYLEGETFONT, Sci::STYLE_DEFAULT, face.data());
    paper.SendScintilla(Sci::SCI_STYLESETFONT, Sci::STYLE_DEFAULT, face.constData());
    paper.SendScintilla(Sci::SCI_STYLESETSIZE, Sci::STYLE_DEFAULT,
                        source->SendScintilla(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT));
    paper.SendScintilla(Sci::SCI_STYLESETFORE, Sci::STYLE_DEFAULT, long(kBlack));
    paper.SendScintilla(Sci::SCI_STYLESETBACK, Sci::STYLE_DEFAULT, long(kWhite));
    paper.SendScintilla(Sci::SCI_STYLECLEARALL);
    for (const CScintillaWnd::StyleColour &entry : CScintillaWnd::XmlColours())
        paper.SendScintilla(Sci::SCI_STYLESETFORE, static_cast<unsigned long>(entry.style), long(entry.colour));
    paper.SendScintilla(Sci::SCI_STYLESETFORE, Sci::STYLE_LINENUMBER, long(kBlack));
    paper.SendScintilla(Sci::SCI_STYLESETBACK, Sci::STYLE_LINENUMBER, long(kWhite));

    // Of the margins only the line numbers are printed, and only when the
    // editor shows them; the component sizes them for the page itself.
    for (int margin = 0; margin < kMargins; ++margin)
        paper.SendScintilla(Sci::SCI_SETMARGINWIDTHN, margin, 0L);
    if (source->SendScintilla(Sci::SCI_GETMARGINWIDTHN, kLineNumberMargin) > 0) {
        paper.SendScintilla(Sci::SCI_SETMARGINTYPEN, kLineNumberMargin, long(Sci::SC_MARGIN_NUMBER));
        paper.SendScintilla(Sci::SCI_SETMARGINWIDTHN, kLineNumberMargin, 1L);
    }
    paper.SendScintilla(Sci::SCI_SETPRINTCOLOURMODE, long(Sci::SC_PRINT_NORMAL));
    paper.SendScintilla(Sci::SCI_SETPRINTMAGNIFICATION, 0L);
    // Long lines go on below, not off the paper.
    paper.SendScintilla(Sci::SCI_SETPRINTWRAPMODE, long(Sci::SC_WRAP_WORD));
}

CTextPrinter::~CTextPrinter() = default;

bool CTextPrinter::Print(QPrinter &printer, const QString &title)
{
    printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;

    // The printable area is the page inside its margins: the header at its
    // top, the footer at its foot, the text between.
    const QRect page(0, 0, printer.width(), printer.height());
    painter.setFont(bandFont());
    const int band = QFontMetrics(painter.font(), &printer).height() * 2;
    const QRect header(page.left(), page.top(), page.width(), band);
    const QRect footer(page.left(), page.bottom() - band + 1, page.width(), band);
    const QRect body = page.adjusted(0, band, 0, -band);

    // Where each page begins, measured without drawing, so that every
    // footer can tell the count of pages.
    const long length = m_pPaper->SendScintilla(Sci::SCI_GETLENGTH);
    std::vector<long> starts{0};
    for (long at = 0; at < length;) {
        const long next = m_pPaper->SendScintilla(Sci::SCI_FORMATRANGE, 0, &painter, body, at, length);
        if (next <= at)
            break;
        at = next;
        if (at < length)
            starts.push_back(at);
    }
    const int pages = int(starts.size());

    // The range and order the print dialog chose.
    const int first = printer.fromPage() > 0 ? std::max(1, printer.fromPage()) : 1;
    const int last = printer.toPage() > 0 ? std::min(pages, printer.toPage()) : pages;
    std::vector<int> order;
    for (int number = first; number <= last; ++number)
        order.push_back(number);
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(order.begin(), order.end());
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());

    bool firstPage = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int number : order) {
            if (!firstPage && !printer.newPage()) {
                painter.end();
                return false;
            }
            firstPage = false;
            drawHeader(painter, header, title);
            const long at = starts[size_t(number - 1)];
            if (at < length)
                m_pPaper->SendScintilla(Sci::SCI_FORMATRANGE, 1, &painter, body, at, length);
            drawFooter(painter, footer, number, pages);
        }
    }
    return painter.end();
}

void CTextPrinter::drawHeader(QPainter &painter, const QRect &band, const QString &title) const
{
    painter.setFont(bandFont());
    painter.setPen(Qt::black);
    const QRect line = band.adjusted(0, 0, 0, -band.height() / 2);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                     QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
    const int rule = line.bottom() + band.height() / 8;
    painter.drawLine(band.left(), rule, band.right(), rule);
}

void CTextPrinter::drawFooter(QPainter &painter, const QRect &band, int page, int pages) const
{
    painter.setFont(bandFont());
    painter.setPen(Qt::black);
    QString text = LoadResString(IDS_PRINT_PAGE_NUMBER);
    text.replace(QLatin1String("%1"), QString::number(page));
    text.replace(QLatin1String("%2"), QString::number(pages));
    painter.drawText(band.adjusted(0, band.height() / 2, 0, 0), Qt::AlignHCenter | Qt::AlignVCenter, text);
}
