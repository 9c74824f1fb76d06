/*
 * Shows Qt dialogs for the program's questions and turns their outcome into plain values: ids,
 * indexes, paths, or an empty result on cancel. Callers reach the current CUserPrompt through
 * UserPrompt(), which falls back to a built-in one when none is installed. AfxMessageBox adds the
 * caption and calls MessageBox, unless a CTerminalMessages object is alive; then the text goes to
 * the terminal and the answer is given without asking. The installed prompt and the terminal flag
 * are globals shared by the whole program.
 */
#include "UserPrompt.h"

#include "FileDialogLocale.h"
#include "Folders.h"
#include "FrameworkIds.h"
#include "ResourceManager.h"

#include <cstdio>

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QUrl>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPageSetupDialog>
#include <QRegularExpression>

namespace {
CUserPrompt g_defaultPrompt;
// Null means g_defaultPrompt answers. The pointer is not owned, so an installed prompt must stay
// alive until it is replaced.
CUserPrompt *g_prompt = nullptr;
bool g_toTerminal = false;
}

int CUserPrompt::MessageBox(const QString &text, const QString &caption, unsigned type)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    // type packs two choices: the low four bits name the buttons, the next four the icon, so each
    // is masked out before it is compared.
    switch (type & 0xF0) {
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if ((type & 0xF) == MB_YESNOCANCEL) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if ((type & 0xF) == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter and Escape both mean No here, so a yes has to be chosen on purpose.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
    }
}

int CUserPrompt::AskChoice(const QString &text, const QString &caption, const QStringList &buttons,
                           const QString &detail, int defaultButton)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(QMessageBox::Warning);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    QList<QAbstractButton *> added;
    for (const QString &label : buttons)
        added << box.addButton(label, QMessageBox::AcceptRole);
    // Cancel stays out of added, so choosing it or closing the box makes indexOf below return -1,
    // while the first label gives 0.
    QAbstractButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);
    // An index out of range, such as 3 with two labels, falls back to Cancel just as -1 does.
    box.setDefaultButton(qobject_cast<QPushButton *>(
        defaultButton >= 0 && defaultButton < added.size() ? added[defaultButton] : cancel));
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

void CUserPrompt::Beep(unsigned)
{
    QApplication::beep();
}

QString CUserPrompt::GetOpenFileName(const QString &title, const QString &filter)
{
    QFileDialog dialog(QApplication::activeWindow(), title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    UseProgramLocale(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

// The extension a filter such as "plist 文件 (*.plist)" stands for; empty
// for one that takes every file.
static QString filterSuffix(const QString &filter)
{
    // Takes exactly one plain extension at the end: "(*.plist)" gives plist, while "(*.htm
    // *.html)", "(*.*)" and "(*)" do not match and so give no suffix.
    static const QRegularExpression single(QStringLiteral("\\(\\*\\.([^*?\\[\\] ;)]+)\\)\\s*$"));
    const QRegularExpressionMatch match = single.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString CUserPrompt::GetSaveFileName(const QString &title, const QString &filter, const QString &initialPath,
                                     QString *selectedFilter)
{
    QFileDialog dialog(QApplication::activeWindow(), title, initialPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    UseProgramLocale(dialog);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    // The dialog adds the extension itself, so that the file it asks about
    // replacing is the one that will be written.
    dialog.setDefaultSuffix(filterSuffix(dialog.selectedNameFilter()));
    // Picking another filter while the dialog is open has to change the suffix too, or the name
    // would get the first filter's extension.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &chosen) { dialog.setDefaultSuffix(filterSuffix(chosen)); });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Written only after acceptance; a cancelled dialog leaves the caller's filter as it was.
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

std::optional<QColor> CUserPrompt::ChooseColor()
{
    QColor c = QColorDialog::getColor(Qt::black, QApplication::activeWindow());
    // A cancelled colour dialog returns an invalid colour.
    if (!c.isValid())
        return std::nullopt;
    return c;
}

QString CUserPrompt::GetText(const QString &title, const QString &label, const QString &text)
{
    bool ok = false;
    const QString typed = QInputDialog::getText(QApplication::activeWindow(), title, label, QLineEdit::Normal, text, &ok);
    // An accepted empty line and a cancel look the same to the caller.
    return ok ? typed : QString();
}

bool CUserPrompt::OpenUrl(const QString &url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

bool CUserPrompt::PrintDialog(QPrinter &printer)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

bool CUserPrompt::DefaultPrinter(QPrinter &printer)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    printer.setPrinterName(info.printerName());
    return true;
}

bool CUserPrompt::NamedPrinter(QPrinter &printer, const QString &name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    // When nothing is found, printer is left untouched.
    if (info.isNull())
        return false;
    printer.setPrinterName(info.printerName());
    return true;
}

bool CUserPrompt::PageSetupDialog(QPrinter &printer)
{
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

void CUserPrompt::PrintPreview(QPrinter &printer, const std::function<void(QPrinter *)> &paint, int &pagesShown)
{
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    // Capturing paint by reference holds because exec returns before this method does.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter *p) { paint(p); });
    auto *preview = dialog.findChild<QPrintPreviewWidget *>();
    // Only 2 changes the view; any other count keeps the dialog's own starting mode.
    if (preview && pagesShown == 2)
        preview->setViewMode(QPrintPreviewWidget::FacingPagesView);
    dialog.exec();
    // Written back however the dialog is closed; the all-pages overview also counts as 2.
    if (preview)
        pagesShown = preview->viewMode() == QPrintPreviewWidget::SinglePageView ? 1 : 2;
}

void CUserPrompt::WriteToTerminal(const QString &text, bool error)
{
    QString line = text;
    if (error)
        line.prepend(QFileInfo(ModuleFileName()).fileName() + QStringLiteral(": "));
    if (!line.endsWith(QLatin1Char('\n')))
        line += QLatin1Char('\n');
    const QByteArray bytes = line.toLocal8Bit();
    std::FILE *stream = error ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushed at once, so the text does not sit in the buffer while the program goes on.
    std::fflush(stream);
}

// Keeps the earlier state so that scopes can nest: an inner one ends by restoring true, and only
// the outermost gives message boxes back their windows.
CTerminalMessages::CTerminalMessages() : m_bBefore(g_toTerminal)
{
    g_toTerminal = true;
}

CTerminalMessages::~CTerminalMessages()
{
    g_toTerminal = m_bBefore;
}

CUserPrompt &UserPrompt()
{
    return g_prompt ? *g_prompt : g_defaultPrompt;
}

void SetUserPrompt(CUserPrompt *prompt)
{
    g_prompt = prompt;
}

int AfxMessageBox(const QString &text, unsigned type)
{
    // This path goes through UserPrompt() as well, so an installed prompt also receives the
    // terminal text.
    if (g_toTerminal) {
        UserPrompt().WriteToTerminal(text, true);
        // What a user who closes the box without choosing would get.
        switch (type & 0xF) {
        case MB_YESNOCANCEL: return IDCANCEL;
        case MB_YESNO: return IDNO;
        default: return IDOK;
        }
    }
    QString caption = LoadResString(AFX_IDS_APP_TITLE);
    return UserPrompt().MessageBox(text, caption, type);
}

void MessageBeep(unsigned type)
{
    UserPrompt().Beep(type);
}
