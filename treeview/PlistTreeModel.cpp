/*
 * Shows a property list as a tree of key, type and value, and turns edits and drags in it into
 * replacements in the list's text. Rows are backed by Item objects made when first asked for, and
 * an index points at its Item. An edit never changes a node: setData and dropMimeData work out
 * which stretch of m_text() to replace and hand that to m_apply, and the tree changes only when
 * SetList brings in another list. While m_inStep is false no text range can be found, so the rows
 * can be selected but not edited or dragged.
 */
#include "PlistTreeModel.h"

#include "ElementText.h"
#include "ResourceManager.h"
#include "ShownValue.h"
#include "resource.h"

#include <QDateTime>
#include <QMimeData>
#include <QTimeZone>

#include <algorithm>
#include <map>
#include <cmath>

namespace {

// Seconds from the Unix epoch to the runtime's, 2001-01-01T00:00:00Z.
constexpr qint64 kEpoch2001 = 978307200;

QString utf8(const char *p, int32_t n)
{
    return QString::fromUtf8(p, n);
}


}  // namespace

// Joins a dragged row's path; no key holds it.
const QChar kPathSeparator(0x1F);

CPlistTreeModel::CPlistTreeModel(Apply apply, Text text, QObject *parent)
    : QAbstractItemModel(parent), m_apply(std::move(apply)), m_text(std::move(text))
{
}

QString CPlistTreeModel::RowMimeType()
{
    return QStringLiteral("application/x-quorvel-tree-row");
}

CPlistTreeModel::~CPlistTreeModel() = default;

// Replaces the whole tree. The Items go before the old list does, because their nodes belong to
// it; indexes point at Items, so this has to happen inside a reset.
void CPlistTreeModel::SetList(std::shared_ptr<KsObject> list)
{
    beginResetModel();
    m_top.children.clear();
    m_list = std::move(list);
    m_top.node = nullptr;
    endResetModel();
}

CPlistTreeModel::Item *CPlistTreeModel::itemOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Item *>(index.internalPointer()) : &m_top;
}

// The Item for a row, made on first use, or null when the row is out of range. m_top stands above
// the list and has no node, so its single child is the list's root.
CPlistTreeModel::Item *CPlistTreeModel::child(Item *parent, int row) const
{
    const int count = parent == &m_top ? (m_list ? 1 : 0) : g_ks.KsNodeGetCount(parent->node);
    if (row < 0 || row >= count)
        return nullptr;
    // Sized once for all rows and never grown; each Item has its own allocation, so the pointers
    // held by indexes last until SetList.
    if (parent->children.empty())
        parent->children.resize(size_t(count));
    std::unique_ptr<Item> &slot = parent->children[size_t(row)];
    if (!slot) {
        slot = std::make_unique<Item>();
        slot->parent = parent;
        slot->row = row;
        slot->node = parent == &m_top ? g_ks.KsPropertyListGetRoot(m_list.get())
                                      : g_ks.KsNodeGetChild(parent->node, row);
    }
    return slot.get();
}

KsNodeRef CPlistTreeModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? itemOf(index)->node : nullptr;
}

CTreePlace CPlistTreeModel::PlaceOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const Item *item = itemOf(index);
    return {item->parent == &m_top ? nullptr : item->parent->node, item->row, item->node, PathOf(index)};
}

CTreeEdits CPlistTreeModel::Edits() const
{
    // Out of step, no range is found in an empty text: nothing to edit.
    return CTreeEdits(m_list.get(), m_inStep ? m_text() : std::string_view());
}

// Where the row's value stands in the text, as start and the offset just past its end. False for
// an invalid index or while the text and the list are out of step; callers must then ignore both
// numbers.
bool CPlistTreeModel::RangeOf(const QModelIndex &index, int32_t &start, int32_t &end) const
{
    return index.isValid() && m_inStep && ValueRange(m_list.get(), m_text(), NodeOf(index), &start, &end);
}

void CPlistTreeModel::SetMarks(Marks marks)
{
    // The view shows them once it paints again; the rows stay as they are.
    m_marks = std::move(marks);
}

