#pragma once
// Resources addressed by number: strings, menus, dialogs, accelerators and
// toolbars. The built-in ones are one XML file compiled into the program; a
// translation file in the same format replaces strings, menus and dialogs
// by number. Format:
//
//   <resource LANGID="0x804">
//     <string id="57344" value="Quorvel"/>
//     <menu id="128">
//       <popup caption="文件">
//         <menuitem id="57601" caption="打开...&#9;Ctrl+O"/>
//         <menuitem separator="1"/>
//         <popup caption="...">...</popup>
//       </popup>
//     </menu>
//     <dialog id="130" caption="..." position="0 0 235 70" fontface="..." fontsize="9">
//       <control id="1" class="BUTTON" caption="OK" position="178 7 50 14" style="0x50010001"/>
//     </dialog>
//     <accelerator id="128"><accel key="Ctrl+C" command="57634"/></accelerator>
//     <toolbar id="128" width="16" height="15"><button id="57601"/><separator/></toolbar>
//   </resource>
//
// Accelerators and toolbars are read from the built-in file only. Popups
// nested more than 16 deep are left out, with all they hold.
#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct CMenuEntry {
    unsigned id = 0;
    QString caption;
    bool separator = false;
    bool popup = false;
    std::vector<CMenuEntry> items;  // a popup's entries
};

struct CDialogControl {
    unsigned id = 0;
    QString className = QStringLiteral("STATIC");
    QString caption;
    QRect position;  // dialog units
    unsigned style = 0x50020000;
    unsigned styleEx = 0;
    QString resource;
};

struct CDialogTemplate {
    unsigned id = 0;
    QString caption;
    QRect position;  // dialog units
    unsigned style = 0;
    unsigned styleEx = 0;
    QString fontFace = QStringLiteral("MS Sans Serif");
    int fontSize = 8;
    std::vector<CDialogControl> controls;
};

struct CAccelEntry {
    QString key;  // in QKeySequence's portable text form
    unsigned command = 0;
};

struct CToolbarResource {
    int buttonWidth = 16;
    int buttonHeight = 15;
    std::vector<unsigned> buttons;  // 0 marks a separator
};

class CResourceManager {
public:
    // Reads a resource file; false (and an explanation) when it is not one,
    // and then nothing of it is taken.
    bool LoadFile(const QString &path, QString *error = nullptr);
    bool LoadData(const QByteArray &data, QString *error = nullptr);

    unsigned LangId() const { return m_langId; }
    const QString *FindString(unsigned id) const;
    const CMenuEntry *FindMenu(unsigned id) const;
    const CDialogTemplate *FindDialog(unsigned id) const;
    const std::vector<CAccelEntry> *FindAccelerators(unsigned id) const;
    const CToolbarResource *FindToolbar(unsigned id) const;

    // Everything the file holds, by number.
    const std::map<unsigned, QString> &Strings() const { return m_strings; }
    const std::map<unsigned, CMenuEntry> &Menus() const { return m_menus; }
    const std::map<unsigned, CDialogTemplate> &Dialogs() const { return m_dialogs; }

private:
    unsigned m_langId = 0x409;
    std::map<unsigned, QString> m_strings;
    std::map<unsigned, CMenuEntry> m_menus;
    std::map<unsigned, CDialogTemplate> m_dialogs;
    std::map<unsigned, std::vector<CAccelEntry>> m_accelerators;
    std::map<unsigned, CToolbarResource> m_toolbars;
};

// The program's built-in resources, read once from the compiled-in file.
const CResourceManager &BuiltinResources();
// Where the built-in file lives; the program sets it before the first use.
void SetBuiltinResourcePath(const QString &path);

// The installed translation, consulted first; null means none.
const CResourceManager *Translation();
void SetTranslation(std::unique_ptr<CResourceManager> translation);

// Lookups through the translation, then the built-in resources.
QString LoadResString(unsigned id);
const CMenuEntry *LoadResMenu(unsigned id);
const CDialogTemplate *LoadResDialog(unsigned id);
const std::vector<CAccelEntry> *LoadResAccelerators(unsigned id);
const CToolbarResource *LoadResToolbar(unsigned id);
