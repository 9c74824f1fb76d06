#pragma once
// Run-time loading of shared libraries. A library is named without prefix
// and suffix ("Kestrune" is libKestrune.so) and, like a library loaded by
// name on the program's original platform, is looked for in the program's
// folder and then in the current directory, never on the system path.
#include <QString>

using HMODULE = void *;

HMODULE LoadLibrary(const QString &name);
void *GetProcAddress(HMODULE module, const char *name);
void FreeLibrary(HMODULE module);
