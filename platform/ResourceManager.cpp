/*
 * Turns an XML resource file into tables keyed by id and answers lookups from them. Each reader is
 * entered on a start tag and, unless the XML is broken, leaves on the matching end tag, so the
 * loop that called it goes on with the next sibling. Two sets are held for the whole program: a
 * built-in one, read at the first lookup that needs it, and an optional translation. Strings,
 * menus and dialogs are sought in the translation first, then in the built-in set; accelerators
 * and toolbars come from the built-in set alone.
 */
#include "ResourceManager.h"
#include "RegularFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

QString g_builtinPath = QStringLiteral(":/res/Quorvel.xml");
// Null while no translation is in use; owns the set that lookups may return pointers into.
std::unique_ptr<CResourceManager> g_translation;

// Popups nested deeper than this are left out with everything they hold.
// No real menu comes near it, and each level costs the menu bar more to
// build than the one before, so a file nested thousands deep would keep the
// window from ever appearing.
constexpr int kMaxMenuDepth = 16;

// Numbers are written in decimal or as 0x... hexadecimal.
std::optional<unsigned> parseNumber(QStringView text)
{
    bool ok = false;
    const QStringView t = text.trimmed();
    // "0x1F" is cut to "1F" and gives 31; "010" is ten, because the base is given. A bare "0x", an
    // empty text or a value too large for unsigned clears ok.
    const unsigned v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toUInt(&ok, 16)
                                                                               : t.toUInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

unsigned numberAttr(const QXmlStreamAttributes &a, QLatin1String name, unsigned fallback)
{
    if (!a.hasAttribute(name))
        return fallback;
    // An unreadable number gets the same fallback as a missing one.
    return parseNumber(a.value(name)).value_or(fallback);
}

QString textAttr(const QXmlStreamAttributes &a, QLatin1String name, const QString &fallback = {})
{
    // An attribute that is present but empty gives an empty text, not the fallback.
    return a.hasAttribute(name) ? a.value(name).toString() : fallback;
}

// "x y width height", separated by blanks or commas.
QRect rectAttr(const QXmlStreamAttributes &a, QLatin1String name)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList parts = a.value(name).toString().split(separators, Qt::SkipEmptyParts);
    // A run of separators counts as one, so "10, 20 30,40" makes four parts. A missing attribute
    // or any other number of parts gives a null rectangle.
    if (parts.size() != 4)
        return {};
    // These are decimal only: a part that does not parse, "0x10" included, becomes 0.
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

// The entries of the popup (or menu) whose start tag was just read, up to
// its end tag. Any element other than a popup or a separator is an item.
void readMenuItems(QXmlStreamReader &xml, CMenuEntry &popup, int depth)
{
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes a = xml.attributes();
        CMenuEntry entry;
        entry.caption = textAttr(a, QLatin1String("caption"));
        entry.id = numberAttr(a, QLatin1String("id"), 0);
        // Tested before popup, so a popup marked separator="1" becomes a separator and its
        // contents are skipped.
        if (xml.name() == QLatin1String("separator") || a.value(QLatin1String("separator")) == QLatin1String("1")) {
            entry.separator = true;
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("popup")) {
            // The menu itself is read at depth 0, so sixteen levels of popups below it are kept.
            // At depth 16 a further popup is skipped, and the continue keeps it from being added
            // as an empty entry.
            if (depth >= kMaxMenuDepth) {
                xml.skipCurrentElement();
                continue;
            }
            entry.popup = true;
            // The recursion consumes the popup's end tag, so skipping here as well would swallow
            // what follows it.
            readMenuItems(xml, entry, depth + 1);
        } else {
            xml.skipCurrentElement();
        }
        popup.items.push_back(std::move(entry));
    }
}

