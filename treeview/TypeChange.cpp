/*
 * Turns one value of a list into the XML element text of another type, or gives nothing where the
 * value would be lost or guessed at. ConvertedElement is the way in: it rejects a type outside its
 * range, answers an empty value with the target's default element, and otherwise picks a converter
 * by target type, which then switches on the node's own type. Nodes are only read, through the
 * runtime's function table, and no state is kept between calls.
 */
#include "TypeChange.h"

#include "ElementText.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace {

QString StringOf(KsNodeRef node)
{
    // The length goes to fromUtf8 with the pointer, so the bytes need no terminator and a NUL
    // among them does not cut the string short.
    int32_t n = 0;
    const uint8_t *p = g_ks.KsNodeGetBytes(node, &n);
    return QString::fromUtf8(reinterpret_cast<const char *>(p), n);
}

// Only strings, data and containers can be empty. A number 0 or a false is a value like any other
// and goes through the converters, so 0 becomes the string "0" and not an empty one.
bool IsEmpty(KsNodeRef node)
{
    const int32_t type = g_ks.KsNodeGetType(node);
    if (type == KS_TYPE_STRING || type == KS_TYPE_DATA) {
        int32_t n = 0;
        g_ks.KsNodeGetBytes(node, &n);
        return n == 0;
    }
    return (type == KS_TYPE_ARRAY || type == KS_TYPE_DICTIONARY) && g_ks.KsNodeGetCount(node) == 0;
}

// What a new value of type holds: nothing, zero, false, or the present second.
std::string EmptyElement(int32_t type)
{
    // Every type gets some element, with the empty string for a type that has no case. The date
    // falls back to a fixed one because DateElement can return nothing.
    switch (type) {
    case KS_TYPE_INTEGER: return "<integer>0</integer>";
    case KS_TYPE_REAL: return "<real>0</real>";
    case KS_TYPE_BOOLEAN: return "<false/>";
    case KS_TYPE_DATE: return DateElement(QDateTime::currentDateTimeUtc()).value_or("<date>2001-01-01T00:00:00Z</date>");
    case KS_TYPE_DATA: return "<data></data>";
    case KS_TYPE_ARRAY: return "<array/>";
    case KS_TYPE_DICTIONARY: return "<dict/>";
    default: return "<string></string>";
    }
}

std::optional<bool> TruthOf(const QString &text)
{
    // Case and surrounding spaces do not matter, so " Yes " is true. Digits are not understood
    // here: the string "1" gives nothing, although the integer 1 does become a boolean.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QStringLiteral("是"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("no") || t == QStringLiteral("否"))
        return false;
    return std::nullopt;
}

