#pragma once
// What the command line asks for: a new document, a file to open, a file
// to print (to the default or a named printer), registering /
// unregistering the program with the desktop, or only the usage or the
// version.
#include <QString>
#include <QStringList>

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, AppRegister, AppUnregister, AppHelp, AppVersion, FileNothing };

    // Reads the arguments after the program name.
    void Parse(const QStringList &arguments);

    // Only a plain start or open may go to a program that already runs;
    // printing and registering are done by this process itself.
    bool MayHandOver() const { return !m_bNewInstance && (m_nShellCommand == FileNew || m_nShellCommand == FileOpen); }

    ShellCommand m_nShellCommand = FileNew;
    QString m_strFileName;
    // For print-to: the printer, and the driver and port the original
    // switch names too.
    QString m_strPrinterName;
    QString m_strDriverName;
    QString m_strPortName;
    // A window of its own even when the program already runs.
    bool m_bNewInstance = false;
    QString m_strError;  // an unknown switch
};
