#include "CommandLineInfo.h"

namespace {
// The switch's name without its "-", "--" or "/" and in lower case; empty
// when arg is no switch. "/" introduces only the original program's
// print switches: anything else beginning with it is a path here.
QString switchName(const QString &arg)
{
    if (arg.startsWith(QLatin1String("--")))
        return arg.mid(2).toLower();
    if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
        return arg.mid(1).toLower();
    if (arg.startsWith(QLatin1Char('/'))) {
        const QString name = arg.mid(1).toLower();
        if (name == QLatin1String("p") || name == QLatin1String("pt") || name == QLatin1String("print") ||
            name == QLatin1String("printto"))
            return name;
    }
    return {};
}
} // namespace

void CCommandLineInfo::Parse(const QStringList &arguments)
{
    bool onlyFiles = false;
    for (const QString &arg : arguments) {
        const QString option = onlyFiles ? QString() : switchName(arg);
        if (!onlyFiles && arg == QLatin1String("--")) {
            onlyFiles = true;
        } else if (!option.isEmpty()) {
            if (option == QLatin1String("register") || option == QLatin1String("regserver"))
                m_nShellCommand = AppRegister;
            else if (option == QLatin1String("unregister") || option == QLatin1String("unregserver"))
                m_nShellCommand = AppUnregister;
            else if (option == QLatin1String("p") || option == QLatin1String("print"))
                m_nShellCommand = FilePrint;
            else if (option == QLatin1String("pt") || option == QLatin1String("printto"))
                m_nShellCommand = FilePrintTo;
            else if (option == QLatin1String("help") || option == QLatin1String("h") || option == QLatin1String("?"))
                m_nShellCommand = AppHelp;
            else if (option == QLatin1String("version"))
                m_nShellCommand = AppVersion;
            else if (option == QLatin1String("new-instance"))
                m_bNewInstance = true;
            else if (m_strError.isEmpty())
                m_strError = arg;
        } else if (m_strFileName.isEmpty()) {
            // Plain arguments in order: the file, then for print-to the
            // printer, its driver and its port.
            m_strFileName = arg;
            if (m_nShellCommand == FileNew)
                m_nShellCommand = FileOpen;
        } else if (m_strPrinterName.isEmpty()) {
            m_strPrinterName = arg;
        } else if (m_strDriverName.isEmpty()) {
            m_strDriverName = arg;
        } else if (m_strPortName.isEmpty()) {
            m_strPortName = arg;
        }
    }
}
