#pragma once
// What a printed PDF file holds, read back with poppler's tools
// (pdftotext, pdfinfo, pdftoppm), as a reader of the paper would see it.
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

// The text of the file's pages as laid out on them, one printed line a
// line; page 0 is every page, else the 1-based page.
QString PdfText(const QString &file, int page = 0);
// A line as PdfLines gives it: its runs of blanks made one space, and
// ligatures, which the fonts print for "fi" and "ff", made letters again.
QString PdfLineForm(const QString &line);
// The printed lines in PdfLineForm, empty lines and page breaks left out.
QStringList PdfLines(const QString &file, int page = 0);
// The number of pages; 0 when the file is not a PDF file.
int PdfPageCount(const QString &file);
// The size of the first page in points, rounded: "595 x 420" for an A5
// page lying on its side; pdfinfo's own words when it gives none.
QString PdfPageSize(const QString &file);
// A field of the file's information ("Title"), as pdfinfo gives it.
QString PdfInfo(const QString &file, const QString &field);

// The printed words of a 1-based page, each with its box in points from the
// page's top left corner.
struct PdfWord {
    QString text;
    QRectF box;
};
std::vector<PdfWord> PdfWords(const QString &file, int page);
// The smallest box that holds every printed word of the page.
QRectF PdfInkBox(const QString &file, int page);

// A 1-based page as it looks on paper, drawn at dpi dots per inch.
QImage PdfPageImage(const QString &file, int page, int dpi);
