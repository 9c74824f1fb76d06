#pragma once
// The printer and page this run prints with: chosen in print setup, kept
// from the print dialog, or named on the command line; the default printer
// until then. Print, print preview and the print switches all start from it.
#include <QPageLayout>
#include <QString>

#include <optional>

class QPrinter;

class CPrintSetup {
public:
    // Points printer at the chosen printer (or the default one) with the
    // chosen page; false when that printer is not there.
    bool Apply(QPrinter &printer) const;
    // Only what the user chose, for a printer that starts out on the
    // default printer anyway (the print dialog, the preview).
    void ApplyChoice(QPrinter &printer) const;
    // Tells the user why Apply failed.
    void TellNoPrinter() const;
    // Keeps what the user chose in a print dialog on printer.
    void Keep(const QPrinter &printer);
    // Prints go to the printer of that name from now on.
    void SelectPrinter(const QString &name) { m_strPrinterName = name; }
    const QString &PrinterName() const { return m_strPrinterName; }

    // The print-setup command: the page-setup dialog on the chosen printer.
    void OnFilePrintSetup();

private:
    QString m_strPrinterName;  // empty: the default printer
    std::optional<QPageLayout> m_pageLayout;
};

// After a print: false, and the user told why, when the printer failed.
bool PrintSucceeded(const QPrinter &printer, const QString &documentName);
