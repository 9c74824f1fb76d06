#include "TreeEdits.h"

#include "ElementText.h"
#include "ListText.h"
#include "ResourceManager.h"
#include "ShownValue.h"
#include "TextLayout.h"
#include "TypeChange.h"
#include "resource.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

namespace {

// The runtime's indentation, for a container whose neighbours show none.
constexpr std::string_view kIndentUnit = "\t";

// The runtime writes its own text a tab a level. A value of such a text
// taken into one that steps by unit steps by unit at every level too. Lines
// that start inside a string or key are its value and stay as they are; the
// literals' places move with the text before them.
void RelayLevels(std::string &element, std::string &indent, std::vector<CByteRange> &literal, std::string_view unit)
{
    if (unit == "\t" || unit.empty() || indent.find_first_not_of('\t') != std::string::npos)
        return;
    std::string out;
    out.reserve(element.size());
    std::vector<CByteRange> moved;
    moved.reserve(literal.size());
    int32_t delta = 0;
    size_t next = 0;  // the first literal not passed yet
    for (size_t i = 0; i < element.size();) {
        while (next < literal.size() && size_t(literal[next].first) <= i) {
            moved.emplace_back(literal[next].first + delta, literal[next].second + delta);
            ++next;
        }
        const bool lineStart = i > 0 && element[i - 1] == '\n';
        const bool inLiteral = !moved.empty() && next > 0 && i < size_t(literal[next - 1].second);
        if (lineStart && !inLiteral) {
            size_t tabs = 0;
            while (i + tabs < element.size() && element[i + tabs] == '\t')
                ++tabs;
            for (size_t t = 0; t < tabs; ++t)
                out += unit;
            delta += int32_t(tabs * unit.size()) - int32_t(tabs);
            i += tabs;
            if (tabs)
                continue;
        }
        out += element[i++];
    }
    while (next < literal.size()) {
        moved.emplace_back(literal[next].first + delta, literal[next].second + delta);
        ++next;
    }
    std::string relaid;
    for (size_t t = 0; t < indent.size(); ++t)
        relaid += unit;
    element = std::move(out);
    indent = std::move(relaid);
    literal = std::move(moved);
}

// The strings and keys of node's subtree, relative to base: their line
// breaks are their value and no re-indentation may touch them.
void CollectLiterals(KsPropertyListRef list, std::string_view text, KsNodeRef node, int32_t base,
                     std::vector<CByteRange> &out)
{
    // Rows are walked in order and a key goes in before its value, which gives Reindented the
    // sorted ranges it asks for as long as rows follow the text. For an element starting at byte
    // 100, a string at 120..140 is noted as 20..40.
    const int32_t type = g_ks.KsNodeGetType(node);
    int32_t s = 0, e = 0;
    // The range takes in the whole element, so the second line of a string that breaks over lines
    // stays as it is even when it begins with the old indentation.
    if (type == KS_TYPE_STRING && ValueRange(list, text, node, &s, &e)) {
        out.emplace_back(s - base, e - base);
        return;
    }
    if (type != KS_TYPE_ARRAY && type != KS_TYPE_DICTIONARY)
        return;
    for (int32_t k = 0, n = g_ks.KsNodeGetCount(node); k < n; ++k) {
        if (type == KS_TYPE_DICTIONARY && KeyRange(list, text, node, k, &s, &e))
            out.emplace_back(s - base, e - base);
        CollectLiterals(list, text, g_ks.KsNodeGetChild(node, k), base, out);
    }
}

bool IsContainer(KsNodeRef node)
{
    const int32_t type = g_ks.KsNodeGetType(node);
    return type == KS_TYPE_ARRAY || type == KS_TYPE_DICTIONARY;
}

QString KeyAt(KsNodeRef dict, int32_t row)
{
    // The length goes along with the pointer, so a zero byte within a key does not cut it short.
    int32_t n = 0;
    const char *p = g_ks.KsNodeGetKey(dict, row, &n);
    return p ? QString::fromUtf8(p, n) : QString();
}

// The runtime's reading, with ranges, of a text that holds one value: a
// whole list, a value's element alone, or a dictionary's entry (its key
// element, then its value's).
struct CSnippet {
    CKsRef list;
    QByteArray text;
    QString error;
    KsNodeRef value = nullptr;   // the value to paste
    std::optional<QString> key;  // the entry's key, for an entry
};

bool IsEntry(const QByteArray &trimmed)
{
    return trimmed.startsWith("<key>") || trimmed.startsWith("<key ") || trimmed.startsWith("<key/>");
}

CSnippet ReadSnippet(const QByteArray &xml)
{
    CSnippet snippet;
    const auto read = [&snippet](const QByteArray &text) {
        CKsRef data(g_ks.KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.constData()), int32_t(text.size())));
        KsStringRef message = nullptr;
        snippet.list.reset(data ? g_ks.KsPropertyListCreateFromXMLDataWithRanges(nullptr, data.get(), 0, &message)
                                : nullptr);
        CKsRef messageRef(message);
        snippet.text = text;
        snippet.error = messageRef ? KsErrorText(messageRef.get()).value_or(QString()) : QString();
        return bool(snippet.list);
    };
    const QByteArray trimmed = xml.trimmed();
    // A whole list is read as it is; a value or an entry alone within a
    // <plist> (and a <dict>) of its own, on its first line, so the runtime's
    // place stays right for the lines after it, and on the first line once
    // the wrapper's characters are taken off.
    if (trimmed.startsWith("<?xml") || trimmed.startsWith("<!DOCTYPE") || trimmed.startsWith("<plist")) {
        if (read(xml))
            snippet.value = g_ks.KsPropertyListGetRoot(snippet.list.get());
        return snippet;
    }
    const bool entry = IsEntry(trimmed);
    const QByteArray open = entry ? "<plist version=\"1.0\"><dict>" : "<plist version=\"1.0\">";
    const QByteArray close = entry ? "</dict></plist>" : "</plist>";
    if (!read(open + xml + close)) {
        const std::optional<CTextPlace> at = ErrorPlace(snippet.error);
        if (at && at->line == 1 && at->column > open.size())
            snippet.error = WithErrorPlace(snippet.error, {1, at->column - long(open.size())});
        return snippet;
    }
    KsNodeRef root = g_ks.KsPropertyListGetRoot(snippet.list.get());
    if (!entry) {
        snippet.value = root;
        return snippet;
    }
    // One entry: what a copy of a dictionary's row gives. More would be
    // several rows, which a paste does not make.
    if (const int32_t count = g_ks.KsNodeGetCount(root); count != 1) {
        snippet.list.reset();
        snippet.error = LoadResString(IDS_TREE_PASTE_ENTRIES).arg(count);
        return snippet;
    }
    int32_t n = 0;
    const char *key = g_ks.KsNodeGetKey(root, 0, &n);
    snippet.key = QString::fromUtf8(key, n);
    snippet.value = g_ks.KsNodeGetChild(root, 0);
    return snippet;
}

}  // namespace

