/*
 * Turns the text of a skin into a palette, a style sheet and a set of editor colours, and puts
 * them on the running application. LoadSkin has ReadSkin find the scheme's text, either a file in
 * a folder or a part of a single file, and ParseScheme check and convert it; only a complete
 * result reaches apply. Errors travel back as an empty optional plus an optional message. apply
 * keeps the application's own style sheet from before the first skin, so that skins can be swapped
 * or taken off again.
 */
#include "SkinManager.h"
#include "RegularFile.h"

#include "OutlinedControlsStyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QStringList>

namespace {

const QString kPalette = QStringLiteral("Palette");
const QString kDisabled = QStringLiteral("Disabled");
const QString kStyleSheet = QStringLiteral("StyleSheet");
const QString kEditor = QStringLiteral("Editor");

bool isEditorName(const QString &name)
{
    for (const char *known : kEditorColourNames)
        if (name == QLatin1String(known))
            return true;
    return false;
}

void fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
}

// Names are matched against the keys of Qt's own enum, so a skin spells a role as Qt does, such as
// "Window". NoRole needs its own test because its value lies below NColorRoles.
std::optional<QPalette::ColorRole> roleNamed(const QString &name)
{
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    bool ok = false;
    const int value = roles.keyToValue(name.toLatin1().constData(), &ok);
    if (!ok || value < 0 || value >= QPalette::NColorRoles || value == QPalette::NoRole)
        return std::nullopt;
    return QPalette::ColorRole(value);
}

// Halfway between the two colours, channel by channel with integer division: black on white gives
// 127, 127, 127. The result is opaque, whatever the alpha of the inputs.
QColor faded(const QColor &colour, const QColor &background)
{
    return QColor((colour.red() + background.red()) / 2, (colour.green() + background.green()) / 2,
                  (colour.blue() + background.blue()) / 2);
}

using Roles = std::vector<std::pair<QPalette::ColorRole, QColor>>;

std::optional<QColor> given(const Roles &roles, QPalette::ColorRole role)
{
    for (const auto &[r, colour] : roles)
        if (r == role)
            return colour;
    return std::nullopt;
}

// Requires a Window entry in normal, since the lookup is dereferenced unchecked; ParseScheme
// refuses a scheme without one before calling this.
QPalette makePalette(const Roles &normal, const Roles &disabled)
{
    const QColor window = *given(normal, QPalette::Window);
    // Qt derives a full palette from these two colours, which covers the roles the skin doesn't
    // name.
    QPalette palette(given(normal, QPalette::Button).value_or(window), window);
    for (const auto &[role, colour] : normal)
        palette.setColor(role, colour);  // every group
    // The loop above gave the disabled group the same colours as the others, so disabled text
    // would look enabled. Each text role is therefore faded towards the background it is drawn on.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> foregrounds[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
    };
    for (const auto &[fg, bg] : foregrounds)
        palette.setColor(QPalette::Disabled, fg,
                         faded(palette.color(QPalette::Active, fg), palette.color(QPalette::Active, bg)));
    // Comes last so that colours the skin gives for the disabled state replace the faded ones.
    for (const auto &[role, colour] : disabled)
        palette.setColor(QPalette::Disabled, role, colour);
    return palette;
}

// An unreadable file gives the same empty text as an empty one; both parsers then fail on it, for
// want of a scheme or of a Window colour.
QString readText(const QString &path)
{
    QFile file;
    if (!RegularFile::OpenForReading(file, path))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // A byte order mark left in place would keep the first line from being recognised as a
    // heading.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// A single-file skin's scheme: the name in double brackets on a line of
// its own, then the scheme's text up to the next such line.
std::optional<QString> schemeInContainer(const QString &text, const QString &scheme, QString *error)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString name;
    QStringList body;
    bool inScheme = false;
    bool found = false;
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        const QString trimmed = line.trimmed();
        // "[[Dark]]" is 8 characters long, so 4 are taken from position 2: "Dark". The test comes
        // before any other, so such a line ends a scheme even inside its style sheet.
        if (trimmed.startsWith(QLatin1String("[[")) && trimmed.endsWith(QLatin1String("]]"))) {
            if (found)
                break;
            name = trimmed.mid(2, trimmed.size() - 4).trimmed();
            inScheme = true;
            // An empty scheme name selects the first scheme in the file.
            found = scheme.isEmpty() || name == scheme;
            continue;
        }
        // Ahead of the first heading only blank lines and comments may stand; anything else marks
        // the file as no skin.
        if (!inScheme) {
            if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char(';')) && !trimmed.startsWith(QLatin1Char('#'))) {
                fail(error, QStringLiteral("not a skin file"));
                return std::nullopt;
            }
            continue;
        }
        if (found)
            body << line;
    }
    if (!inScheme) {
        fail(error, QStringLiteral("no colour scheme"));
        return std::nullopt;
    }
    if (!found) {
        fail(error, QStringLiteral("no colour scheme named %1").arg(scheme));
        return std::nullopt;
    }
    return body.join(QLatin1Char('\n'));
}

} // namespace

CSkinManager &CSkinManager::Instance()
{
    static CSkinManager manager;
    return manager;
}

