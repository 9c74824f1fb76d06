/*
 * Turns the ways a language can be named, a numeric id in a resource file or a code typed by the
 * user, into one spelling of locale name, and uses that to compare languages and find translation
 * files. Codes from callers pass through normalised first, so the comparisons and the file path
 * see either a clean name or an empty string, which counts as no match. The command-line part only
 * extracts the code and leaves judging it to the other functions.
 */
#include "Languages.h"

#include "Folders.h"
#include "ResourceManager.h"

#include <QFileInfo>
#include <QRegularExpression>


namespace {

// The resource format names its language by a Windows language id; Qt's
// catalogues and locales go by name.
struct LangIdName {
    unsigned langId;
    const char *name;
};
constexpr LangIdName kLangIds[] = {
    {0x0404, "zh_TW"}, {0x0405, "cs_CZ"}, {0x0406, "da_DK"}, {0x0407, "de_DE"}, {0x0408, "el_GR"},
    {0x0409, "en_US"}, {0x040A, "es_ES"}, {0x040B, "fi_FI"}, {0x040C, "fr_FR"}, {0x040D, "he_IL"},
    {0x040E, "hu_HU"}, {0x0410, "it_IT"}, {0x0411, "ja_JP"}, {0x0412, "ko_KR"}, {0x0413, "nl_NL"},
    {0x0414, "nb_NO"}, {0x0415, "pl_PL"}, {0x0416, "pt_BR"}, {0x0418, "ro_RO"}, {0x0419, "ru_RU"},
    {0x041B, "sk_SK"}, {0x041D, "sv_SE"}, {0x041F, "tr_TR"}, {0x0422, "uk_UA"}, {0x0804, "zh_CN"},
    {0x0809, "en_GB"}, {0x0816, "pt_PT"}, {0x0C0A, "es_ES"}, {0x0C04, "zh_HK"}, {0x1004, "zh_SG"},
};

// "zh-cn" and "zh_CN" alike become "zh_CN"; anything but a language and
// an optional territory (letters only, so no path can be smuggled in)
// gives an empty string.
QString normalised(const QString &code)
{
    static const QRegularExpression form(QStringLiteral("^([A-Za-z]{2,3})(?:[-_]([A-Za-z]{2}))?$"));
    const QRegularExpressionMatch m = form.match(code.trimmed());
    if (!m.hasMatch())
        return {};
    QString name = m.captured(1).toLower();
    // Without a territory the name stays the bare language, so "EN" gives "en" and "pt-br" gives
    // "pt_BR".
    if (m.hasCaptured(2))
        name += QLatin1Char('_') + m.captured(2).toUpper();
    return name;
}

QString languageOf(const QString &name)
{
    return name.section(QLatin1Char('_'), 0, 0);
}

} // namespace

QString LocaleNameOfLangId(unsigned langId)
{
    for (const LangIdName &entry : kLangIds)
        if (entry.langId == langId)
            return QLatin1String(entry.name);
    return {};
}

bool IsBuiltinLanguage(const QString &code)
{
    const QString name = normalised(code);
    const QString builtin = LocaleNameOfLangId(BuiltinResources().LangId());
    // An id missing from the table leaves builtin empty, and the check on name keeps an empty code
    // from matching it.
    return !name.isEmpty() && (name == builtin || name == languageOf(builtin));
}

bool SameLanguage(const QString &a, const QString &b)
{
    const QString x = normalised(a);
    const QString y = normalised(b);
    if (x.isEmpty() || y.isEmpty())
        return false;
    // The two bare languages are never compared with each other, or "zh_CN" and "zh_TW" would both
    // shrink to "zh" and match.
    return x == y || x == languageOf(y) || languageOf(x) == y;
}

QString InstalledLanguageFile(const QString &code, const QString &stem)
{
    const QString name = normalised(code);
    QString data;
    if (name.isEmpty() || !GetCommonAppDataFolder(data))
        return {};
    // The closer match comes first: "en_GB" is looked for before "en".
    for (const QString &folder : {name, languageOf(name)}) {
        const QString path = data + QStringLiteral("/Marbrook/Languages/") + folder + QLatin1Char('/') + stem +
                             QStringLiteral(".lng");
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

std::optional<QString> TakeLanguageSwitch(QStringList &arguments)
{
    const QString option = QStringLiteral("--language");
    std::optional<QString> code;
    // The index moves on only past an argument that is kept, since a removal brings the next one
    // to the same place.
    for (qsizetype i = 0; i < arguments.size();) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--"))
            break;
        if (arg == option) {
            code = i + 1 < arguments.size() ? arguments[i + 1] : QString();
            arguments.remove(i, i + 1 < arguments.size() ? 2 : 1);
        } else if (arg.startsWith(option + QLatin1Char('='))) {
            // The code is copied out before the removal, because arg refers into the list.
            code = arg.mid(option.size() + 1);
            arguments.remove(i);
        } else {
            ++i;
        }
    }
    return code;
}