bool ValueRange(KsPropertyListRef list, std::string_view text, KsNodeRef node, int32_t *start, int32_t *end)
{
    // The runtime takes the size as int32_t, so a longer text is turned away before the cast could
    // change its size.
    return text.size() <= size_t(INT32_MAX) &&
           g_ks.KsPropertyListGetRangeInText(list, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size()),
                                             node, start, end);
}

bool KeyRange(KsPropertyListRef list, std::string_view text, KsNodeRef dict, int32_t index, int32_t *start,
              int32_t *end)
{
    return text.size() <= size_t(INT32_MAX) &&
           g_ks.KsPropertyListGetKeyRangeInText(list, reinterpret_cast<const uint8_t *>(text.data()),
                                                int32_t(text.size()), dict, index, start, end);
}

QString Abbreviated(const QString &text)
{
    // A text of 60 characters stays whole; one of 61 becomes its first 60 and the ellipsis.
    constexpr qsizetype kShown = 60;
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text;
}

// m_text is only a view, so the bytes behind it must outlive this object.
CTreeEdits::CTreeEdits(KsPropertyListRef list, std::string_view text) : m_list(list), m_text(text) {}

CTreeChange CTreeEdits::refused(unsigned id, QStringList arguments)
{
    // edits stays empty, so a refusal changes nothing; the id is what sets it apart from the empty
    // change returned when there is nothing to do.
    CTreeChange change;
    change.refusal = id;
    change.arguments = std::move(arguments);
    return change;
}