CDialogTemplate readDialog(QXmlStreamReader &xml, unsigned id)
{
    // Taken before the loop, since the reader's attributes change with each element it moves to.
    const QXmlStreamAttributes a = xml.attributes();
    CDialogTemplate dlg;
    dlg.id = id;
    dlg.caption = textAttr(a, QLatin1String("caption"));
    dlg.position = rectAttr(a, QLatin1String("position"));
    dlg.style = numberAttr(a, QLatin1String("style"), 0);
    dlg.styleEx = numberAttr(a, QLatin1String("styleex"), 0);
    // Passing the current value as the fallback keeps the template's own default when the
    // attribute is missing.
    dlg.fontFace = textAttr(a, QLatin1String("fontface"), dlg.fontFace);
    dlg.fontSize = int(numberAttr(a, QLatin1String("fontsize"), 8));
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("control")) {
            const QXmlStreamAttributes c = xml.attributes();
            CDialogControl ctl;
            ctl.id = numberAttr(c, QLatin1String("id"), 0xFFFF);
            ctl.className = textAttr(c, QLatin1String("class"), ctl.className);
            ctl.caption = textAttr(c, QLatin1String("caption"));
            ctl.position = rectAttr(c, QLatin1String("position"));
            ctl.style = numberAttr(c, QLatin1String("style"), ctl.style);
            ctl.styleEx = numberAttr(c, QLatin1String("styleex"), 0);
            ctl.resource = textAttr(c, QLatin1String("resource"));
            dlg.controls.push_back(std::move(ctl));
        }
        // Needed for controls too: reading attributes does not move the reader, and this takes it
        // to the end tag.
        xml.skipCurrentElement();
    }
    return dlg;
}

std::vector<CAccelEntry> readAccelerators(QXmlStreamReader &xml)
{
    std::vector<CAccelEntry> table;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("accel")) {
            const QXmlStreamAttributes a = xml.attributes();
            table.push_back({textAttr(a, QLatin1String("key")), numberAttr(a, QLatin1String("command"), 0)});
        }
        xml.skipCurrentElement();
    }
    return table;
}

CToolbarResource readToolbar(QXmlStreamReader &xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    CToolbarResource bar;
    bar.buttonWidth = int(numberAttr(a, QLatin1String("width"), 16));
    bar.buttonHeight = int(numberAttr(a, QLatin1String("height"), 15));
    while (xml.readNextStartElement()) {
        // Any tag but separator counts as a button. A button without a readable id also yields 0
        // and cannot be told from a separator afterwards.
        bar.buttons.push_back(xml.name() == QLatin1String("separator")
                                  ? 0u
                                  : numberAttr(xml.attributes(), QLatin1String("id"), 0));
        xml.skipCurrentElement();
    }
    return bar;
}

} // namespace

