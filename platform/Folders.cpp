/*
 * Finds folders from the place of the executable; environment variables can replace two of them.
 */
#include "Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ModuleFileName()
{
    return QCoreApplication::applicationFilePath();
}

QString InstallPrefix()
{
    QDir dir(QCoreApplication::applicationDirPath());
    // With the program in /opt/app/bin this gives /opt/app.
    dir.cdUp();
    return dir.absolutePath();
}

// Writes folder only on success. A variable that is set wins even when empty or wrong: the lookup
// then fails without trying the prefix.
static bool lookup(const char *variable, const char *subfolder, QString &folder)
{
    QString path = qEnvironmentVariableIsSet(variable) ? qEnvironmentVariable(variable)
                                                        : InstallPrefix() + QLatin1Char('/') + QLatin1String(subfolder);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return true;
}

bool GetCommonProgramFilesFolder(QString &folder)
{
    return lookup("QUORVEL_COMMON_FILES", "lib", folder);
}

bool GetCommonAppDataFolder(QString &folder)
{
    return lookup("QUORVEL_COMMON_APPDATA", "share", folder);
}