// The deepest row whose value holds the offset, found by going down from the top value one level
// at a time. The top value's own range is not tested, so an offset outside it still gives the top
// row; without a list the result is invalid.
QModelIndex CPlistTreeModel::IndexAtOffset(long offset)
{
    QModelIndex at = index(0, 0);
    while (at.isValid()) {
        // Children stand in the text in their order: the last one that
        // starts at or before the offset is the only one that can hold it.
        int lo = 0, hi = rowCount(at);
        // Finds the first child that starts after the offset. With children starting at 10, 40 and
        // 70 and offset 45, lo ends at 2, so row 1 is the one to look into.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            int32_t start = 0, end = 0;
            if (!RangeOf(index(mid, 0, at), start, end))
                return at;
            if (start <= offset)
                lo = mid + 1;
            else
                hi = mid;
        }
        // The offset lies before the first child, or there are no children: the container itself
        // is the answer.
        if (lo == 0)
            return at;
        const QModelIndex next = index(lo - 1, 0, at);
        int32_t start = 0, end = 0;
        // Past the end of that child, the offset is in the gap between children and belongs to the
        // container.
        if (!RangeOf(next, start, end) || offset >= end)
            return at;
        at = next;
    }
    return at;
}

// The text of the key column, which is also one step of a path: a label for the top value, the key
// in a dictionary, the row number counted from 0 elsewhere.
QString CPlistTreeModel::keyOf(const Item *item) const
{
    if (item->parent == &m_top)
        return LoadResString(IDS_TREE_ROOT);
    if (g_ks.KsNodeGetType(item->parent->node) == KS_TYPE_DICTIONARY) {
        int32_t n = 0;
        const char *key = g_ks.KsNodeGetKey(item->parent->node, item->row, &n);
        return key ? utf8(key, n) : QString();
    }
    return QString::number(item->row);
}

// Names a row by the keys from the top value down to it. Unlike an index, a path can be looked up
// again after the list has been replaced. Empty for an invalid index.
QStringList CPlistTreeModel::PathOf(const QModelIndex &index) const
{
    QStringList path;
    for (const Item *item = itemOf(index); item && item != &m_top; item = item->parent)
        path.prepend(keyOf(item));
    return path;
}

// The reverse of PathOf. The first step is the top value's label and is not compared, so the walk
// starts at step 1: {label, "items", "2"} goes to the row with key "items", then, if that is an
// array, to its row 2. A step that matches nothing gives an invalid index; of equal keys the first
// is taken.
QModelIndex CPlistTreeModel::IndexOfPath(const QStringList &path)
{
    if (path.isEmpty() || !m_list)
        return {};
    QModelIndex at = index(0, 0);
    for (qsizetype k = 1; k < path.size() && at.isValid(); ++k) {
        KsNodeRef node = NodeOf(at);
        int row = -1;
        if (g_ks.KsNodeGetType(node) == KS_TYPE_DICTIONARY) {
            const QByteArray key = path[k].toUtf8();
            for (int32_t r = 0, n = g_ks.KsNodeGetCount(node); r < n && row < 0; ++r) {
                int32_t len = 0;
                const char *p = g_ks.KsNodeGetKey(node, r, &len);
                if (QByteArrayView(p, len) == QByteArrayView(key))
                    row = r;
            }
        } else {
            bool ok = false;
            row = path[k].toInt(&ok);
            if (!ok)
                row = -1;
        }
        // A number beyond the last row is caught by index, which returns an invalid index for it.
        at = row >= 0 ? index(row, 0, at) : QModelIndex();
    }
    return at;
}

QModelIndex CPlistTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only the first column has children, as the tree views expect; the columns of one row share
    // its Item.
    if (column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    Item *item = child(itemOf(parent), row);
    return item ? createIndex(row, column, item) : QModelIndex();
}

QModelIndex CPlistTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    Item *p = itemOf(index)->parent;
    return p == &m_top || p == nullptr ? QModelIndex() : createIndex(p->row, 0, p);
}

int CPlistTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Item *item = itemOf(parent);
    if (item == &m_top)
        return m_list ? 1 : 0;
    // Counts without making Items, so a container that is never opened costs none.
    return g_ks.KsNodeGetCount(item->node);
}

int CPlistTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

