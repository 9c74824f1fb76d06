#include "ShellRegistration.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString mimeFileStem(const CShellFileType &type)
{
    // For "editor.desktop" and "text/x-demo" this gives "editor-text-x-demo". The slash has to go,
    // as it would otherwise name a subfolder. Writing, deleting and the system-wide check all rely
    // on this one name.
    return QFileInfo(type.desktopId).completeBaseName() + QStringLiteral("-") +
           QString(type.mimeType).replace(QLatin1Char('/'), QLatin1Char('-'));
}

QString xmlEscape(QString s)
{
    // The ampersand comes first; later it would escape the ampersands of the entities just put in,
    // turning "<" into "&amp;lt;".
    return s.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

// Desktop entries quote arguments of Exec with double quotes.
QString execQuote(const QString &path)
{
    QString s = path;
    // Backslashes are doubled first, so that those added for the other characters stay single. A
    // path /opt/a$b comes out as "/opt/a\$b", quotes included.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('`'), QLatin1String("\\`"))
        .replace(QLatin1Char('$'), QLatin1String("\\$"));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Writes the file only when its content differs; false on a write error.
bool writeIfChanged(const QString &path, const QByteArray &content, bool *changed)
{
    QFile existing;
    if (RegularFile::OpenForReading(existing, path) && existing.readAll() == content)
        return true;
    // A FIFO or device where the file should be is the user's doing, and
    // is left to them.
    if (!RegularFile::MayReplace(path))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return false;
    *changed = true;
    return true;
}

constexpr int kCacheUpdateMs = 10000;

// The rebuilds still running, in the order they were started.
std::vector<std::unique_ptr<QProcess>> &cacheUpdates()
{
    static std::vector<std::unique_ptr<QProcess>> running;
    return running;
}

// Waits for the rebuilds by this program still running, and forgets every
// rebuild that is over.
void waitForEarlier(const QString &program)
{
    std::vector<std::unique_ptr<QProcess>> &running = cacheUpdates();
    for (const std::unique_ptr<QProcess> &process : running)
        if (process->program() == program && process->state() != QProcess::NotRunning)
            process->waitForFinished(kCacheUpdateMs);
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](const std::unique_ptr<QProcess> &process) {
                                     return process->state() == QProcess::NotRunning;
                                 }),
                  running.end());
}

// Runs a cache's program on its own; wait makes it the caller's business.
void runQuietly(const QString &program, const QStringList &args, bool wait = true)
{
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return;
    // One rebuild of a cache at a time, and none after an older one of the
    // same cache; the two caches are rebuilt side by side, so that nothing
    // at the start waits for either.
    waitForEarlier(found);
    auto process = std::make_unique<QProcess>();
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(found, args);
    if (wait)
        process->waitForFinished(kCacheUpdateMs);
    else
        cacheUpdates().push_back(std::move(process));
}

// mimeapps.list: "[Default Applications]" then "type=entry.desktop;".
// Edited line by line; QSettings would take the '/' in a type for a group.
bool bindDefault(const QString &mimeType, const QString &desktopId, bool remove)
{
    const QString path = ShellMimeAppsPath();
    QStringList lines;
    QFile in;
    if (RegularFile::OpenForReading(in, path))
        lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    in.close();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    const QString section = QStringLiteral("[Default Applications]");
    const QString prefix = mimeType + QLatin1Char('=');
    int sectionAt = -1, entryAt = -1;
    QString current;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            current = line;
            if (line == section)
                sectionAt = i;
        } else if (current == section && line.startsWith(prefix)) {
            entryAt = i;
        }
    }
    const QString ours = prefix + desktopId + QLatin1Char(';');
    if (remove) {
        if (entryAt < 0)
            return true;
        const QStringList bound = lines[entryAt].trimmed().mid(prefix.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (bound.value(0) != desktopId)
            return true;
        lines.removeAt(entryAt);
        // A section, or a whole file, that only held our line goes with it.
        bool sectionEmpty = sectionAt >= 0;
        for (int i = sectionAt + 1; sectionEmpty && i < lines.size() && !lines[i].trimmed().startsWith(QLatin1Char('[')); ++i)
            sectionEmpty = lines[i].trimmed().isEmpty();
        if (sectionEmpty)
            lines.removeAt(sectionAt);
        if (std::all_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.trimmed().isEmpty(); }))
            return !QFileInfo::exists(path) || QFile::remove(path);
    } else if (entryAt >= 0) {
        // Another program is the default: leave it so.
        const QStringList bound = lines[entryAt].trimmed().mid(prefix.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (!bound.isEmpty() && bound.first() != desktopId)
            return true;
        if (lines[entryAt].trimmed() == ours)
            return true;
        lines[entryAt] = ours;
    } else if (sectionAt >= 0) {
        lines.insert(sectionAt + 1, ours);
    } else {
        lines << section << ours;
    }
    bool changed = false;
    return writeIfChanged(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &changed);
}