QStringList CTreeEdits::childPath(const QStringList &parentPath, KsNodeRef parent, int32_t row, const QString &key)
{
    // A dictionary's entry is named by its key, an array's by its index: row 2 of an array at
    // {"a"} gets {"a", "2"}.
    return parentPath + QStringList{g_ks.KsNodeGetType(parent) == KS_TYPE_DICTIONARY ? key : QString::number(row)};
}

int32_t CTreeEdits::entryStart(KsNodeRef parent, int32_t row) const
{
    // A dictionary's entry begins at its key element, not at its value, so what is put in or taken
    // out from here on keeps key and value together.
    int32_t s = 0, e = 0;
    if (g_ks.KsNodeGetType(parent) == KS_TYPE_DICTIONARY)
        KeyRange(m_list, m_text, parent, row, &s, &e);
    else
        ValueRange(m_list, m_text, g_ks.KsNodeGetChild(parent, row), &s, &e);
    return s;
}

bool CTreeEdits::hasKey(KsNodeRef dict, const QByteArray &key) const
{
    for (int32_t r = 0, n = g_ks.KsNodeGetCount(dict); r < n; ++r) {
        int32_t len = 0;
        const char *p = g_ks.KsNodeGetKey(dict, r, &len);
        // Length and bytes both count, so a key that is only the beginning of another does not
        // match, nor does one in other case.
        if (QByteArrayView(p, len) == QByteArrayView(key))
            return true;
    }
    return false;
}

QString CTreeEdits::UniqueKey(KsNodeRef dict, const QString &base) const
{
    // The views point into the keys the runtime holds, so nothing is copied. With the set, each
    // further candidate costs one lookup instead of another walk through the dictionary.
    std::unordered_set<std::string_view> keys;
    for (int32_t r = 0, n = g_ks.KsNodeGetCount(dict); r < n; ++r) {
        int32_t len = 0;
        const char *p = g_ks.KsNodeGetKey(dict, r, &len);
        keys.emplace(p, size_t(len));
    }
    QString key = base;
    // Numbers start at 2 because base itself counts as the first. Both arguments go in with one
    // call of arg, so a "%1" that is part of base is not filled in by the second.
    for (int k = 2; keys.count(key.toStdString()) != 0; ++k)
        key = LoadResString(IDS_TREE_NUMBERED_KEY).arg(base, QString::number(k));
    return key;
}

CTreeEdits::Value CTreeEdits::valueOf(KsPropertyListRef list, KsNodeRef node, std::string_view text) const
{
    Value value;
    int32_t s = 0, e = 0;
    if (!ValueRange(list, text, node, &s, &e))
        return value;
    const std::string_view element = text.substr(size_t(s), size_t(e - s));
    value.text = std::string(element);
    // An element on one line has nothing to re-indent, so the walk through its subtree is saved.
    // For a string that breaks over two lines, the second at the margin, indent is empty and
    // literal covers the whole element, so the second line gets no indentation wherever the value
    // goes.
    if (const auto indent = LastLineIndent(element)) {
        value.indent = std::string(*indent);
        CollectLiterals(list, text, node, s, value.literal);
    }
    return value;
}

