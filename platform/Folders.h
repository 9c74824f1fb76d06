#pragma once
// Well-known folders. The common program-files folder and the all-users
// data folder come from the install prefix (the folder above the
// executable's bin/): <prefix>/lib and <prefix>/share. Packagers and tests
// override them with QUORVEL_COMMON_FILES and QUORVEL_COMMON_APPDATA.
#include <QString>

// Each gives false when the folder does not exist.
bool GetCommonProgramFilesFolder(QString &folder);
bool GetCommonAppDataFolder(QString &folder);

// The folder the program was installed into (above bin/).
QString InstallPrefix();
// The program's own file.
QString ModuleFileName();
