#pragma once
// The application object: start-up in its fixed order, the optional
// translation file, and the about command.
#include "WinApp.h"

class CQuorvelApp : public CWinApp {
public:
    CQuorvelApp();

    bool InitInstance() override;

    // Installs "<program folder>/<stem>.lng" as the translation when it
    // exists and reads; true when one was installed.
    bool LoadLanguageFile(const QString &stem);
};