// row is the index the new entry will have, with the count meaning the end. Both branches give
// exactly one edit, which Move relies on when it adds its own.
CTreeChange CTreeEdits::insert(const CTreePlace &container, int32_t row, const QString &key, const Value &value) const
{
    KsNodeRef c = container.node;
    const bool dict = g_ks.KsNodeGetType(c) == KS_TYPE_DICTIONARY;
    const int32_t count = g_ks.KsNodeGetCount(c);
    const std::string keyText = dict ? KeyElement(key) : std::string();
    CTreeChange change;
    change.select = childPath(container.path, c, row, key);
    CTextEdit edit;
    if (count == 0) {
        int32_t cs = 0, ce = 0;
        ValueRange(m_list, m_text, c, &cs, &ce);
        // The container's own indentation, and one step more for its
        // first entry: the step its parent's entries take, or the runtime's.
        const std::optional<std::string_view> outer =
            IndentAt(m_text, container.parent ? entryStart(container.parent, container.row) : cs);
        // When something other than blanks comes before the container on its line, nl and inner
        // stay empty and the new entry goes in on that same line.
        std::string nl, inner;
        if (outer) {
            nl = std::string(LineBreakAt(m_text, cs));
            std::string_view unit = kIndentUnit;
            int32_t ps = 0, pe = 0;
            if (container.parent && ValueRange(m_list, m_text, container.parent, &ps, &pe)) {
                const std::string_view parentText = m_text.substr(size_t(ps), size_t(pe - ps));
                // The last '<' of the parent begins its end tag, whose indentation is the parent's
                // own. With 4 blanks before the container and 2 before that tag, the step is 2 and
                // the new entry gets 6.
                const size_t close = parentText.rfind('<');
                const auto parentIndent = close == std::string_view::npos
                                              ? std::nullopt
                                              : IndentAt(m_text, ps + int32_t(close));
                if (parentIndent && outer->size() > parentIndent->size() && outer->starts_with(*parentIndent))
                    unit = outer->substr(parentIndent->size());
            }
            inner = std::string(*outer) + std::string(unit);
        }
        const std::string entry =
            keyText + (dict ? nl + inner : std::string()) +
            (outer ? Reindented(value.text, value.literal, value.indent, inner) : value.text);
        // The text ends with a line break and the container's own indentation, so the end tag
        // lands in line with the entry that it closes.
        const std::string around = nl + inner + entry + nl + std::string(outer.value_or(std::string_view()));
        const std::string_view element = m_text.substr(size_t(cs), size_t(ce - cs));
        // An empty-element tag has no inside to write into, so the whole element is replaced by a
        // start tag, the entry and an end tag.
        if (element.ends_with("/>")) {
            const std::string tag = dict ? "dict" : "array";
            edit = {cs, ce, "<" + tag + ">" + around + "</" + tag + ">"};
        } else {
            // Whatever stands between the tags (a comment) stays; only the
            // white space before the end tag is laid out again.
            const auto closeAt = cs + int32_t(element.rfind('<'));
            edit = {closeAt - int32_t(SpaceBefore(m_text, closeAt).size()), closeAt, around};
        }
        change.edits.push_back(std::move(edit));
        return change;
    }
    // The entries around copy the white space before the one next to the
    // new place, and a dictionary's the space between its key and value.
    const int32_t ref = row < count ? row : count - 1;
    const int32_t refStart = entryStart(c, ref);
    // Empty lines before the neighbour are not copied: of two line breaks and a tab, only the
    // second break and the tab are kept. If sep is CR, LF and two tabs, nl is 1 and indent is the
    // two tabs.
    const std::string sep(LineStartOf(SpaceBefore(m_text, refStart)));
    const size_t nl = sep.rfind('\n');
    const std::string indent = nl == std::string::npos ? std::string() : sep.substr(nl + 1);
    std::string keyValue;
    int32_t vs = 0, ve = 0;
    ValueRange(m_list, m_text, g_ks.KsNodeGetChild(c, ref), &vs, &ve);
    if (dict) {
        int32_t ks = 0, ke = 0;
        KeyRange(m_list, m_text, c, ref, &ks, &ke);
        const std::string_view between = m_text.substr(size_t(ke), size_t(vs - ke));
        // Only white space between the neighbour's key and value is copied. If a comment stands
        // there, copying would repeat it, so the line start is used instead.
        keyValue = SpaceBefore(between, int32_t(between.size())).size() == between.size() ? std::string(between) : sep;
    }
    const std::string entry =
        keyText + keyValue +
        (nl == std::string::npos ? value.text : Reindented(value.text, value.literal, value.indent, indent));
    // Before an entry, the new one takes over the white space already there and sep puts the old
    // one on a line of its own. At the end the order is turned round, since the last value has its
    // own white space before it.
    if (row < count)
        edit = {refStart, refStart, entry + sep};
    else
        edit = {ve, ve, sep + entry};
    change.edits.push_back(std::move(edit));
    return change;
}

