#include "Skins.h"

#include "Folders.h"

#include <QDir>
#include <QDirIterator>

namespace {

// The built-in skins, index 1..7. The names are the files' own, case and
// all: the schemes are looked up exactly.
struct BuiltinSkin {
    const char *file;
    const char *scheme;
};
constexpr BuiltinSkin kBuiltinSkins[] = {
    {"Office2007.cjstyles", "NormalBlue.ini"},
    {"Office2007.cjstyles", "NormalAqua.ini"},
    {"Le5", "Normalblue.ini"},
    {"Vista.cjstyles", "Normalblue.ini"},
    {"Vista.cjstyles", "NormalBlack.INI"},
    {"Vista.cjstyles", "NormalSilver.INI"},
    {"Melvaro", "Normalmelvaro.INI"},
};
static_assert(std::size(kBuiltinSkins) + 1 == kFirstCustomSkin);

const QString kExtension = QStringLiteral(".msstyles");

} // namespace

QString SkinFolder()
{
    QString common;
    if (!GetCommonAppDataFolder(common))
        return {};
    return common + QStringLiteral("/Marbrook/Skins/");
}

int FindCustomSkins(const QString &folder, CustomSkinTable &table)
{
    int count = 0;
    if (folder.isEmpty())
        return 0;
    // The finder lists files as the file system returns them; the names
    // match regardless of case, as they do where the skins come from.
    QDirIterator it(folder, {QLatin1Char('*') + kExtension}, QDir::Files);
    while (count < kMaxCustomSkins && it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        table[count++] = {name.left(name.size() - kExtension.size()), name};
    }
    return count;
}

SkinSource SkinSourceOf(int index, const QString &folder, const CustomSkinTable &table, int customCount)
{
    if (index >= 1 && index < kFirstCustomSkin) {
        const BuiltinSkin &skin = kBuiltinSkins[index - 1];
        return {folder + QString::fromLatin1(skin.file), QString::fromLatin1(skin.scheme)};
    }
    // A stored index may name an entry that is empty now (a file was
    // removed) or none at all (a damaged value): both are skinning off.
    if (index >= kFirstCustomSkin && index - kFirstCustomSkin < customCount)
        return {folder + table[index - kFirstCustomSkin].strFileName, {}};
    return {};
}
