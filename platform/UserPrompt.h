#pragma once
// Everything that asks the user something or tells them something goes
// through this one seam: message boxes, beeps, file dialogs, the colour
// dialog. Tests install their own prompt and see what the user would have
// been shown, and answer it, without a modal window blocking the run.
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

class CUserPrompt {
public:
    virtual ~CUserPrompt() = default;
    // type: MB_* buttons and icon; returns IDOK, IDYES, IDNO or IDCANCEL.
    virtual int MessageBox(const QString &text, const QString &caption, unsigned type);
    // A question with buttons of its own, a Cancel button after them, and
    // detail the user may unfold (none when empty); returns the index of
    // the button chosen, -1 for Cancel or a closed box. Enter chooses the
    // button of index defaultButton, or Cancel when it is -1.
    virtual int AskChoice(const QString &text, const QString &caption, const QStringList &buttons,
                          const QString &detail, int defaultButton = -1);
    virtual void Beep(unsigned type);
    // Return an empty string when the user cancels. The save dialog gives
    // a name typed without an extension the chosen filter's extension
    // before it asks whether to replace an existing file. Where filter
    // offers several (";;" between them), selectedFilter names the one
    // offered first and receives the one chosen.
    virtual QString GetOpenFileName(const QString &title, const QString &filter);
    virtual QString GetSaveFileName(const QString &title, const QString &filter, const QString &initialPath,
                                    QString *selectedFilter = nullptr);
    virtual std::optional<QColor> ChooseColor();
    // Asks for a line of text, offering text; empty when the user cancels.
    virtual QString GetText(const QString &title, const QString &label, const QString &text);
    // Hands an address to the desktop (the user's browser); false when
    // nothing could open it.
    virtual bool OpenUrl(const QString &url);
    // The print dialog; false when the user cancels.
    virtual bool PrintDialog(QPrinter &printer);
    // Points printer at the default printer; false when there is none.
    virtual bool DefaultPrinter(QPrinter &printer);
    // Points printer at the installed printer of that name; false when
    // there is no such printer.
    virtual bool NamedPrinter(QPrinter &printer, const QString &name);
    // The page-setup dialog on printer; false when the user cancels.
    virtual bool PageSetupDialog(QPrinter &printer);
    // The print preview: paint draws every page onto the printer it gets.
    // pagesShown is the preview's page count (1 or 2), read and written back.
    virtual void PrintPreview(QPrinter &printer, const std::function<void(QPrinter *)> &paint, int &pagesShown);
    // What the user reads in the terminal: the usage and the version on
    // stdout, and on stderr (error), after the program's name, what a run
    // without a window has to tell.
    virtual void WriteToTerminal(const QString &text, bool error);
};

// While one lives, message boxes go to the terminal as errors and take
// their default answer: the run shows no window, so a box would wait for a
// user who may never see it.
class CTerminalMessages {
public:
    CTerminalMessages();
    ~CTerminalMessages();
    CTerminalMessages(const CTerminalMessages &) = delete;
    CTerminalMessages &operator=(const CTerminalMessages &) = delete;

private:
    bool m_bBefore;
};

// The prompt in use; the default one shows real dialogs.
CUserPrompt &UserPrompt();
// Installs another prompt (not owned); null restores the default.
void SetUserPrompt(CUserPrompt *prompt);

// The framework's message box: caption the application name.
int AfxMessageBox(const QString &text, unsigned type);
void MessageBeep(unsigned type);
