/*
 * Runs poppler's command-line tools on a file and takes text, lines, page count and page size from
 * what they print. PdfLines builds on PdfText, while the count and the size go through info, which
 * picks one field out of pdfinfo's output. A tool that cannot start or prints nothing gives empty
 * text, so callers see an empty result or 0 instead of an error.
 */
#include "PdfFiles.h"

#include <QProcess>
#include <QRegularExpression>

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
