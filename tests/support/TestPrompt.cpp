#include "TestPrompt.h"

#include "FrameworkIds.h"

#include <QPrinter>

int CTestPrompt::MessageBox(const QString &text, const QString &caption, unsigned type)
{
    messages.push_back({text, caption, type});
    if (realMessageBoxes)
        return CUserPrompt::MessageBox(text, caption, type);
    if (answers.empty())
        return (type & 0xF) == MB_YESNOCANCEL ? IDCANCEL : IDOK;
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

int CTestPrompt::AskChoice(const QString &text, const QString &, const QStringList &buttons, const QString &detail,
                           int defaultButton)
{
    choicesShown.push_back({text, buttons, detail, defaultButton});
    if (choiceAnswers.empty())
        return -1;
    const int answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    return answer;
}

QString CTestPrompt::GetOpenFileName(const QString &title, const QString &filter)
{
    dialogTitles << title;
    dialogFilters << filter;
    if (fileNames.empty())
        return {};
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QString CTestPrompt::GetSaveFileName(const QString &title, const QString &filter, const QString &,
                                     QString *selectedFilter)
{
    offeredFilters << (selectedFilter ? *selectedFilter : QString());
    const QString name = GetOpenFileName(title, filter);
    // A cancelled dialog uses up no filter, so the queue stays in step with the dialogs that
    // succeed.
    if (selectedFilter && !name.isEmpty() && !chosenFilters.empty()) {
        *selectedFilter = chosenFilters.front();
        chosenFilters.pop_front();
    }
    return name;
}

QString CTestPrompt::GetText(const QString &title, const QString &, const QString &text)
{
    dialogTitles << title;
    if (texts.empty())
        return text;
    const QString answer = texts.front();
    texts.pop_front();
    return answer;
}

std::optional<QColor> CTestPrompt::ChooseColor()
{
    dialogTitles << QStringLiteral("colour");
    return color;
}

static bool toPdf(QPrinter &printer, const QString &folder, QStringList &printed)
{
    if (folder.isEmpty())
        return false;
    // The number is the count before this file is added: print0.pdf first, then print1.pdf.
    const QString file = folder + QStringLiteral("/print%1.pdf").arg(printed.size());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printed << file;
    return true;
}

bool CTestPrompt::PrintDialog(QPrinter &printer)
{
    dialogTitles << QStringLiteral("print");
    if (!toPdf(printer, printFolder, printed))
        return false;
    if (printChoices)
        printChoices(printer);
    return true;
}

bool CTestPrompt::DefaultPrinter(QPrinter &printer)
{
    return toPdf(printer, printFolder, printed);
}

bool CTestPrompt::NamedPrinter(QPrinter &printer, const QString &name)
{
    // An unknown name stops here, with the printer and the record untouched.
    return printerNames.contains(name) && toPdf(printer, printFolder, printed);
}

bool CTestPrompt::PageSetupDialog(QPrinter &printer)
{
    dialogTitles << QStringLiteral("page setup");
    if (!pageLayout)
        return false;
    printer.setPageLayout(*pageLayout);
    return true;
}

void CTestPrompt::PrintPreview(QPrinter &printer, const std::function<void(QPrinter *)> &paint, int &pagesShown)
{
    dialogTitles << QStringLiteral("preview");
    // Taken on entry, because pagesShown may be overwritten below.
    previewPagesSeen = pagesShown;
    if (toPdf(printer, printFolder, printed))
        paint(&printer);
    if (previewPagesChosen)
        pagesShown = previewPagesChosen;
}
