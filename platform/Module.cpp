/*
 * Wraps dlopen, dlsym and dlclose, with a null handle standing for a library that did not load.
 */
#include "Module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

HMODULE LoadLibrary(const QString &name)
{
    const QString file = QStringLiteral("lib%1.so").arg(name);
    const QString folders[] = {QCoreApplication::applicationDirPath(), QDir::currentPath()};
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo::exists(path))
            continue;
        // A file that exists but fails to load does not end the search. RTLD_NOW makes unresolved
        // functions fail here, not at their first call.
        if (HMODULE module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
            return module;
    }
    return nullptr;
}

void *GetProcAddress(HMODULE module, const char *name)
{
    return module ? dlsym(module, name) : nullptr;
}

void FreeLibrary(HMODULE module)
{
    if (module)
        dlclose(module);
}
