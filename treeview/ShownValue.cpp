#include "ShownValue.h"

#include "ElementText.h"
#include "ResourceManager.h"
#include "resource.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

// Seconds from the Unix epoch to the runtime's, 2001-01-01T00:00:00Z.
constexpr qint64 kEpoch2001 = 978307200;
}  // namespace

QString TypeName(int32_t type)
{
    if (type < KS_TYPE_STRING || type > KS_TYPE_UID)
        return {};
    return LoadResString(IDS_TREE_TYPE_STRING + unsigned(type - KS_TYPE_STRING));
}

CRowWords CRowWords::Load()
{
    return {LoadResString(IDS_TREE_ROOT), LoadResString(IDS_TREE_YES), LoadResString(IDS_TREE_NO),
            LoadResString(IDS_TREE_BYTES), LoadResString(IDS_TREE_ITEMS)};
}

QString ValueText(KsNodeRef node)
{
    return ValueText(node, CRowWords::Load());
}

QString ValueText(KsNodeRef node, const CRowWords &words)
{
    const int32_t type = g_ks.KsNodeGetType(node);
    int32_t n = 0;
    int64_t i = 0;
    KsBoolean isUnsigned = 0;
    double d = 0;
    switch (type) {
    case KS_TYPE_STRING: {
        const uint8_t *p = g_ks.KsNodeGetBytes(node, &n);
        return QString::fromUtf8(reinterpret_cast<const char *>(p), n);
    }
    case KS_TYPE_INTEGER:
    case KS_TYPE_UID:
        g_ks.KsNodeGetInteger(node, &i, &isUnsigned);
        return isUnsigned ? QString::number(quint64(i)) : QString::number(i);
    case KS_TYPE_REAL: {
        g_ks.KsNodeGetDouble(node, &d);
        // The shortest text that reads back as the same number: 0.1, not
        // 0.10000000000000001, and -0 with its sign (an edit that keeps the
        // text must keep the value); a not-a-number has no sign to show.
        if (std::isnan(d))
            return QStringLiteral("nan");
        return QString::fromStdString(ShortestReal(d));
    }
    case KS_TYPE_DATE: {
        g_ks.KsNodeGetDouble(node, &d);
        const QDateTime t = QDateTime::fromSecsSinceEpoch(kEpoch2001 + qint64(std::floor(d)), Qt::UTC);
        return t.toString(Qt::ISODate);
    }
    case KS_TYPE_BOOLEAN:
        return g_ks.KsNodeGetBoolean(node) ? words.yes : words.no;
    case KS_TYPE_DATA: {
        const uint8_t *p = g_ks.KsNodeGetBytes(node, &n);
        const QByteArray shown(reinterpret_cast<const char *>(p), std::min(n, kDataShown));
        QString text = words.bytes.arg(n);
        if (n > 0)
            text += QStringLiteral(": ") + QString::fromLatin1(shown.toHex(' ')) +
                    (n > kDataShown ? QStringLiteral(" …") : QString());
        return text;
    }
    case KS_TYPE_ARRAY:
    case KS_TYPE_DICTIONARY:
        return words.items.arg(g_ks.KsNodeGetCount(node));
    default:
        return {};
    }
}

QString ShownValue(KsNodeRef node)
{
    const QString text = ValueText(node);
    if (g_ks.KsNodeGetType(node) != KS_TYPE_STRING)
        return text;
    // A row is one line: the rest of the string is in its tooltip and its
    // editor, and the mark says it is there.
    const auto lineEnd = std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\n' || c == u'\r'; });
    return lineEnd == text.end() ? text : LoadResString(IDS_TREE_MORE_LINES).arg(text.left(lineEnd - text.begin()));
}
