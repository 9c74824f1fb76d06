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
    if (!g_ks.KsPropertyListCheckXMLBytes) {
        CParsedText parsed = ParseListText(text);
        verdict.ok = parsed.list && g_ks.KsPropertyListIsValid(parsed.list.get(), KS_FORMAT_XML);
        verdict.error = std::move(parsed.error);
        return verdict;
    }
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

CFileVerdict CheckListFile(std::string_view text)
{
    CFileVerdict verdict;
    if (!g_ks.KsPropertyListCheckXMLFile) {
        // A runtime that cannot tell keeps the text as typed, as before.
        static_cast<CTextVerdict &>(verdict) = CheckListText(text);
        verdict.asFile = verdict.ok;
        return verdict;
    }
    if (text.size() > size_t(INT32_MAX))
        return verdict;
    KsStringRef error = nullptr;
    KsBoolean asFile = 0;
    verdict.ok = g_ks.KsPropertyListCheckXMLFile(reinterpret_cast<const uint8_t *>(text.data()),
                                                 int32_t(text.size()), &asFile, &error) != 0;
    verdict.asFile = verdict.ok && asFile != 0;
    CKsRef errorRef(error);
    if (errorRef)
        verdict.error = KsErrorText(errorRef.get());
    return verdict;
}

namespace {
const QRegularExpression &PlacePattern()
{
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
    const CKsRef text = StandardTextOf(parsed.list);
    if (!text)
        return {};
    const int32_t count = g_ks.KsDataGetLength(text.get());
    const uint8_t *bytes = g_ks.KsDataGetBytePtr(text.get());
    return bytes && count > 0 ? QByteArray(reinterpret_cast<const char *>(bytes), count) : QByteArray();
}

bool HasComments(std::string_view text)
{
    // A "<!--" inside a CDATA section counts too: at worst the user is
    // warned once for nothing.
    return text.find("<!--") != std::string_view::npos;
}