CTreeChange CTreeEdits::AddChild(const CTreePlace &container) const
{
    if (!IsContainer(container.node))
        return refused(IDS_TREE_NOT_CONTAINER);
    const bool dict = g_ks.KsNodeGetType(container.node) == KS_TYPE_DICTIONARY;
    const QString key = dict ? UniqueKey(container.node, LoadResString(IDS_TREE_NEW_KEY)) : QString();
    // The count as row means the end. The new value is on one line, so it needs neither literal
    // ranges nor an indentation.
    return insert(container, g_ks.KsNodeGetCount(container.node), key, Value{"<string></string>", {}, {}});
}

CTreeChange CTreeEdits::AddSibling(const CTreePlace &place) const
{
    if (!place.parent)
        return refused(IDS_TREE_TOP_ONLY);
    const bool dict = g_ks.KsNodeGetType(place.parent) == KS_TYPE_DICTIONARY;
    const QString key = dict ? UniqueKey(place.parent, LoadResString(IDS_TREE_NEW_KEY)) : QString();
    // The null parent is never looked at: place itself is an entry of this container, so insert
    // does not reach the branch for empty ones.
    CTreePlace container{nullptr, 0, place.parent, place.path.mid(0, place.path.size() - 1)};
    return insert(container, place.row + 1, key, Value{"<string></string>", {}, {}});
}

CTreeChange CTreeEdits::Delete(const CTreePlace &place) const
{
    if (!place.parent)
        return refused(IDS_TREE_TOP_ONLY);
    int32_t s = 0, e = 0;
    ValueRange(m_list, m_text, place.node, &s, &e);
    const auto [from, to] = RemovalRange(m_text, entryStart(place.parent, place.row), e);
    CTreeChange change;
    change.edits.push_back({from, to, std::string()});
    // The row that takes its place, else the one before it, else the parent.
    const int32_t count = g_ks.KsNodeGetCount(place.parent);
    const QStringList parentPath = place.path.mid(0, place.path.size() - 1);
    if (count > 1) {
        // Of three rows, deleting row 1 selects old row 2, which then has index 1; deleting row 2
        // selects row 1. The key is read from the list as it was before the removal.
        const int32_t next = place.row + 1 < count ? place.row + 1 : place.row - 1;
        change.select = childPath(parentPath, place.parent, next < place.row ? next : place.row, KeyAt(place.parent, next));
    } else {
        change.select = parentPath;
    }
    return change;
}

CTreeChange CTreeEdits::Duplicate(const CTreePlace &place) const
{
    if (!place.parent)
        return refused(IDS_TREE_TOP_ONLY);
    const bool dict = g_ks.KsNodeGetType(place.parent) == KS_TYPE_DICTIONARY;
    // The row's own key is taken, so UniqueKey gives the copy a numbered one.
    const QString key = dict ? UniqueKey(place.parent, KeyAt(place.parent, place.row)) : QString();
    CTreePlace container{nullptr, 0, place.parent, place.path.mid(0, place.path.size() - 1)};
    return insert(container, place.row + 1, key, valueOf(m_list, place.node, m_text));
}

