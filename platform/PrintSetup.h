#pragma once
// The printer and page this run prints with: chosen in print setup, kept
// from the print dialog, or named on the command line; the default printer
// until then. Print, print preview and the print switches all start from it.
// The page the user chose is kept in the settings for later runs; until one
// is chosen, pages have margins of 15 mm on every side.
#include <QPageLayout>
#include <QString>

#include <optional>

class CProfile;
class QPrinter;

class CPrintSetup {
public:
    // Reads the page kept in profile, where every later choice is kept too.
    void Load(CProfile *profile);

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

    // The page as the settings keep it: "<width> <height> <orientation>
    // <left> <top> <right> <bottom>", millimetres, 0 portrait, 1 landscape;
    // nothing from a text that is no sensible page.
    static QString PageText(const QPageLayout &layout);
    static std::optional<QPageLayout> PageFromText(const QString &text);

private:
    void applyPage(QPrinter &printer) const;

    QString m_strPrinterName;  // empty: the default printer
    std::optional<QPageLayout> m_pageLayout;
    CProfile *m_pProfile = nullptr;
};

// After a print: false, and the user told why, when the printer failed.
bool PrintSucceeded(const QPrinter &printer, const QString &documentName);