// The MIME types other than ownType whose globs, in the shared database of
// any data folder, claim glob ("*.plist").
QStringList otherTypesClaiming(const QString &glob, const QString &ownType)
{
    QStringList types;
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        QFile globs;
        if (!RegularFile::OpenForReading(globs, dir + QStringLiteral("/mime/globs2")))
            continue;
        // Lines of "weight:type:glob[:flags]"; a glob without the
        // case-sensitive flag matches in any case.
        while (!globs.atEnd()) {
            const QString line = QString::fromUtf8(globs.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList fields = line.split(QLatin1Char(':'));
            if (fields.size() < 3 || fields[1] == ownType || types.contains(fields[1]))
                continue;
            const bool caseSensitive = fields.size() > 3 && fields[3].split(QLatin1Char(',')).contains(QLatin1String("cs"));
            if (fields[2].compare(glob, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
                types << fields[1];
        }
    }
    return types;
}

// What update-mime-database and update-desktop-database generate in a data
// folder: once no source is left there, these are left over from us alone.
const char *const kMimeDatabaseFiles[] = {"XMLnamespaces", "aliases", "generic-icons", "globs", "globs2", "icons",
                                          "magic", "mime.cache", "subclasses", "treemagic", "types", "version"};

// Rebuilds the user's MIME database, or removes it when our package was
// its only source.
void refreshMimeDatabase()
{
    const QString mime = dataHome() + QStringLiteral("/mime");
    QDir packages(mime + QStringLiteral("/packages"));
    // Any package still present belongs to someone else, so the database is rebuilt without ours.
    // A missing folder counts as empty.
    if (!packages.isEmpty(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        runQuietly(QStringLiteral("update-mime-database"), {mime});
        return;
    }
    QDir database(mime);
    for (const char *name : kMimeDatabaseFiles)
        database.remove(QLatin1String(name));
    // One folder per media type, each holding a generated file per type.
    for (const QString &media : database.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir folder(database.filePath(media));
        for (const QString &file : folder.entryList({QStringLiteral("*.xml")}, QDir::Files))
            folder.remove(file);
        // rmdir removes only an empty folder, so one holding files other than the generated ones
        // stays. The emptied packages folder is among those visited here, which lets the mime
        // folder itself go below.
        database.rmdir(media);
    }
    database.rmdir(mime);
}

void refreshDesktopDatabase()
{
    const QString applications = dataHome() + QStringLiteral("/applications");
    QDir folder(applications);
    // Other entries still need the cache, so it is rebuilt; only without them are the cache and
    // the then empty folder removed.
    if (!folder.entryList({QStringLiteral("*.desktop")}, QDir::Files).isEmpty()) {
        runQuietly(QStringLiteral("update-desktop-database"), {applications});
        return;
    }
    folder.remove(QStringLiteral("mimeinfo.cache"));
    folder.rmdir(applications);
}

} // namespace

void WaitForShellCacheUpdates()
{
    for (const std::unique_ptr<QProcess> &process : cacheUpdates())
        if (process->state() != QProcess::NotRunning)
            process->waitForFinished(kCacheUpdateMs);
    cacheUpdates().clear();
}

QString ShellMimePackagePath(const CShellFileType &type)
{
    return dataHome() + QStringLiteral("/mime/packages/") + mimeFileStem(type) + QStringLiteral(".xml");
}

QString ShellDesktopEntryPath(const CShellFileType &type)
{
    return dataHome() + QStringLiteral("/applications/") + type.desktopId;
}

QString ShellMimeAppsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

bool ShellFileTypeInstalledSystemWide(const CShellFileType &type)
{
    // Both sides are cleaned before comparing, so a trailing slash can't make the user's own
    // folder pass for a system one.
    const QString home = QDir::cleanPath(dataHome());
    const QString mime = QStringLiteral("/mime/packages/") + mimeFileStem(type) + QStringLiteral(".xml");
    const QString desktop = QStringLiteral("/applications/") + type.desktopId;
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        if (QDir::cleanPath(dir) == home)
            continue;
        // Both files must be in the same data folder; a desktop entry alone would leave the type
        // undefined.
        if (QFileInfo::exists(dir + mime) && QFileInfo::exists(dir + desktop))
            return true;
    }
    return false;
}

bool RegisterShellFileType(const CShellFileType &type, bool waitForCaches)
{
    // A package put both where every user's desktop reads them; a copy in
    // the user's folders would only shadow the packaged entry and outlive it.
    if (ShellFileTypeInstalledSystemWide(type))
        return true;
    // The extension becomes ours only where no other installed type claims
    // it; the program is then offered for that type instead of taking it.
    const QString glob = QLatin1Char('*') + type.extension;
    const QStringList claimedBy = otherTypesClaiming(glob, type.mimeType);
    const QString globElement =
        claimedBy.isEmpty() ? QStringLiteral("    <glob pattern=\"%1\"/>\n").arg(xmlEscape(glob)) : QString();
    const QByteArray mime =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"%1\">\n"
                       "    <comment>%2</comment>\n"
                       "%3"
                       "  </mime-type>\n"
                       "</mime-info>\n")
            .arg(xmlEscape(type.mimeType), xmlEscape(type.description), globElement)
            .toUtf8();
    const QString mimeTypes = (QStringList{type.mimeType} + claimedBy).join(QLatin1Char(';'));
    const QByteArray desktop = QStringLiteral("[Desktop Entry]\n"
                                              "Type=Application\n"
                                              "Name=%1\n"
                                              "Comment=%2\n"
                                              "Exec=%3 %f\n"
                                              "MimeType=%4;\n"
                                              "Terminal=false\n"
                                              "Categories=Utility;TextEditor;\n")
                                   .arg(type.appName, type.description, execQuote(type.executable), mimeTypes)
                                   .toUtf8();
    bool mimeChanged = false, desktopChanged = false;
    bool ok = writeIfChanged(ShellMimePackagePath(type), mime, &mimeChanged);
    ok = writeIfChanged(ShellDesktopEntryPath(type), desktop, &desktopChanged) && ok;
    ok = bindDefault(type.mimeType, type.desktopId, false) && ok;
    // The desktop's caches are rebuilt only after a change.
    if (mimeChanged)
        runQuietly(QStringLiteral("update-mime-database"), {dataHome() + QStringLiteral("/mime")}, waitForCaches);
    if (desktopChanged)
        runQuietly(QStringLiteral("update-desktop-database"), {dataHome() + QStringLiteral("/applications")},
                   waitForCaches);
    return ok;
}

bool UnregisterShellFileType(const CShellFileType &type)
{
    // A rebuild still running would put back what is removed here.
    WaitForShellCacheUpdates();
    bool ok = true;
    for (const QString &path : {ShellMimePackagePath(type), ShellDesktopEntryPath(type)})
        if (QFileInfo::exists(path) && !QFile::remove(path))
            ok = false;
    ok = bindDefault(type.mimeType, type.desktopId, true) && ok;
    refreshMimeDatabase();
    refreshDesktopDatabase();
    return ok;
}