std::optional<std::string> ToString(KsNodeRef node)
{
    int64_t i = 0;
    KsBoolean isUnsigned = 0;
    double d = 0;
    switch (g_ks.KsNodeGetType(node)) {
    case KS_TYPE_INTEGER:
    case KS_TYPE_UID:
        // The 64 bits always arrive in a signed variable, and the flag says how to read them.
        // 2^64-1 arrives as -1, and only the cast to uint64_t prints it as 18446744073709551615.
        g_ks.KsNodeGetInteger(node, &i, &isUnsigned);
        return "<string>" + (isUnsigned ? std::to_string(uint64_t(i)) : std::to_string(i)) + "</string>";
    case KS_TYPE_REAL:
        g_ks.KsNodeGetDouble(node, &d);
        return "<string>" + ShortestReal(d) + "</string>";
    case KS_TYPE_BOOLEAN:
        return std::string(g_ks.KsNodeGetBoolean(node) ? "<string>true</string>" : "<string>false</string>");
    case KS_TYPE_DATE: {
        // The node counts seconds from the start of 2001 in UTC, which is 978307200 in Unix time.
        // Rounding down matters before that moment: -0.5 becomes -1 and so 2000-12-31T23:59:59,
        // where plain truncation would give the first second of 2001.
        g_ks.KsNodeGetDouble(node, &d);
        // The date's own text, as the runtime writes it.
        const auto date = DateElement(QDateTime::fromSecsSinceEpoch(978307200 + qint64(std::floor(d)), QTimeZone::utc()));
        if (!date)
            return std::nullopt;
        // Drops the 6 characters of the opening tag and the 7 of the closing one, 13 together. An
        // element of 33 characters leaves the 20 of 2001-01-01T00:00:00Z.
        return "<string>" + date->substr(6, date->size() - 13) + "</string>";
    }
    case KS_TYPE_DATA: {
        int32_t n = 0;
        const uint8_t *p = g_ks.KsNodeGetBytes(node, &n);
        const QByteArray bytes(reinterpret_cast<const char *>(p), n);
        // Only text stays text: bytes that are no UTF-8 have no string.
        const QString text = QString::fromUtf8(bytes);
        // Decoding replaces a malformed byte instead of failing, so the text is encoded again and
        // compared. A lone FF byte comes back as three other bytes and is refused.
        if (text.toUtf8() != bytes)
            return std::nullopt;
        return StringElement(text);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> ToInteger(KsNodeRef node)
{
    double d = 0;
    int64_t i = 0;
    KsBoolean isUnsigned = 0;
    switch (g_ks.KsNodeGetType(node)) {
    case KS_TYPE_STRING:
        return IntegerElement(StringOf(node));
    case KS_TYPE_UID:
        g_ks.KsNodeGetInteger(node, &i, &isUnsigned);
        return "<integer>" + std::to_string(uint64_t(i)) + "</integer>";
    case KS_TYPE_REAL:
        g_ks.KsNodeGetDouble(node, &d);
        // Only a whole number in the range of a list's integers.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 18446744073709551616.0)
            return std::nullopt;
        // Neither integer type covers the whole range allowed above, so the sign picks the cast:
        // 1e19 would overflow int64_t but fits uint64_t. The upper bound excludes 2^64 itself,
        // which no uint64_t can hold. 3.0 gives 3, while 2.5 has been refused already.
        return d < 0 ? "<integer>" + std::to_string(int64_t(d)) + "</integer>"
                     : "<integer>" + std::to_string(uint64_t(d)) + "</integer>";
    case KS_TYPE_BOOLEAN:
        return std::string(g_ks.KsNodeGetBoolean(node) ? "<integer>1</integer>" : "<integer>0</integer>");
    default:
        return std::nullopt;
    }
}

std::optional<std::string> ToReal(KsNodeRef node)
{
    int64_t i = 0;
    KsBoolean isUnsigned = 0;
    switch (g_ks.KsNodeGetType(node)) {
    case KS_TYPE_STRING:
        return RealElement(StringOf(node));
    case KS_TYPE_INTEGER:
        g_ks.KsNodeGetInteger(node, &i, &isUnsigned);
        return "<real>" + ShortestReal(isUnsigned ? double(uint64_t(i)) : double(i)) + "</real>";
    case KS_TYPE_BOOLEAN:
        return std::string(g_ks.KsNodeGetBoolean(node) ? "<real>1</real>" : "<real>0</real>");
    default:
        return std::nullopt;
    }
}

std::optional<std::string> ToBoolean(KsNodeRef node)
{
    int64_t i = 0;
    KsBoolean isUnsigned = 0;
    double d = 0;
    switch (g_ks.KsNodeGetType(node)) {
    case KS_TYPE_STRING:
        if (const auto truth = TruthOf(StringOf(node)))
            return BooleanElement(*truth);
        return std::nullopt;
    case KS_TYPE_INTEGER:
        g_ks.KsNodeGetInteger(node, &i, &isUnsigned);
        // Only 0 and 1 have a boolean that turns back into the same number; 2 is refused rather
        // than taken as true.
        if (i == 0 || i == 1)
            return BooleanElement(i == 1);
        return std::nullopt;
    case KS_TYPE_REAL:
        g_ks.KsNodeGetDouble(node, &d);
        if (d == 0 || d == 1)
            return BooleanElement(d == 1);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> ConvertedElement(KsNodeRef node, int32_t type)
{
    // This must come first: EmptyElement answers an unknown type with a string, so an empty value
    // would otherwise be converted to a type that does not exist here.
    if (type < KS_TYPE_STRING || type > KS_TYPE_DICTIONARY)
        return std::nullopt;
    // Done before the switch because the converters know nothing of emptiness. It is also the one
    // way into or out of a container: an empty dictionary can become an array, one with entries
    // cannot.
    if (IsEmpty(node))
        return EmptyElement(type);
    switch (type) {
    case KS_TYPE_STRING: return ToString(node);
    case KS_TYPE_INTEGER: return ToInteger(node);
    case KS_TYPE_REAL: return ToReal(node);
    case KS_TYPE_BOOLEAN: return ToBoolean(node);
    case KS_TYPE_DATE:
        if (g_ks.KsNodeGetType(node) == KS_TYPE_STRING)
            if (const auto when = ParseDate(StringOf(node)))
                return DateElement(*when);
        return std::nullopt;
    case KS_TYPE_DATA:
        // The string's UTF-8 bytes become the data, the counterpart of ToString, which accepts
        // data only when it is such bytes.
        if (g_ks.KsNodeGetType(node) == KS_TYPE_STRING)
            return DataElement(StringOf(node).toUtf8());
        return std::nullopt;
    default:
        // A container keeps its entries only as what it is.
        return std::nullopt;
    }
}
