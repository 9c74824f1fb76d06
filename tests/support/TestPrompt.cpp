#include "TestPrompt.h"

#include "FrameworkIds.h"

int CTestPrompt::MessageBox(const QString &text, const QString &caption, unsigned type)
{
    messages.push_back({text, caption, type});
    if (answers.empty())
        return (type & 0xF) == MB_YESNOCANCEL ? IDCANCEL : IDOK;
    int answer = answers.front();
    answers.pop_front();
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

QString CTestPrompt::GetSaveFileName(const QString &title, const QString &filter, const QString &)
{
    return GetOpenFileName(title, filter);
}

std::optional<QColor> CTestPrompt::ChooseColor()
{
    dialogTitles << QStringLiteral("colour");
    return color;
}
