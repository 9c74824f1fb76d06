#pragma once
// The skins of the "皮肤" menu: the built-in ones by index, the custom
// "*.msstyles" files found in the skins folder, and where each one's file
// and colour scheme are.
#include "resource.h"

#include <QString>
#include <array>

struct SkinFileEntry {
    QString strTitle;     // the menu caption: the file name less ".msstyles"
    QString strFileName;  // the file name, without folder
};

constexpr int kMaxCustomSkins = 32;
using CustomSkinTable = std::array<SkinFileEntry, kMaxCustomSkins>;

// Index 0 is skinning off, 1..7 the built-in skins, 8 + j custom entry j.
constexpr int kFirstCustomSkin = 8;
constexpr int kLastSkinIndex = kFirstCustomSkin + kMaxCustomSkins - 1;
// The commands reach every entry the menu can list, not only those up to
// ID_SKIN_LAST: a listed skin that did nothing when chosen would be a
// fault, and the ids beyond it belong to nothing else.
constexpr unsigned kLastSkinCommand = ID_SKIN_FIRST + kLastSkinIndex;

// "<common application data>/Marbrook/Skins/"; empty when there is no
// common application data folder.
QString SkinFolder();

// Fills table with the "*.msstyles" files of folder, in the order the file
// system lists them, at most kMaxCustomSkins; returns how many.
int FindCustomSkins(const QString &folder, CustomSkinTable &table);

// What LoadSkin is given for a skin index: an empty path for skinning off,
// and for an index that names no entry.
struct SkinSource {
    QString path;
    QString scheme;
};
SkinSource SkinSourceOf(int index, const QString &folder, const CustomSkinTable &table, int customCount);