CTreeChange CTreeEdits::Move(const CTreePlace &place, const CTreePlace &container, int32_t row) const
{
    if (!place.parent)
        return refused(IDS_TREE_TOP_ONLY);
    if (!IsContainer(container.node))
        return refused(IDS_TREE_NOT_CONTAINER);
    int32_t s = 0, e = 0, cs = 0, ce = 0;
    ValueRange(m_list, m_text, place.node, &s, &e);
    ValueRange(m_list, m_text, container.node, &cs, &ce);
    // Byte ranges tell whether the target is the row itself or lies anywhere within it, with no
    // walk up the tree.
    if (cs >= s && ce <= e)
        return refused(IDS_TREE_INTO_ITSELF);
    const int32_t count = g_ks.KsNodeGetCount(container.node);
    row = std::clamp(row, 0, count);
    const bool same = container.node == place.parent;
    // row counts places while the entry is still there, so for row 2 both "before 2" and "before
    // 3" mean where it stands.
    if (same && (row == place.row || row == place.row + 1))
        return {};  // it stands there already
    const bool fromDict = g_ks.KsNodeGetType(place.parent) == KS_TYPE_DICTIONARY;
    const bool toDict = g_ks.KsNodeGetType(container.node) == KS_TYPE_DICTIONARY;
    QString key = fromDict ? KeyAt(place.parent, place.row) : QString();
    // Within the same dictionary the key is kept without a test, because it would be found to
    // clash with itself.
    if (toDict && !same) {
        if (!fromDict)
            key = UniqueKey(container.node, LoadResString(IDS_TREE_NEW_KEY));
        else if (hasKey(container.node, key.toUtf8()))
            return refused(IDS_TREE_DUPLICATE_KEY, {key});
    }
    CTreeChange change = insert(container, row, key, valueOf(m_list, place.node, m_text));
    const auto [from, to] = RemovalRange(m_text, entryStart(place.parent, place.row), e);
    // A place after the row in its own array moves up by one once it is gone.
    if (same && !toDict && row > place.row)
        change.select = childPath(container.path, container.node, row - 1, key);
    change.edits.push_back({from, to, std::string()});
    // From the last to the first, and of two at one place the one that
    // removes first, so every range still means the bytes it was made for.
    std::sort(change.edits.begin(), change.edits.end(), [](const CTextEdit &a, const CTextEdit &b) {
        // An insertion at 10..10 and a removal of 10..20 come out with the removal first; the
        // other way round, the removal would take bytes just put in.
        return a.start != b.start ? a.start > b.start : a.end > b.end;
    });
    // After the sort edits[0] is the later one. If it began before the end of edits[1] the two
    // would overlap, and neither could be applied without spoiling the other.
    if (change.edits[0].start < change.edits[1].end)
        return refused(IDS_TREE_INTO_ITSELF);
    return change;
}

CTreeChange CTreeEdits::MoveBy(const CTreePlace &place, int delta) const
{
    if (!place.parent)
        return refused(IDS_TREE_TOP_ONLY);
    const int32_t count = g_ks.KsNodeGetCount(place.parent);
    const int32_t target = place.row + delta;
    // Going past either end is no error, just an empty change.
    if (target < 0 || target >= count)
        return {};
    CTreePlace container{nullptr, 0, place.parent, place.path.mid(0, place.path.size() - 1)};
    // The parent's own parent does not matter for entries that exist.
    return Move(place, container, delta > 0 ? target + 1 : target);
}

CTreeChange CTreeEdits::ChangeType(const CTreePlace &place, int32_t type) const
{
    const int32_t from = g_ks.KsNodeGetType(place.node);
    if (from == type)
        return {};
    const std::optional<std::string> element = ConvertedElement(place.node, type);
    if (!element) {
        return refused(IDS_TREE_CANNOT_CONVERT, {TypeName(from), Abbreviated(ShownValue(place.node)), TypeName(type)});
    }
    int32_t s = 0, e = 0;
    ValueRange(m_list, m_text, place.node, &s, &e);
    CTreeChange change;
    change.edits.push_back({s, e, *element});
    change.select = place.path;
    return change;
}

std::string CTreeEdits::CopyText(const CTreePlace &place) const
{
    const Value value = valueOf(m_list, place.node, m_text);
    const std::string text = Reindented(value.text, value.literal, value.indent, {});
    if (!place.parent || g_ks.KsNodeGetType(place.parent) != KS_TYPE_DICTIONARY)
        return text;
    // An entry of a dictionary goes with its key, as it stands in the text.
    const int32_t keyStart = entryStart(place.parent, place.row);
    return KeyElement(KeyAt(place.parent, place.row)) + std::string(LineBreakAt(m_text, keyStart)) + text;
}

