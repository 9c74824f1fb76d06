#include "ListText.h"

#include <QRegularExpression>

#include <climits>
#include <cstdint>

CParsedText ParseListText(std::string_view text)
{
    CParsedText parsed;
    // Longer texts are more than the runtime can be handed.
    if (text.size() > size_t(INT32_MAX))
        return parsed;
    CKsRef data(g_ks.KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size())));
    if (!data)
        return parsed;
    KsStringRef error = nullptr;
    CKsRef list(g_ks.KsPropertyListCreateFromXMLData(nullptr, data.get(), 0, &error));
    CKsRef errorRef(error);
    // An error string outweighs a list: if both came back, the list is released here and the text
    // counts as refused.
    if (errorRef) {
        parsed.error = KsErrorText(errorRef.get());
        return parsed;
    }
    parsed.list = std::move(list);
    return parsed;
}

CTextVerdict CheckListText(std::string_view text)
{
    CTextVerdict verdict;
    // The check function is optional; without it the list is built, tested for the XML form and
    // thrown away.
    if (!g_ks.KsPropertyListCheckXMLBytes) {
        CParsedText parsed = ParseListText(text);
        verdict.ok = parsed.list && g_ks.KsPropertyListIsValid(parsed.list.get(), KS_FORMAT_XML);
        verdict.error = std::move(parsed.error);
        return verdict;
    }
    // The length goes over as int32_t, so a longer text is refused, with no reason given.
    if (text.size() > size_t(INT32_MAX))
        return verdict;
    KsStringRef error = nullptr;
    verdict.ok = g_ks.KsPropertyListCheckXMLBytes(reinterpret_cast<const uint8_t *>(text.data()),
                                                  int32_t(text.size()), &error) != 0;
    CKsRef errorRef(error);
    if (errorRef)
        verdict.error = KsErrorText(errorRef.get());
    return verdict;
}

namespace {
const QRegularExpression &PlacePattern()
{
    // The word boundary keeps "newline 3, column 4" from matching.
    static const QRegularExpression place(QStringLiteral("\\bline (\\d+), column (\\d+)"));
    return place;
}
} // namespace

QString WithErrorPlace(const QString &message, const CTextPlace &at)
{
    const QRegularExpressionMatch match = PlacePattern().match(message);
    if (!match.hasMatch())
        return message;
    QString placed = message;
    placed.replace(match.capturedStart(), match.capturedLength(),
                   QStringLiteral("line %1, column %2").arg(at.line).arg(at.column));
    return placed;
}

std::optional<CTextPlace> ErrorPlace(const QString &message)
{
    const QRegularExpressionMatch match = PlacePattern().match(message);
    if (!match.hasMatch())
        return std::nullopt;
    bool lineOk = false;
    bool columnOk = false;
    CTextPlace at{match.captured(1).toLong(&lineOk), match.captured(2).toLong(&columnOk)};
    if (!lineOk || !columnOk || at.line < 1 || at.column < 1)
        return std::nullopt;
    return at;
}

CKsRef StandardTextOf(const CKsRef &list)
{
    return CKsRef(list ? g_ks.KsPropertyListCreateXMLData(nullptr, list.get()) : nullptr);
}

QByteArray EmptyListText()
{
    // The runtime lays the list out, so a new list looks like every list it
    // opens.
    const CParsedText parsed = ParseListText("<plist version=\"1.0\"><dict/></plist>");
    // A failed parse passes through as a null list and yields a null text.
    const CKsRef text = StandardTextOf(parsed.list);
    if (!text)
        return {};
    const int32_t count = g_ks.KsDataGetLength(text.get());
    const uint8_t *bytes = g_ks.KsDataGetBytePtr(text.get());
    // The bytes belong to text, which is released on return, so the result is a copy.
    return bytes && count > 0 ? QByteArray(reinterpret_cast<const char *>(bytes), count) : QByteArray();
}

namespace {
// The characters an old-style string may have without quotes.
bool IsUnquoted(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}
} // namespace

bool HasOldStyleComments(std::string_view text)
{
    // A comment starts where a value or a mark could: "//" or "/*" there.
    // Inside a quoted string, or inside an unquoted one ("a//b" is one
    // string), the slashes are the string's.
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
        } else if (IsUnquoted(c)) {
            if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*'))
                return true;
            while (i < text.size() && IsUnquoted(text[i]))
                ++i;
        } else {
            ++i;
        }
    }
    return false;
}

bool HasComments(std::string_view text)
{
    // A "<!--" inside a CDATA section counts too: at worst the user is
    // warned once for nothing.
    return text.find("<!--") != std::string_view::npos;
}

namespace {
// The length of the well-formed UTF-8 sequence at p (end - p bytes left),
// or 0 when none starts there: no overlong forms, surrogates or values
// beyond U+10FFFF.
size_t Utf8SequenceAt(const unsigned char *p, const unsigned char *end)
{
    const size_t left = size_t(end - p);
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    const auto cont = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (b >= 0xC2 && b <= 0xDF)
        return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2) || (b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F))
            return 0;
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3) || (b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// Whether the XML declaration at the start of the text names an encoding
// other than UTF-8 (or its subset ASCII).
bool DeclaresOtherEncoding(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.substr(0, 5) != "<?xml")
        return false;
    const std::string_view declaration = text.substr(0, text.find("?>"));
    static const QRegularExpression encoding(QStringLiteral("\\sencoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match =
        encoding.match(QString::fromLatin1(declaration.data(), qsizetype(declaration.size())));
    if (!match.hasMatch())
        return false;
    const QString name = match.captured(1).toLower();
    return name != QLatin1String("utf-8") && name != QLatin1String("utf8") && name != QLatin1String("us-ascii")
           && name != QLatin1String("ascii");
}
} // namespace

bool IsShowableText(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    bool ascii = true;
    while (p < end) {
        const size_t length = Utf8SequenceAt(p, end);
        if (length == 0)
            return false;
        ascii = ascii && length == 1;
        p += length;
    }
    return ascii || !DeclaresOtherEncoding(text);
}
