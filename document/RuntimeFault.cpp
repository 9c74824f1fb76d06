#include "RuntimeFault.h"

#include "KestruneBinding.h"
#include "ResourceManager.h"
#include "resource.h"

#include <QRegularExpression>

#include <array>
#include <cerrno>
#include <initializer_list>
#include <iterator>

namespace {

// The resource text with %1, %2, ... replaced by the values, in one pass:
// a value's own '%' stays as it is, and a text that leaves out a value
// (a language may) is no fault.
QString fill(const QString &words, std::initializer_list<QString> values)
{
    QString out;
    out.reserve(words.size());
    for (qsizetype k = 0; k < words.size(); ++k) {
        const QChar c = words[k];
        const int n = k + 1 < words.size() ? words[k + 1].digitValue() : -1;
        if (c == QLatin1Char('%') && n >= 1 && size_t(n) <= values.size()) {
            out += *(values.begin() + (n - 1));
            ++k;
        } else {
            out += c;
        }
    }
    return out;
}

unsigned formName(int32_t format)
{
    switch (format) {
    case KS_FORMAT_JSON:
    case KS_FORMAT_JSON_ENCODED: return IDS_FAULT_FORM_JSON;
    case KS_FORMAT_OPENSTEP: return IDS_FAULT_FORM_OPENSTEP;
    case KS_FORMAT_BINARY: return IDS_FAULT_FORM_BINARY;
    default: return IDS_FAULT_FORM_XML;
    }
}

// The system's error number in words; the number itself for one the
// resources do not name.
QString systemError(const QString &number)
{
    bool ok = false;
    const int code = number.toInt(&ok);
    switch (ok ? code : 0) {
    case EACCES:
    case EPERM: return LoadResString(IDS_FAULT_ERRNO_ACCESS);
    case ENOSPC: return LoadResString(IDS_FAULT_ERRNO_NO_SPACE);
    case EDQUOT: return LoadResString(IDS_FAULT_ERRNO_QUOTA);
    case EROFS: return LoadResString(IDS_FAULT_ERRNO_READ_ONLY);
    case EFBIG: return LoadResString(IDS_FAULT_ERRNO_TOO_LARGE);
    case ENOENT: return LoadResString(IDS_FAULT_ERRNO_NO_ENTRY);
    case EISDIR: return LoadResString(IDS_FAULT_ERRNO_IS_FOLDER);
    case EIO: return LoadResString(IDS_FAULT_ERRNO_IO);
    default: return fill(LoadResString(IDS_FAULT_ERRNO_OTHER), {number});
    }
}

// A piece of the text the fault names, quoted as the resources quote; the
// quotes go with it, so an empty value leaves no empty pair behind.
QString quoted(const QString &value)
{
    return value.isEmpty() ? QString() : fill(LoadResString(IDS_FAULT_QUOTED), {value});
}

// What a text form cannot hold, by the runtime's word for it.
QString unfitValue(const QString &token)
{
    static const char *const kTokens[] = {"integer", "real", "NaN", "infinity", "boolean",
                                          "date", "date-range", "data", "UID", "value"};
    for (unsigned k = 0; k < std::size(kTokens); ++k)
        if (token == QLatin1String(kTokens[k]))
            return LoadResString(IDS_FAULT_UNFIT_INTEGER + k);
    return LoadResString(IDS_FAULT_UNFIT_INTEGER + std::size(kTokens) - 1);
}

// The words of the fault itself, with its values; empty when the
// resources have none for its code.
QString what(const KsFault &fault, const QString &english)
{
    const QString words = LoadResString(IDS_FAULT_BASE + unsigned(fault.code));
    if (fault.code <= 0 || fault.code >= 200 || words.isEmpty())
        return {};
    const QString value = QString::fromUtf8(fault.value);
    const QString value2 = QString::fromUtf8(fault.value2);
    switch (fault.code) {
    case KS_FAULT_OTHER:
        return fill(words, {english});
    case KS_FAULT_INPUT_TOO_LARGE:
    case KS_FAULT_TOO_DEEP:
    case KS_FAULT_UNSUPPORTED_OBJECT:
        return fill(words, {value});
    case KS_FAULT_READ:
    case KS_FAULT_WRITE:
    case KS_FAULT_WRITE_UNDONE:
    case KS_FAULT_ATTRIBUTES_NOT_KEPT:
        return fill(words, {systemError(value)});
    case KS_FAULT_WRITE_KEPT:
        return fill(words, {systemError(value), value2});
    case KS_FAULT_NO_RECOVERY_COPY:
        return fill(words, {systemError(value), value2.isEmpty() ? LoadResString(IDS_FAULT_NO_CACHE_FOLDER) : value2});
    case KS_FAULT_CANNOT_HOLD: {
        const QString path = QString::fromUtf8(fault.path);
        const unsigned form = fault.format == KS_FORMAT_OPENSTEP ? IDS_FAULT_OPENSTEP_FORM : IDS_FAULT_JSON_FORM;
        return fill(words, {LoadResString(form), unfitValue(value), path.isEmpty() ? LoadResString(IDS_FAULT_ROOT) : path});
    }
    case KS_FAULT_XML_FORBIDS: {
        const QString path = QString::fromUtf8(fault.path);
        return fill(words, {path.isEmpty() ? LoadResString(IDS_FAULT_ROOT) : path, value});
    }
    case KS_FAULT_UNEXPECTED_CHARACTER:
        return fill(words, {value.isEmpty() ? LoadResString(IDS_FAULT_UNSHOWN_CHARACTER) : quoted(value)});
    default:
        return fill(words, {quoted(value), quoted(value2)});
    }
}

} // namespace

std::optional<QString> FaultText(KsStringRef error)
{
    KsFault fault{};
    if (!error || !g_ks.KsErrorGetFault || !g_ks.KsErrorGetFault(error, &fault))
        return std::nullopt;
    std::array<char, 2048> utf8{};
    const QString english = g_ks.KsStringGetCString(error, utf8.data(), int32_t(utf8.size()), kUtf8Encoding)
                                ? QString::fromUtf8(utf8.data())
                                : QString();
    const QString words = what(fault, english);
    if (words.isEmpty())
        return std::nullopt;
    // Faults outside a text are whole sentences; the others get their place.
    if (fault.code < 100)
        return words;
    const QString form = LoadResString(formName(fault.format));
    if (fault.format == KS_FORMAT_BINARY)
        return fault.object >= 0 ? fill(LoadResString(IDS_FAULT_IN_OBJECT), {form, QString::number(fault.object), words})
                                 : fill(LoadResString(IDS_FAULT_IN_BINARY), {form, words});
    return fill(LoadResString(IDS_FAULT_IN_TEXT), {form, FaultPlaceText(fault.line, fault.column), words});
}

QString FaultPlaceText(long line, long column)
{
    return fill(LoadResString(IDS_FAULT_PLACE), {QString::number(line), QString::number(column)});
}

QString FaultPlacePattern()
{
    const QString words = LoadResString(IDS_FAULT_PLACE);
    const qsizetype first = words.indexOf(QLatin1String("%1"));
    const qsizetype second = words.indexOf(QLatin1String("%2"));
    if (first < 0 || second < first)
        return {};
    return QRegularExpression::escape(words.left(first)) + QStringLiteral("(\\d+)") +
           QRegularExpression::escape(words.mid(first + 2, second - first - 2)) + QStringLiteral("(\\d+)") +
           QRegularExpression::escape(words.mid(second + 2));
}
