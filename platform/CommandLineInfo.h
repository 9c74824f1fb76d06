#pragma once
// What the command line asks for: a new document, a file to open, or
// registering / unregistering the program with the desktop.
#include <QString>
#include <QStringList>

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, AppRegister, AppUnregister, FileNothing };

    // Reads the arguments after the program name.
    void Parse(const QStringList &arguments);

    ShellCommand m_nShellCommand = FileNew;
    QString m_strFileName;
    QString m_strError;  // an unknown switch
};