bool CResourceManager::LoadFile(const QString &path, QString *error)
{
    QFile file;
    if (!RegularFile::OpenForReading(file, path)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return LoadData(file.readAll(), error);
}

// One pass over the file with a streaming reader: the time is linear in the
// file's size whatever its shape, and nothing recurses deeper than the menu
// limit. The file is read to its end before anything is taken from it, so a
// file with an error anywhere is refused whole.
bool CResourceManager::LoadData(const QByteArray &data, QString *error)
{
    QXmlStreamReader xml(data);
    // Holds the reader by reference, so the message gives the position reached when the failure is
    // reported.
    auto fail = [error, &xml](const QString &why) {
        if (error)
            *error = QStringLiteral("%1 (line %2, column %3)").arg(why).arg(xml.lineNumber()).arg(xml.columnNumber());
        return false;
    };
    if (!xml.readNextStartElement())
        return fail(xml.hasError() ? xml.errorString() : QStringLiteral("no root element"));
    if (xml.name() != QLatin1String("resource"))
        return fail(QStringLiteral("the root element is not <resource>"));

    // Filled apart from this object, which keeps its earlier contents if the load fails and has
    // them replaced, not merged, if it succeeds.
    CResourceManager read;
    read.m_langId = numberAttr(xml.attributes(), QLatin1String("LANGID"), 0x409);
    while (xml.readNextStartElement()) {
        // A view into the reader's own data, so it is compared before the reader moves on.
        const QStringView tag = xml.name();
        // A missing id parses as an empty text and fails, so the element is skipped; id="0" is
        // valid, as the optional is tested and not the number.
        const auto id = parseNumber(xml.attributes().value(QLatin1String("id")));
        if (!id) {
            xml.skipCurrentElement();
        } else if (tag == QLatin1String("string")) {
            // A repeated id overwrites the earlier entry, here and in the other tables.
            read.m_strings[*id] = xml.attributes().value(QLatin1String("value")).toString();
            xml.skipCurrentElement();
        } else if (tag == QLatin1String("menu")) {
            CMenuEntry menu;
            menu.id = *id;
            menu.popup = true;
            readMenuItems(xml, menu, 0);
            read.m_menus[*id] = std::move(menu);
        } else if (tag == QLatin1String("dialog")) {
            read.m_dialogs[*id] = readDialog(xml, *id);
        } else if (tag == QLatin1String("accelerator")) {
            read.m_accelerators[*id] = readAccelerators(xml);
        } else if (tag == QLatin1String("toolbar")) {
            read.m_toolbars[*id] = readToolbar(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    // The loop above also ends on an error, and the readers then return what they had so far.
    // Reading on to the end catches faults after the root element as well, before the result is
    // accepted.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError())
        return fail(xml.errorString());
    *this = std::move(read);
    return true;
}

template <class Map>
static auto findIn(const Map &map, unsigned id) -> const typename Map::mapped_type *
{
    // The pointer returned leads into the map, so it lasts only as long as that entry does.
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

const QString *CResourceManager::FindString(unsigned id) const { return findIn(m_strings, id); }
const CMenuEntry *CResourceManager::FindMenu(unsigned id) const { return findIn(m_menus, id); }
const CDialogTemplate *CResourceManager::FindDialog(unsigned id) const { return findIn(m_dialogs, id); }
const std::vector<CAccelEntry> *CResourceManager::FindAccelerators(unsigned id) const { return findIn(m_accelerators, id); }
const CToolbarResource *CResourceManager::FindToolbar(unsigned id) const { return findIn(m_toolbars, id); }

const CResourceManager &BuiltinResources()
{
    // Runs once, at the first call, and the result stays until the program ends. Failure is fatal,
    // because there is no further set to fall back on.
    static const CResourceManager builtin = [] {
        CResourceManager r;
        QString error;
        if (!r.LoadFile(g_builtinPath, &error))
            qFatal("built-in resources unreadable: %s", qPrintable(error));
        return r;
    }();
    return builtin;
}

void SetBuiltinResourcePath(const QString &path)
{
    // Has an effect only before the first call of BuiltinResources, which reads the path once.
    g_builtinPath = path;
}

const CResourceManager *Translation()
{
    return g_translation.get();
}

void SetTranslation(std::unique_ptr<CResourceManager> translation)
{
    // Destroys the previous translation, so menu and dialog pointers obtained from it must no
    // longer be used. Null goes back to the built-in set alone.
    g_translation = std::move(translation);
}

QString LoadResString(unsigned id)
{
    // The test is for presence, so an empty translated string still wins over the built-in one. An
    // id in neither set gives a null string.
    if (g_translation)
        if (const QString *s = g_translation->FindString(id))
            return *s;
    const QString *s = BuiltinResources().FindString(id);
    return s ? *s : QString();
}

const CMenuEntry *LoadResMenu(unsigned id)
{
    // A translated menu replaces the built-in one whole; entries it lacks are not filled in.
    if (g_translation)
        if (const CMenuEntry *m = g_translation->FindMenu(id))
            return m;
    return BuiltinResources().FindMenu(id);
}

const CDialogTemplate *LoadResDialog(unsigned id)
{
    if (g_translation)
        if (const CDialogTemplate *d = g_translation->FindDialog(id))
            return d;
    return BuiltinResources().FindDialog(id);
}

const std::vector<CAccelEntry> *LoadResAccelerators(unsigned id)
{
    // Tables a translation file may hold are loaded but not consulted here, so the keys stay the
    // same in every language.
    return BuiltinResources().FindAccelerators(id);
}

const CToolbarResource *LoadResToolbar(unsigned id)
{
    return BuiltinResources().FindToolbar(id);
}
