#include "ResourceManager.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

namespace {

QString g_builtinPath = QStringLiteral(":/res/Quorvel.xml");
std::unique_ptr<CResourceManager> g_translation;

// Numbers are written in decimal or as 0x... hexadecimal.
std::optional<unsigned> parseNumber(const QString &text)
{
    bool ok = false;
    QString t = text.trimmed();
    unsigned v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toUInt(&ok, 16)
                                                                           : t.toUInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

unsigned numberAttr(const QDomElement &e, const char *name, unsigned fallback)
{
    if (!e.hasAttribute(QLatin1String(name)))
        return fallback;
    return parseNumber(e.attribute(QLatin1String(name))).value_or(fallback);
}

// "x y width height", separated by blanks or commas.
QRect rectAttr(const QDomElement &e, const char *name)
{
    const QStringList parts = e.attribute(QLatin1String(name)).split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return {};
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

CMenuEntry readMenuEntry(const QDomElement &e)
{
    CMenuEntry entry;
    entry.caption = e.attribute(QStringLiteral("caption"));
    entry.id = numberAttr(e, "id", 0);
    if (e.tagName() == QLatin1String("separator") || e.attribute(QStringLiteral("separator")) == QLatin1String("1")) {
        entry.separator = true;
        return entry;
    }
    if (e.tagName() == QLatin1String("popup")) {
        entry.popup = true;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            entry.items.push_back(readMenuEntry(c));
    }
    return entry;
}

} // namespace



bool CResourceManager::LoadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return LoadData(file.readAll(), error);
}

bool CResourceManager::LoadData(const QByteArray &data, QString *error)
{
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(data, &message, &line, &column)) {
        if (error)
            *error = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
        return false;
    }
    QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("resource")) {
        if (error)
            *error = QStringLiteral("the root element is not <resource>");
        return false;
    }
    m_langId = numberAttr(root, "LANGID", 0x409);
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        const auto id = parseNumber(e.attribute(QStringLiteral("id")));
        if (!id)
            continue;
        if (tag == QLatin1String("string")) {
            m_strings[*id] = e.attribute(QStringLiteral("value"));
        } else if (tag == QLatin1String("menu")) {
            CMenuEntry menu;
            menu.id = *id;
            menu.popup = true;
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                menu.items.push_back(readMenuEntry(c));
            m_menus[*id] = std::move(menu);
        } else if (tag == QLatin1String("dialog")) {
            CDialogTemplate dlg;
            dlg.id = *id;
            dlg.caption = e.attribute(QStringLiteral("caption"));
            dlg.position = rectAttr(e, "position");
            dlg.style = numberAttr(e, "style", 0);
            dlg.styleEx = numberAttr(e, "styleex", 0);
            dlg.fontFace = e.attribute(QStringLiteral("fontface"), QStringLiteral("MS Sans Serif"));
            dlg.fontSize = int(numberAttr(e, "fontsize", 8));
            for (QDomElement c = e.firstChildElement(QStringLiteral("control")); !c.isNull();
                 c = c.nextSiblingElement(QStringLiteral("control"))) {
                CDialogControl ctl;
                ctl.id = numberAttr(c, "id", 0xFFFF);
                ctl.className = c.attribute(QStringLiteral("class"), QStringLiteral("STATIC"));
                ctl.caption = c.attribute(QStringLiteral("caption"));
                ctl.position = rectAttr(c, "position");
                ctl.style = numberAttr(c, "style", 0x50020000);
                ctl.styleEx = numberAttr(c, "styleex", 0);
                ctl.resource = c.attribute(QStringLiteral("resource"));
                dlg.controls.push_back(std::move(ctl));
            }
            m_dialogs[*id] = std::move(dlg);
        } else if (tag == QLatin1String("accelerator")) {
            std::vector<CAccelEntry> table;
            for (QDomElement c = e.firstChildElement(QStringLiteral("accel")); !c.isNull();
                 c = c.nextSiblingElement(QStringLiteral("accel")))
                table.push_back({c.attribute(QStringLiteral("key")), numberAttr(c, "command", 0)});
            m_accelerators[*id] = std::move(table);
        } else if (tag == QLatin1String("toolbar")) {
            CToolbarResource bar;
            bar.buttonWidth = int(numberAttr(e, "width", 16));
            bar.buttonHeight = int(numberAttr(e, "height", 15));
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                bar.buttons.push_back(c.tagName() == QLatin1String("separator") ? 0u : numberAttr(c, "id", 0));
            m_toolbars[*id] = std::move(bar);
        }
    }
    return true;
}

template <class Map>
static auto findIn(const Map &map, unsigned id) -> const typename Map::mapped_type *
{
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
    g_builtinPath = path;
}

const CResourceManager *Translation()
{
    return g_translation.get();
}

void SetTranslation(std::unique_ptr<CResourceManager> translation)
{
    g_translation = std::move(translation);
}

QString LoadResString(unsigned id)
{
    if (g_translation)
        if (const QString *s = g_translation->FindString(id))
            return *s;
    const QString *s = BuiltinResources().FindString(id);
    return s ? *s : QString();
}

const CMenuEntry *LoadResMenu(unsigned id)
{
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
    return BuiltinResources().FindAccelerators(id);
}

const CToolbarResource *LoadResToolbar(unsigned id)
{
    return BuiltinResources().FindToolbar(id);
}
