#include "KestruneBinding.h"

#include "Folders.h"
#include "FrameworkIds.h"
#include "ResourceManager.h"
#include "UserPrompt.h"
#include "resource.h"

#include <QDir>
#include <QFileInfo>

CKestruneApi g_ks;

bool CKestruneApi::Complete() const
{
#define KS_CHECK(name) if (!name) return false;
    KESTRUNE_FUNCTIONS(KS_CHECK)
#undef KS_CHECK
    return true;
}

template <class Fn>
static void resolve(HMODULE module, Fn &slot, const char *name)
{
    slot = reinterpret_cast<Fn>(GetProcAddress(module, name));
}

HMODULE BindKestrune()
{
    QString folder;
    if (!GetCommonProgramFilesFolder(folder)) {
        AfxMessageBox(LoadResString(IDS_NO_SYSTEM_FOLDER), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // A developer's build of the runtime wins over the installed one.
    const QString devFolder = folder + QStringLiteral("/Orvane/Devmarrow/bin");
    folder = QFileInfo(devFolder).exists() ? devFolder : folder + QStringLiteral("/Orvane/Runvale");

    const QString saved = QDir::currentPath();
    HMODULE module = nullptr;
    // The library is looked for in the folder it was installed to, so the
    // current directory has to be that folder while it loads.
    if (QDir::setCurrent(folder))
        module = LoadLibrary(QStringLiteral("Kestrune"));

    CKestruneApi api;
#define KS_RESOLVE(name) resolve(module, api.name, #name);
    KESTRUNE_FUNCTIONS(KS_RESOLVE)
    KESTRUNE_OPTIONAL_FUNCTIONS(KS_RESOLVE)
#undef KS_RESOLVE
    g_ks = api;

    QDir::setCurrent(saved);
    return module;
}
