#pragma once
// The application object: start-up in its fixed order, the language the
// program speaks, and the about command.
#include "WinApp.h"

class CQuorvelApp : public CWinApp {
public:
    CQuorvelApp();

    bool InitInstance() override;

    // Installs "<program folder>/<stem>.lng" as the translation when it
    // exists and reads; true when one was installed.
    bool LoadLanguageFile(const QString &stem);

private:
    // The language for this run: "--language CODE" on the command line,
    // else the one last chosen in the View menu, else the translation file
    // beside the program; Qt's own texts follow. False, and the user told
    // on the terminal, when the switch names no language the program has.
    bool LoadLanguage();
    bool InstallTranslationFile(const QString &path);
    // The View menu's choice, kept for the next start.
    void OnLanguage(const QString &code);

    QString m_strLanguage;  // the language in use, or the one chosen for the next start
    QStringList m_availableLanguages;  // the View menu's languages that are there
};