// Marks come before the model's own answers, and an invalid mark falls through to them. Display
// gets ShownValue, while tips and text editors get ValueText.
QVariant CPlistTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Item *item = itemOf(index);
    if (role == TypeRole)
        return g_ks.KsNodeGetType(item->node);
    if (m_marks && (role == Qt::BackgroundRole || role == Qt::DecorationRole ||
                    (role == Qt::ToolTipRole && index.column() == KeyColumn)))
        if (QVariant mark = m_marks(index, role); mark.isValid())
            return mark;
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    if (role == Qt::EditRole && index.column() == ValueColumn) {
        // The editors take the value itself, not its shown text.
        int32_t n = 0;
        double d = 0;
        switch (g_ks.KsNodeGetType(item->node)) {
        case KS_TYPE_BOOLEAN:
            return bool(g_ks.KsNodeGetBoolean(item->node));
        case KS_TYPE_DATE:
            g_ks.KsNodeGetDouble(item->node, &d);
            // Rounded down, not towards zero, so dates before 2001 fall in the right second: -0.5
            // becomes -1 and gives 2000-12-31T23:59:59Z.
            return QDateTime::fromSecsSinceEpoch(kEpoch2001 + qint64(std::floor(d)), QTimeZone::utc());
        case KS_TYPE_DATA: {
            const uint8_t *p = g_ks.KsNodeGetBytes(item->node, &n);
            return QByteArray(reinterpret_cast<const char *>(p), n);
        }
        default:
            break;
        }
    }
    switch (index.column()) {
    case KeyColumn:
        return keyOf(item);
    case TypeColumn:
        return TypeName(g_ks.KsNodeGetType(item->node));
    default:
        return role == Qt::DisplayRole ? ShownValue(item->node) : ValueText(item->node);
    }
}

QVariant CPlistTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Looked up by section, so the ids must stand in the order of the columns.
    static const unsigned ids[ColumnCount] = {IDS_TREE_KEY, IDS_TREE_TYPE, IDS_TREE_VALUE};
    return section >= 0 && section < ColumnCount ? LoadResString(ids[section]) : QVariant();
}

Qt::ItemFlags CPlistTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_inStep)
        return f;
    const Item *item = itemOf(index);
    const int32_t type = g_ks.KsNodeGetType(item->node);
    // This test relies on the numeric order of the type constants: those from KS_TYPE_STRING to
    // KS_TYPE_DATA are the ones offered an editor.
    if (index.column() == ValueColumn && type >= KS_TYPE_STRING && type <= KS_TYPE_DATA)
        f |= Qt::ItemIsEditable;
    // Every row but the top value can be dragged; containers take drops.
    if (item->parent != &m_top)
        f |= Qt::ItemIsDragEnabled;
    if (type == KS_TYPE_ARRAY || type == KS_TYPE_DICTIONARY)
        f |= Qt::ItemIsDropEnabled;
    // A key can be edited only in a dictionary; in an array it is just the row's number.
    if (index.column() == KeyColumn && item->parent != &m_top &&
        g_ks.KsNodeGetType(item->parent->node) == KS_TYPE_DICTIONARY)
        f |= Qt::ItemIsEditable;
    return f;
}

// Passes the edit on and returns what m_apply answers. It emits no dataChanged, as the node still
// holds the old value at this point.
bool CPlistTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_inStep)
        return false;
    Item *item = itemOf(index);
    if (index.column() == KeyColumn)
        return renameKey(item, value.toString());
    if (index.column() == ValueColumn)
        return editValue(item, value);
    return false;
}