std::optional<CSkinScheme> CSkinManager::ParseScheme(const QString &text, QString *error)
{
    Roles normal;
    Roles disabled;
    std::map<QString, QColor> editor;
    QString section;
    QStringList styleSheet;
    int number = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++number;
        line.remove(QLatin1Char('\r'));
        // Must precede the comment and section tests: a style sheet line such as "#panel {" would
        // otherwise be dropped as a comment. Nothing leaves this section again, so it has to be
        // the last one in a scheme.
        if (section == kStyleSheet) {
            styleSheet << line;
            continue;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            if (section != kPalette && section != kDisabled && section != kEditor && section != kStyleSheet) {
                fail(error, QStringLiteral("line %1: unknown section [%2]").arg(number).arg(section));
                return std::nullopt;
            }
            continue;
        }
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // An entry needs a section above it and at least one character before the "=". In "Window
        // = #202020" the "#" starts no comment, as only the beginning of a line is tested for
        // that.
        if (section.isEmpty() || eq <= 0) {
            fail(error, QStringLiteral("line %1: not a colour").arg(number));
            return std::nullopt;
        }
        const QString name = trimmed.left(eq).trimmed();
        const QColor colour = QColor::fromString(trimmed.mid(eq + 1).trimmed());
        if (section == kEditor) {
            if (!isEditorName(name) || !colour.isValid()) {
                fail(error, QStringLiteral("line %1: bad editor colour %2").arg(number).arg(name));
                return std::nullopt;
            }
            editor[name] = colour;
            continue;
        }
        const auto role = roleNamed(name);
        if (!role || !colour.isValid()) {
            fail(error, QStringLiteral("line %1: bad colour %2").arg(number).arg(name));
            return std::nullopt;
        }
        (section == kPalette ? normal : disabled).emplace_back(*role, colour);
    }
    if (!given(normal, QPalette::Window)) {
        fail(error, QStringLiteral("the palette gives no Window colour"));
        return std::nullopt;
    }
    // Editor colours are optional as a whole, but once one is given, Background and Text must be
    // there too.
    if (!editor.empty() && (!editor.count(QStringLiteral("Background")) || !editor.count(QStringLiteral("Text")))) {
        fail(error, QStringLiteral("the editor colours give no Background or no Text"));
        return std::nullopt;
    }
    return CSkinScheme{makePalette(normal, disabled), styleSheet.join(QLatin1Char('\n')).trimmed(), std::move(editor)};
}

std::optional<CSkinScheme> CSkinManager::ReadSkin(const QString &path, const QString &scheme, QString *error)
{
    const QFileInfo info(path);
    if (!scheme.isEmpty() && info.isDir()) {
        // Listed rather than opened: a file system that ignores case would
        // take a scheme of another name.
        const QDir folder(info.absoluteFilePath());
        if (folder.entryList(QDir::Files).contains(scheme))
            return ParseScheme(readText(folder.filePath(scheme)), error);
    }
    // A folder also ends up here when no scheme was named or it holds no file of that name.
    if (!info.isFile()) {
        fail(error, QStringLiteral("no skin at %1").arg(path));
        return std::nullopt;
    }
    const std::optional<QString> text = schemeInContainer(readText(path), scheme, error);
    if (!text)
        return std::nullopt;
    // Line numbers in messages count from the line after the scheme's heading, not from the top of
    // the file.
    return ParseScheme(*text, error);
}

bool CSkinManager::LoadSkin(const QString &path, const QString &scheme)
{
    if (path.isEmpty()) {
        apply(nullptr);
        return true;
    }
    // The whole skin is read before any of it is applied, so a damaged one
    // never leaves half a look behind.
    const std::optional<CSkinScheme> skin = ReadSkin(path, scheme);
    // A skin that can't be read also takes off the one in use, so false means the application is
    // back to its own look.
    apply(skin ? &*skin : nullptr);
    return skin.has_value();
}

void CSkinManager::apply(const CSkinScheme *scheme)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // Whatever the colours, the edges of boxes stay visible.
    COutlinedControlsStyle::Install();
    // Saved only while no skin is on; with one on, this would pick up that skin's rules as the
    // application's own.
    if (!m_bSkinned)
        m_strOwnStyleSheet = app->styleSheet();
    if (!scheme) {
        m_current.reset();
        if (!m_bSkinned)
            return;
        // A palette that sets nothing makes the application follow the
        // system's palette again, as it did before any skin.
        QApplication::setPalette(QPalette());
        app->setStyleSheet(m_strOwnStyleSheet);
        m_bSkinned = false;
        return;
    }
    m_current = *scheme;
    QApplication::setPalette(scheme->palette);
    // Starts from the saved sheet, not the current one, so rules of successive skins don't pile
    // up. The skin's rules follow the application's and so win where both are equally specific.
    QString sheet = m_strOwnStyleSheet;
    if (!scheme->styleSheet.isEmpty())
        sheet += (sheet.isEmpty() ? QString() : QStringLiteral("\n")) + scheme->styleSheet;
    app->setStyleSheet(sheet);
    m_bSkinned = true;
}
