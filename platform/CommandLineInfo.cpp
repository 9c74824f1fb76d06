#include "CommandLineInfo.h"

void CCommandLineInfo::Parse(const QStringList &arguments)
{
    bool onlyFiles = false;
    for (const QString &arg : arguments) {
        if (!onlyFiles && arg == QLatin1String("--")) {
            onlyFiles = true;
        } else if (!onlyFiles && arg.startsWith(QLatin1Char('-'))) {
            const QString option = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1).toLower();
            if (option == QLatin1String("register") || option == QLatin1String("regserver"))
                m_nShellCommand = AppRegister;
            else if (option == QLatin1String("unregister") || option == QLatin1String("unregserver"))
                m_nShellCommand = AppUnregister;
            else if (m_strError.isEmpty())
                m_strError = arg;
        } else if (m_strFileName.isEmpty()) {
            m_strFileName = arg;
            if (m_nShellCommand == FileNew)
                m_nShellCommand = FileOpen;
        }
    }
}
