#include "PrintSetup.h"

#include "FrameworkIds.h"
#include "ResourceManager.h"
#include "UserPrompt.h"

#include "Profile.h"

#include <QPrinter>
#include <QStringList>

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kPageSetup = QStringLiteral("PageSetup");
// A sheet narrower than a margin on each side can hold nothing.
constexpr double kDefaultMarginMm = 15;
constexpr double kLargestSheetMm = 10000;
} // namespace

void CPrintSetup::Load(CProfile *profile)
{
    m_pProfile = profile;
    if (profile)
        if (std::optional<QPageLayout> layout = PageFromText(profile->GetString(kSection, kPageSetup)))
            m_pageLayout = layout;
}

QString CPrintSetup::PageText(const QPageLayout &layout)
{
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    QStringList fields;
    for (double value : {size.width(), size.height(), layout.orientation() == QPageLayout::Landscape ? 1.0 : 0.0,
                         m.left(), m.top(), m.right(), m.bottom()})
        fields << QString::number(value, 'g', 6);
    return fields.join(QLatin1Char(' '));
}

std::optional<QPageLayout> CPrintSetup::PageFromText(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() != 7)
        return std::nullopt;
    double v[7];
    for (int i = 0; i < 7; ++i) {
        bool ok = false;
        v[i] = fields[i].toDouble(&ok);
        if (!ok || !(v[i] >= 0) || v[i] > kLargestSheetMm)
            return std::nullopt;
    }
    const bool landscape = v[2] == 1;
    if ((v[2] != 0 && !landscape) || v[0] <= 0 || v[1] <= 0)
        return std::nullopt;
    // The margins are the sheet's as it lies.
    const double across = landscape ? v[1] : v[0], down = landscape ? v[0] : v[1];
    if (v[3] + v[5] >= across || v[4] + v[6] >= down)
        return std::nullopt;
    const QPageSize size(QSizeF(v[0], v[1]), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(v[3], v[4], v[5], v[6]), QPageLayout::Millimeter);
    if (!layout.isValid())
        return std::nullopt;
    return layout;
}

void CPrintSetup::applyPage(QPrinter &printer) const
{
    if (m_pageLayout)
        printer.setPageLayout(*m_pageLayout);
    else
        printer.setPageMargins(QMarginsF(kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm),
                               QPageLayout::Millimeter);
}

bool CPrintSetup::Apply(QPrinter &printer) const
{
    const bool found = m_strPrinterName.isEmpty() ? UserPrompt().DefaultPrinter(printer)
                                                  : UserPrompt().NamedPrinter(printer, m_strPrinterName);
    // The page comes after the printer: choosing a printer resets it.
    applyPage(printer);
    return found;
}

void CPrintSetup::ApplyChoice(QPrinter &printer) const
{
    if (!m_strPrinterName.isEmpty())
        UserPrompt().NamedPrinter(printer, m_strPrinterName);
    applyPage(printer);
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
    if (m_pProfile)
        m_pProfile->WriteString(kSection, kPageSetup, PageText(*m_pageLayout));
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
