#include "PrintSetup.h"

#include "FrameworkIds.h"
#include "ResourceManager.h"
#include "UserPrompt.h"

#include <QPrinter>

bool CPrintSetup::Apply(QPrinter &printer) const
{
    const bool found = m_strPrinterName.isEmpty() ? UserPrompt().DefaultPrinter(printer)
                                                  : UserPrompt().NamedPrinter(printer, m_strPrinterName);
    // The page comes after the printer: choosing a printer resets it.
    if (m_pageLayout)
        printer.setPageLayout(*m_pageLayout);
    return found;
}

void CPrintSetup::ApplyChoice(QPrinter &printer) const
{
    if (!m_strPrinterName.isEmpty())
        UserPrompt().NamedPrinter(printer, m_strPrinterName);
    if (m_pageLayout)
        printer.setPageLayout(*m_pageLayout);
}

void CPrintSetup::TellNoPrinter() const
{
    if (m_strPrinterName.isEmpty()) {
        AfxMessageBox(LoadResString(IDS_PRINT_NO_PRINTER), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QString text = LoadResString(IDS_PRINT_NO_SUCH_PRINTER);
    text.replace(QLatin1String("%1"), m_strPrinterName);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CPrintSetup::Keep(const QPrinter &printer)
{
    // A print into a file names no printer to keep; its page still counts.
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        m_strPrinterName = printer.printerName();
    m_pageLayout = printer.pageLayout();
}

void CPrintSetup::OnFilePrintSetup()
{
    QPrinter printer(QPrinter::HighResolution);
    // Without any printer the page can still be set up, for the preview.
    ApplyChoice(printer);
    if (UserPrompt().PageSetupDialog(printer))
        Keep(printer);
}

bool PrintSucceeded(const QPrinter &printer, const QString &documentName)
{
    if (printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted)
        return true;
    QString text = LoadResString(IDS_PRINT_FAILED);
    text.replace(QLatin1String("%1"), documentName);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}
