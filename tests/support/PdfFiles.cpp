#include "PdfFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

namespace {
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString info(const QString &file, const QString &field)
{
    // The field goes into the pattern unescaped, so it must hold no special characters. The
    // multiline option lets ^ and $ match at each line.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(field), QRegularExpression::MultilineOption)
            .match(run(QStringLiteral("pdfinfo"), {file}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}
} // namespace

QString PdfText(const QString &file, int page)
{
    QStringList arguments{QStringLiteral("-layout")};
    // The same number as first and last page limits the output to that page.
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return run(QStringLiteral("pdftotext"), arguments << file << QStringLiteral("-"));
}

QString PdfLineForm(const QString &line)
{
    return line.normalized(QString::NormalizationForm_KC).simplified();
}

QStringList PdfLines(const QString &file, int page)
{
    QStringList lines;
    for (const QString &line : PdfText(file, page).split(QRegularExpression(QStringLiteral("[\\n\\f]")))) {
        const QString form = PdfLineForm(line);
        if (!form.isEmpty())
            lines << form;
    }
    return lines;
}

int PdfPageCount(const QString &file)
{
    return info(file, QStringLiteral("Pages")).toInt();
}

QString PdfPageSize(const QString &file)
{
    const QString size = info(file, QStringLiteral("Page size"));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^([0-9.]+) x ([0-9.]+)")).match(size);
    if (!m.hasMatch())
        return run(QStringLiteral("pdfinfo"), {file});
    // For example, "595.276 x 419.528 pts" becomes "595 x 420".
    return QStringLiteral("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
}

QString PdfInfo(const QString &file, const QString &field)
{
    return info(file, field);
}

std::vector<PdfWord> PdfWords(const QString &file, int page)
{
    const QString page_ = QString::number(page);
    const QString xhtml = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), page_,
                                                              QStringLiteral("-l"), page_, file, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(xhtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.push_back({QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText(), QRectF(from, to)});
    }
    return words;
}

QRectF PdfInkBox(const QString &file, int page)
{
    QRectF box;
    for (const PdfWord &w : PdfWords(file, page))
        box = box.isNull() ? w.box : box.united(w.box);
    return box;
}

QImage PdfPageImage(const QString &file, int page, int dpi)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("page"));
    const QString page_ = QString::number(page);
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
                                     QString::number(dpi), QStringLiteral("-f"), page_, QStringLiteral("-l"), page_,
                                     file, root});
    return QImage(root + QStringLiteral(".png"));
}
