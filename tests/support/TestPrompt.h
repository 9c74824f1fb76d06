#pragma once
// Stands in for the user: records every message box, beep and dialog the
// program would have shown and answers from a queue.
#include "UserPrompt.h"

#include <QString>
#include <QStringList>
#include <deque>

class CTestPrompt : public CUserPrompt {
public:
    CTestPrompt() { SetUserPrompt(this); }
    ~CTestPrompt() override { SetUserPrompt(nullptr); }

    int MessageBox(const QString &text, const QString &caption, unsigned type) override;
    void Beep(unsigned type) override { ++beeps; (void)type; }
    QString GetOpenFileName(const QString &title, const QString &filter) override;
    QString GetSaveFileName(const QString &title, const QString &filter, const QString &initialPath) override;
    std::optional<QColor> ChooseColor() override;

    struct Shown {
        QString text;
        QString caption;
        unsigned type;
    };
    std::vector<Shown> messages;
    QStringList dialogTitles;
    QStringList dialogFilters;
    int beeps = 0;

    std::deque<int> answers;          // for message boxes; IDOK when empty
    std::deque<QString> fileNames;    // for file dialogs; cancel when empty
    std::optional<QColor> color;      // for the colour dialog

    QString LastMessage() const { return messages.empty() ? QString() : messages.back().text; }
};
