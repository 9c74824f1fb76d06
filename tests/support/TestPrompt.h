#pragma once
// Stands in for the user: records every message box, beep and dialog the
// program would have shown and answers from a queue.
#include "UserPrompt.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <deque>

class CTestPrompt : public CUserPrompt {
public:
    CTestPrompt() { SetUserPrompt(this); }
    ~CTestPrompt() override { SetUserPrompt(nullptr); }

    int MessageBox(const QString &text, const QString &caption, unsigned type) override;
    // Recorded in choicesShown; answered from choiceAnswers, Cancel when empty.
    int AskChoice(const QString &text, const QString &caption, const QStringList &buttons,
                  const QString &detail, int defaultButton = -1) override;
    void Beep(unsigned type) override { ++beeps; (void)type; }
    QString GetOpenFileName(const QString &title, const QString &filter) override;
    // Records the filter offered first in offeredFilters; chooses the front of
    // chosenFilters, or leaves the one offered when it is empty.
    QString GetSaveFileName(const QString &title, const QString &filter, const QString &initialPath,
                            QString *selectedFilter = nullptr) override;
    std::optional<QColor> ChooseColor() override;
    // Records the title; answers from texts, or takes the offered text.
    QString GetText(const QString &title, const QString &label, const QString &text) override;
    bool OpenUrl(const QString &url) override { urls << url; return true; }
    // Printing goes to PDF files in printFolder: print<N>.pdf.
    bool PrintDialog(QPrinter &printer) override;
    bool DefaultPrinter(QPrinter &printer) override;
    // The printers of printerNames print to PDF files like the default one.
    bool NamedPrinter(QPrinter &printer, const QString &name) override;
    // Records "page setup" and takes pageLayout when one is set; cancels
    // otherwise.
    bool PageSetupDialog(QPrinter &printer) override;
    void PrintPreview(QPrinter &printer, const std::function<void(QPrinter *)> &paint, int &pagesShown) override;
    // Keeps what would have gone to stdout and stderr.
    void WriteToTerminal(const QString &text, bool error) override { (error ? terminalErrors : terminalOutput) << text; }

    struct Shown {
        QString text;
        QString caption;
        unsigned type;
    };
    std::vector<Shown> messages;
    QStringList terminalOutput;
    QStringList terminalErrors;
    struct Choice {
        QString text;
        QStringList buttons;
        QString detail;
        int defaultButton;
    };
    std::vector<Choice> choicesShown;
    std::deque<int> choiceAnswers;
    QStringList dialogTitles;
    QStringList dialogFilters;
    int beeps = 0;
    QStringList urls;
    QString printFolder;           // empty: printing is cancelled / no printer
    // What the user sets in the print dialog (range, order, copies), if anything.
    std::function<void(QPrinter &)> printChoices;
    QStringList printed;           // the PDF files written
    int previewPagesSeen = 0;      // the page count the preview was opened with
    int previewPagesChosen = 0;    // 0: leave it
    QStringList printerNames;      // the installed printers besides the default
    std::optional<QPageLayout> pageLayout;  // what page setup chooses

    std::deque<int> answers;          // for message boxes; IDOK when empty
    // Message boxes are the real ones, answered by the test as a user
    // would (from a timer); they are recorded all the same.
    bool realMessageBoxes = false;
    std::deque<QString> fileNames;    // for file dialogs; cancel when empty
    QStringList offeredFilters;       // the filter each save dialog selected at first
    std::deque<QString> chosenFilters;  // what the save dialogs choose
    std::optional<QColor> color;      // for the colour dialog
    std::deque<QString> texts;        // for text prompts; the offered text when empty

    QString LastMessage() const { return messages.empty() ? QString() : messages.back().text; }
};
