/*
 * Presents a ready-made set of kept rows as a tree, without testing any row itself. Each index
 * carries in its internal id the number of the container its row stands in, 0 being the one that
 * holds the top value, so parents and children are found in m_rows alone. Mapping uses the same
 * numbers: up through the parents to reach the source, down from container 0 to come back. The
 * contents change by whole resets only.
 */
#include "KeyValueFilter.h"

#include "PlistTreeModel.h"

#include <algorithm>

CKeyValueFilter::CKeyValueFilter(CPlistTreeModel *source, QObject *parent)
    : QAbstractProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    // The model is only ever built anew; the rows kept of the list before
    // name nodes that are gone.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Opened before the source drops its nodes and closed by the modelReset handler below, so
        // views see one reset spanning both.
        beginResetModel();
        m_rows.reset();
        m_sourceOf.clear();
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
}

void CKeyValueFilter::SetRows(std::shared_ptr<const CFilterRows> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // One empty slot a container, since sourceOf uses the container's number as the position.
    m_sourceOf.assign(m_rows ? m_rows->containers.size() : 0, QModelIndex());
    endResetModel();
}

int32_t CKeyValueFilter::containerOf(const QModelIndex &parent) const
{
    if (!m_rows)
        return -1;
    if (!parent.isValid())
        return 0;
    if (parent.column() != 0)
        return -1;
    // The id says which container parent stands in; Child turns that and the row into the
    // container of its children.
    return m_rows->Child(int32_t(parent.internalId()), parent.row());
}

QModelIndex CKeyValueFilter::sourceOf(int32_t container) const
{
    if (container <= 0)
        return {};
    QModelIndex &known = m_sourceOf[size_t(container)];
    if (!known.isValid()) {
        const CFilterRows::Container &c = m_rows->containers[size_t(container)];
        // Recurses up to container 0, whose source is the invalid index, filling slots on the way.
        // Nothing here resizes m_sourceOf, so the reference stays good.
        known = m_source->index(c.sourceRow, 0, sourceOf(c.parent));
    }
    return known;
}

QModelIndex CKeyValueFilter::mapToSource(const QModelIndex &proxy) const
{
    if (!proxy.isValid() || !m_rows)
        return {};
    const auto container = int32_t(proxy.internalId());
    return m_source->index(m_rows->Kept(container, proxy.row()), proxy.column(), sourceOf(container));
}

QModelIndex CKeyValueFilter::mapFromSource(const QModelIndex &source) const
{
    if (!source.isValid() || !m_rows)
        return {};
    // Down from the top along the source's rows: a few binary searches.
    std::vector<int> rows;
    for (QModelIndex at = source.parent(); at.isValid(); at = at.parent())
        rows.push_back(at.row());
    int32_t container = 0;
    // The rows were gathered from the inside out, so they are walked backwards: for source row 4
    // under row 2 of the top value they are {2, 0}, taken as 0, then 2, and row 4 is looked up
    // last. An ancestor that is not kept ends the walk at -1.
    for (auto at = rows.rbegin(); at != rows.rend() && container >= 0; ++at) {
        const int32_t row = m_rows->RowOf(container, *at);
        container = row < 0 ? -1 : m_rows->Child(container, row);
    }
    const int32_t row = container < 0 ? -1 : m_rows->RowOf(container, source.row());
    return row < 0 ? QModelIndex() : createIndex(row, source.column(), quintptr(container));
}

QModelIndex CKeyValueFilter::index(int row, int column, const QModelIndex &parent) const
{
    const int32_t container = containerOf(parent);
    if (container < 0 || row < 0 || column < 0 || column >= columnCount() ||
        uint32_t(row) >= m_rows->containers[size_t(container)].count)
        return {};
    return createIndex(row, column, quintptr(container));
}

QModelIndex CKeyValueFilter::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !m_rows || child.internalId() == 0)
        return {};
    const CFilterRows::Container &c = m_rows->containers[size_t(child.internalId())];
    // A container records its own row and the container that row stands in, which is all the
    // parent's index needs.
    return createIndex(c.row, 0, quintptr(c.parent));
}

QModelIndex CKeyValueFilter::sibling(int row, int column, const QModelIndex &index) const
{
    return index.isValid() ? this->index(row, column, parent(index)) : QModelIndex();
}

int CKeyValueFilter::rowCount(const QModelIndex &parent) const
{
    const int32_t container = containerOf(parent);
    return container < 0 ? 0 : int(m_rows->containers[size_t(container)].count);
}

int CKeyValueFilter::columnCount(const QModelIndex &) const
{
    return m_source->columnCount();
}

bool CKeyValueFilter::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags CKeyValueFilter::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractProxyModel::flags(index);
    // The tree asks each row it lays out whether it can have children; a
    // row that keeps none answers at once.
    if (index.isValid() && containerOf(index.siblingAtColumn(0)) < 0)
        f |= Qt::ItemNeverHasChildren;
    return f;
}