CTreeChange CTreeEdits::Paste(const CTreePlace &place, const QByteArray &xml) const
{
    const CSnippet snippet = ReadSnippet(xml);
    if (!snippet.list)
        return refused(IDS_TREE_BAD_PASTE, {snippet.error});
    const std::string_view text(snippet.text.constData(), size_t(snippet.text.size()));
    const Value value = valueOf(snippet.list.get(), snippet.value, text);
    // Onto the top container, it goes in as its last entry; onto any
    // other row, after it.
    CTreePlace container{nullptr, 0, place.parent, place.path.mid(0, place.path.size() - 1)};
    int32_t row = place.row + 1;
    if (!place.parent) {
        if (!IsContainer(place.node))
            return refused(IDS_TREE_TOP_ONLY);
        container = place;
        row = g_ks.KsNodeGetCount(place.node);
    }
    // Into a dictionary an entry keeps its key where it is free; into an
    // array it leaves the key behind.
    QString name;
    if (g_ks.KsNodeGetType(container.node) == KS_TYPE_DICTIONARY)
        name = UniqueKey(container.node, snippet.key.value_or(LoadResString(IDS_TREE_NEW_KEY)));
    return insert(container, row, name, value);
}

std::string CTreeEdits::levelUnit(KsNodeRef container, int32_t row, KsNodeRef outer, int32_t outerRow) const
{
    // What an entry's line is indented by beyond its container's closing tag.
    int32_t cs = 0, ce = 0;
    if (!container || row < 0 || row >= g_ks.KsNodeGetCount(container) ||
        !ValueRange(m_list, m_text, container, &cs, &ce))
        return std::string(kIndentUnit);
    const std::optional<std::string_view> inner = IndentAt(m_text, entryStart(container, row));
    const size_t close = m_text.substr(size_t(cs), size_t(ce - cs)).rfind('<');
    std::optional<std::string_view> own = close == std::string_view::npos ? std::nullopt : IndentAt(m_text, cs + int32_t(close));
    if (own && ce - cs > 0 && m_text.substr(size_t(cs), size_t(ce - cs)).ends_with("/>"))
        own = IndentAt(m_text, outer ? entryStart(outer, outerRow) : cs);
    if (inner && own && inner->size() > own->size() && inner->starts_with(*own))
        return std::string(inner->substr(own->size()));
    return std::string(kIndentUnit);
}

CTreeChange CTreeEdits::TakeValue(const CTreePlace &place, KsPropertyListRef other, std::string_view otherText,
                                  KsNodeRef value) const
{
    Value taken = valueOf(other, value, otherText);
    int32_t s = 0, e = 0;
    if (taken.text.empty() || !ValueRange(m_list, m_text, place.node, &s, &e))
        return {};
    RelayLevels(taken.text, taken.indent, taken.literal, levelUnit(place.parent, place.row, nullptr, 0));
    // Its lines go where the value's own stood: the indentation of the
    // line its entry starts on.
    const std::optional<std::string_view> indent =
        IndentAt(m_text, place.parent ? entryStart(place.parent, place.row) : s);
    CTreeChange change;
    change.edits.push_back(
        {s, e, indent ? Reindented(taken.text, taken.literal, taken.indent, *indent) : taken.text});
    change.select = place.path;
    return change;
}

CTreeChange CTreeEdits::TakeEntry(const CTreePlace &container, int32_t row, const QString &key,
                                  KsPropertyListRef other, std::string_view otherText, KsNodeRef value) const
{
    if (!IsContainer(container.node))
        return refused(IDS_TREE_NOT_CONTAINER);
    Value taken = valueOf(other, value, otherText);
    if (taken.text.empty())
        return {};
    RelayLevels(taken.text, taken.indent, taken.literal,
                levelUnit(container.node, g_ks.KsNodeGetCount(container.node) > 0 ? 0 : -1, container.parent,
                          container.row));
    return insert(container, std::clamp(row, 0, g_ks.KsNodeGetCount(container.node)), key, taken);
}
