#include "ListCommands.h"

#include "DiffLine.h"
#include "Folders.h"
#include "KestruneBinding.h"
#include "Languages.h"
#include "ListCompare.h"
#include "ListFile.h"
#include "ResourceManager.h"
#include "resource.h"
#include "resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

namespace {

constexpr int kEqual = 0, kDiffer = 1, kError = 2;

int Fail(const QString &message)
{
    const QByteArray text = message.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    return kError;
}

// The language the user chose for the program, so its messages read alike.
void LoadChosenLanguage()
{
    QSettings settings(QStringLiteral("Marbrook"), QStringLiteral("Quorvel"));
    const QString code = settings.value(QStringLiteral("Settings/Language")).toString();
    if (code.isEmpty() || IsBuiltinLanguage(code))
        return;
    auto translation = std::make_unique<CResourceManager>();
    const QString file = InstalledLanguageFile(code, QStringLiteral("Quorvel"));
    if (!file.isEmpty() && translation->LoadFile(file))
        SetTranslation(std::move(translation));
}

bool Write(const void *bytes, size_t count)
{
    return std::fwrite(bytes, 1, count, stdout) == count;
}

int Finish(int code)
{
    // A closed pipe or a full disk is an error the caller must see.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Fail(LoadResString(IDS_LIST_NOT_WRITTEN));
    return code;
}

int PrintText(const QString &path)
{
    const CListFile read = ReadListFile(path);
    if (!read.list)
        return Fail(LoadResString(IDS_LIST_NOT_READ).arg(path, read.error));
    const CKsRef xml(g_ks.KsPropertyListCreateXMLData(nullptr, read.list.get()));
    if (!xml)
        return Fail(LoadResString(IDS_LIST_NOT_READ).arg(path, LoadResString(IDS_NO_XML_FORM)));
    Write(g_ks.KsDataGetBytePtr(xml.get()), size_t(g_ks.KsDataGetLength(xml.get())));
    return Finish(kEqual);
}

// An empty file is no list at all: git names /dev/null for the side of a
// file that was added or deleted, and then the whole list is the difference.
bool IsNoList(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(1).isEmpty() && file.atEnd();
}

int PrintDifferences(const QString &oldPath, const QString &newPath)
{
    CListFile oldList, newList;
    if (!IsNoList(oldPath) && !(oldList = ReadListFile(oldPath)).list)
        return Fail(LoadResString(IDS_LIST_NOT_READ).arg(oldPath, oldList.error));
    if (!IsNoList(newPath) && !(newList = ReadListFile(newPath)).list)
        return Fail(LoadResString(IDS_LIST_NOT_READ).arg(newPath, newList.error));
    const CWalkApi api = WalkApiOf(g_ks);
    if (!api.Complete() || !g_ks.KsPropertyListGetRoot)
        return Fail(LoadResString(IDS_DLL_ERROR));
    const KsNodeRef oldRoot = g_ks.KsPropertyListGetRoot(oldList.list.get());
    const KsNodeRef newRoot = g_ks.KsPropertyListGetRoot(newList.list.get());
    CListComparison comparison;
    if (oldRoot && newRoot)
        comparison = CompareLists(api, oldRoot, newRoot);
    else if (oldRoot || newRoot)
        comparison.differences.push_back({oldRoot ? CDiffKind::Removed : CDiffKind::Added, "/", oldRoot, newRoot});
    std::string line;
    for (const CDifference &difference : comparison.differences) {
        line = DifferenceLine(api, difference);
        line += '\n';
        if (!Write(line.data(), line.size()))
            break;
    }
    return Finish(comparison.differences.empty() ? kEqual : kDiffer);
}

// The command argv[1] names, as the program's other options are written:
// one or two dashes, in any case.
const char *CommandOf(const char *argument)
{
    const char *name = argument + (argument[0] == '-') + (argument[0] == '-' && argument[1] == '-');
    if (name == argument)
        return nullptr;
    for (const char *command : {"diff", "text"})
        if (strcasecmp(name, command) == 0)
            return command;
    return nullptr;
}

}  // namespace

std::optional<int> RunListCommand(int argc, char **argv)
{
    const char *command = argc >= 2 ? CommandOf(argv[1]) : nullptr;
    if (!command)
        return std::nullopt;
    // Enough of Qt for the program's folders, settings and resources; no
    // window system.
    QCoreApplication application(argc, argv);
    SetBuiltinResourcePath(BuiltinResourcePath());
    LoadChosenLanguage();
    const QStringList arguments = QCoreApplication::arguments();
    const bool diff = std::strcmp(command, "diff") == 0;
    if (arguments.size() != (diff ? 4 : 3))
        return Fail(LoadResString(IDS_LIST_COMMAND_USAGE));

    // The runtime is loaded as the window loads it; without its folder there
    // is nobody to tell but the terminal.
    QString folder;
    if (!GetCommonProgramFilesFolder(folder))
        return Fail(LoadResString(IDS_NO_SYSTEM_FOLDER));
    if (!BindKestrune())
        return Fail(LoadResString(IDS_DLL_NOT_INSTALLED));
    if (!g_ks.Complete())
        return Fail(LoadResString(IDS_DLL_ERROR));
    return diff ? PrintDifferences(arguments.at(2), arguments.at(3)) : PrintText(arguments.at(2));
}
