#pragma once
// What a printed or previewed page shows: the editor's text in the
// set-up's XML colours on white, whatever skin the window wears, with line
// numbers when the editor shows them; above it a header with the file's
// name and the date, below it a footer with the page's number and the
// count of pages, both in the program's language.
//
// A skin may give the editor light text on a dark ground, which on paper
// is a black block. So the component lays the text out on a second view of
// the same document, one that has the paper's colours: the editor keeps its
// own, and nothing of the text is copied.
#include <QString>

#include <memory>

class CScintillaWnd;
class QPainter;
class QPrinter;
class QRect;
class QsciScintillaBase;

class CTextPrinter {
public:
    // The editor's text must be styled to its end before Print.
    explicit CTextPrinter(CScintillaWnd &editor);
    ~CTextPrinter();
    CTextPrinter(const CTextPrinter &) = delete;
    CTextPrinter &operator=(const CTextPrinter &) = delete;

    // Prints the pages the printer asks for (all, or its range; in its
    // order; the copies it does not make itself) onto printer, which takes
    // title as the document's name. False when nothing could be printed.
    bool Print(QPrinter &printer, const QString &title);

private:
    void drawHeader(QPainter &painter, const QRect &band, const QString &title) const;
    void drawFooter(QPainter &painter, const QRect &band, int page, int pages) const;

    std::unique_ptr<QsciScintillaBase> m_pPaper;
};
