/*
 * Works the skins menu as a user would and reads skin files directly, so tests can hold what the
 * program shows against what a file says. SkinMenu finds the popup; OpenSkinMenu and Choose open
 * it and let events run before they look at its actions. StoreSkin sets the index a later start
 * reads, and StoredSkin tells what a run left behind. The order of kBuiltins matters: a row's
 * position plus one is both its place in the menu and its stored index.
 */
#pragma once
// What the skin tests share: the built-in skins' table, the skins popup as
// the user opens it and chooses from it, and the stored skin.
#include "AppHarness.h"
#include "Folders.h"
#include "FrameHelpers.h"
#include "SkinManager.h"

#include <QMenu>
#include <QMenuBar>
#include <vector>

// Ends in a slash because callers append the file name directly.
inline QString BuiltinSkinFolder()
{
    return InstallPrefix() + QStringLiteral("/share/Marbrook/Skins/");
}

inline void StoreSkin(int index)
{
    CProfile profile = Settings();
    profile.WriteInt(QStringLiteral("Settings"), QStringLiteral("Skin"), index);
    // Written out at once, so a program started next reads the new index.
    profile.Sync();
}

inline int StoredSkin()
{
    // -1 means nothing is stored, but a stored -1 reads the same.
    return Settings().GetInt(QStringLiteral("Settings"), QStringLiteral("Skin"), -1);
}

// Goes by the captions through PlainCaption and gives null when either level is not found; callers
// check for that.
inline QMenu *SkinMenu(CMainFrame *frame)
{
    for (QAction *top : frame->menuBar()->actions())
        if (top->menu() && PlainCaption(top->text()) == QStringLiteral("查看"))
            for (QAction *item : top->menu()->actions())
                if (item->menu() && PlainCaption(item->text()) == QStringLiteral("皮肤"))
                    return item->menu();
    return nullptr;
}

// The skins popup's visible items as the user sees them once it opens.
struct Item {
    unsigned id;
    QString text;
    bool checked;
    bool enabled;
};
inline std::vector<Item> OpenSkinMenu(CMainFrame *frame)
{
    QMenu *menu = SkinMenu(frame);
    EXPECT_NE(menu, nullptr);
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded above
    // and an empty list returned.
    if (!menu)
        return {};
    menu->popup(QPoint(10, 10));
    CAppHarness::ProcessEvents();
    std::vector<Item> items;
    for (QAction *action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            items.push_back({action->property("commandId").toUInt(), action->text(), action->isChecked(),
                             action->isEnabled()});
    menu->hide();
    return items;
}

// Chooses the item with this id from the opened skins popup.
inline void Choose(CMainFrame *frame, unsigned id)
{
    QMenu *menu = SkinMenu(frame);
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(10, 10));
    CAppHarness::ProcessEvents();
    for (QAction *action : menu->actions())
        if (action->isVisible() && action->property("commandId").toUInt() == id) {
            // Triggered while the popup is still open, as a click would be.
            action->trigger();
            menu->hide();
            return;
        }
    menu->hide();
    ADD_FAILURE() << "no item " << id;
}

inline std::vector<unsigned> CheckedIds(const std::vector<Item> &items)
{
    std::vector<unsigned> ids;
    for (const Item &item : items)
        if (item.checked)
            ids.push_back(item.id);
    return ids;
}

inline QPalette PaletteOf(const QString &path, const QString &scheme)
{
    const auto skin = CSkinManager::ReadSkin(path, scheme);
    EXPECT_TRUE(skin.has_value()) << path.toStdString() << " " << scheme.toStdString();
    return skin ? skin->palette : QPalette();
}

// The file may be a folder of scheme files, such as Le5, or a single file holding several schemes.
struct BuiltinRow {
    unsigned id;
    const char *text;
    const char *file;
    const char *scheme;
};
inline const BuiltinRow kBuiltins[] = {
    {32786, "Office2007 蓝", "Office2007.cjstyles", "NormalBlue.ini"},
    {32787, "Office2007 水", "Office2007.cjstyles", "NormalAqua.ini"},
    {32788, "Le5", "Le5", "Normalblue.ini"},
    {32789, "Vista 蓝", "Vista.cjstyles", "Normalblue.ini"},
    {32790, "Vista 黑", "Vista.cjstyles", "NormalBlack.INI"},
    {32791, "Vista 银", "Vista.cjstyles", "NormalSilver.INI"},
    {32792, "Melvaro", "Melvaro", "Normalmelvaro.INI"},
};
inline QPalette BuiltinPalette(const BuiltinRow &row)
{
    return PaletteOf(BuiltinSkinFolder() + QString::fromUtf8(row.file), QString::fromLatin1(row.scheme));
}
inline CSkinScheme BuiltinScheme(const BuiltinRow &row)
{
    const auto skin = CSkinManager::ReadSkin(BuiltinSkinFolder() + QString::fromUtf8(row.file),
                                             QString::fromLatin1(row.scheme));
    EXPECT_TRUE(skin.has_value()) << row.text;
    // An unreadable skin fails the test but still yields an empty scheme, so callers need no check
    // of their own.
    return skin ? *skin : CSkinScheme();
}