namespace {

// The element a value given to an editor stands for, in type; nothing when
// it is no such value.
std::optional<std::string> ElementOf(int32_t type, const QVariant &value)
{
    const QString typed = value.toString();
    switch (type) {
    case KS_TYPE_STRING:
        return StringElement(typed);
    case KS_TYPE_INTEGER:
        return IntegerElement(typed);
    case KS_TYPE_REAL:
        return RealElement(typed);
    case KS_TYPE_BOOLEAN:
        // An editor may give a real bool or text; of texts, the word for yes and "true" count as
        // true and everything else as false.
        return BooleanElement(value.typeId() == QMetaType::Bool
                                  ? value.toBool()
                                  : typed == LoadResString(IDS_TREE_YES) || typed == QLatin1String("true"));
    case KS_TYPE_DATE: {
        const std::optional<QDateTime> when =
            value.typeId() == QMetaType::QDateTime ? std::optional<QDateTime>(value.toDateTime()) : ParseDate(typed);
        return when ? DateElement(*when) : std::nullopt;
    }
    case KS_TYPE_DATA:
        // Data is taken as bytes only; text is refused, so it is never mistaken for the contents.
        if (value.typeId() == QMetaType::QByteArray)
            return DataElement(value.toByteArray());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

}  // namespace

// Replaces the value's element in the text. A value that does not fit the type goes to m_apply
// with no replacement, only a message id and the text to name in it.
bool CPlistTreeModel::editValue(Item *item, const QVariant &value)
{
    int32_t start = 0, end = 0;
    if (!ValueRange(m_list.get(), m_text(), item->node, &start, &end))
        return false;
    const int32_t type = g_ks.KsNodeGetType(item->node);
    const std::optional<std::string> element = ElementOf(type, value);
    if (!element) {
        static const std::map<int32_t, unsigned> reasons = {
            {KS_TYPE_INTEGER, IDS_TREE_BAD_INTEGER}, {KS_TYPE_REAL, IDS_TREE_BAD_REAL}, {KS_TYPE_DATE, IDS_TREE_BAD_DATE}};
        const auto reason = reasons.find(type);
        if (reason == reasons.end())
            return m_apply({{}, {}, IDS_TREE_NOT_EDITABLE, {}});
        return m_apply({{}, {}, reason->second, {Abbreviated(value.toString())}});
    }
    // An editor closed on the value it opened with changes nothing: the
    // element stays as it was written, entities and all.
    const QModelIndex row = createIndex(item->row, ValueColumn, item);
    // Both sides go through ElementOf, so they are compared by meaning and not by how they were
    // given: the text "true" for a value that is already true makes the same element and ends
    // here.
    if (ElementOf(type, data(row, Qt::EditRole)) == element)
        return false;
    return m_apply({{{start, end, *element}}, PathOf(row), 0, {}});
}

// Replaces the key's element in the text. The item must be a row of a dictionary, which is where
// flags offers the key editor. All keys are compared first, as UTF-8 bytes, so that a key another
// row already has is refused with a message.
bool CPlistTreeModel::renameKey(Item *item, const QString &key)
{
    KsNodeRef dict = item->parent->node;
    const QByteArray wanted = key.toUtf8();
    for (int32_t r = 0, n = g_ks.KsNodeGetCount(dict); r < n; ++r) {
        int32_t len = 0;
        const char *p = g_ks.KsNodeGetKey(dict, r, &len);
        if (QByteArrayView(p, len) == QByteArrayView(wanted)) {
            if (r != item->row)
                return m_apply({{}, {}, IDS_TREE_DUPLICATE_KEY, {key}});
            return false;  // the same key: nothing to change
        }
    }
    int32_t start = 0, end = 0;
    if (!KeyRange(m_list.get(), m_text(), dict, item->row, &start, &end))
        return false;
    // The path ends in the new key, since the old one no longer names the row once the text is
    // changed.
    QStringList path = PathOf(createIndex(item->row, 0, item));
    path.last() = key;
    return m_apply({{{start, end, KeyElement(key)}}, path, 0, {}});
}

Qt::DropActions CPlistTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList CPlistTreeModel::mimeTypes() const
{
    return {RowMimeType()};
}

QMimeData *CPlistTreeModel::mimeData(const QModelIndexList &indexes) const
{
    // One row moves at a time: the first one dragged.
    const auto at = std::find_if(indexes.begin(), indexes.end(), [](const QModelIndex &i) { return i.isValid(); });
    if (at == indexes.end())
        return nullptr;
    // A dragged row may arrive as an index in any column; the key column stands for the whole row.
    const QModelIndex row = at->siblingAtColumn(KeyColumn);
    auto *data = new QMimeData;
    // The path travels, not a pointer, so the drop looks the row up in the list as it is then. The
    // plain text beside it is for targets that do not know the row type.
    data->setData(RowMimeType(), PathOf(row).join(kPathSeparator).toUtf8());
    data->setText(QString::fromUtf8(Edits().CopyText(PlaceOf(row))));
    return data;
}

// The row a drag names, looked up anew in the present list; invalid for foreign data or when the
// path leads nowhere any more.
QModelIndex CPlistTreeModel::draggedRow(const QMimeData *data) const
{
    if (!data || !data->hasFormat(RowMimeType()))
        return {};
    const QStringList path = QString::fromUtf8(data->data(RowMimeType())).split(kPathSeparator);
    return const_cast<CPlistTreeModel *>(this)->IndexOfPath(path);
}

bool CPlistTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                      const QModelIndex &parent) const
{
    // A row without a parent is the top value, which cannot move. An invalid target has no flags,
    // so a drop on the empty area is refused too.
    const QModelIndex row = draggedRow(data);
    return m_inStep && action == Qt::MoveAction && row.isValid() && row.parent().isValid() &&
           (flags(parent) & Qt::ItemIsDropEnabled);
}

bool CPlistTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                   const QModelIndex &parent)
{
    // Checked again here, because the list or the text may have changed since the drag began.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const QModelIndex target = parent.siblingAtColumn(KeyColumn);
    // Dropped on a container rather than between its rows: at its end.
    const int32_t at = row < 0 ? g_ks.KsNodeGetCount(NodeOf(target)) : row;
    // The position counts the target's rows as they are before the move: dropped on a container of
    // three rows, row is -1 and the position is 3.
    return m_apply(Edits().Move(PlaceOf(draggedRow(data)), PlaceOf(target), at));
}
