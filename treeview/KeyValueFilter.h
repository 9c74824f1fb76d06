#pragma once
// Shows only the rows a filter keeps (CFilterRows: the rows whose key or
// value holds the typed text, with their parents), in the order of the
// list. The rows are worked out elsewhere, off the window's thread, and
// handed over whole: taking them in is one reset, never a row-by-row
// removal, so a filter that keeps a hundred thousand rows costs the window
// no more than one that keeps ten. Until the first rows are in, and once
// the list below has been read again, it shows nothing.
#include "TreeFilter.h"

#include <QAbstractProxyModel>

#include <memory>
#include <vector>

class CPlistTreeModel;

class CKeyValueFilter : public QAbstractProxyModel {
public:
    explicit CKeyValueFilter(CPlistTreeModel *source, QObject *parent = nullptr);

    // Shows rows, which must have been worked out from the list the model
    // shows now; null shows nothing.
    void SetRows(std::shared_ptr<const CFilterRows> rows);
    const CFilterRows *Rows() const { return m_rows.get(); }
    std::shared_ptr<const CFilterRows> SharedRows() const { return m_rows; }
    // The container kept whose rows index's children are (its number in
    // Rows()); -1 for a row that keeps none.
    int32_t ContainerAt(const QModelIndex &index) const { return containerOf(index.siblingAtColumn(0)); }

    QModelIndex mapToSource(const QModelIndex &proxy) const override;
    QModelIndex mapFromSource(const QModelIndex &source) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;

private:
    // The container whose rows parent's children are: 0 above the top
    // value; -1 for a row that keeps none.
    int32_t containerOf(const QModelIndex &parent) const;
    QModelIndex sourceOf(int32_t container) const;

    CPlistTreeModel *m_source;
    std::shared_ptr<const CFilterRows> m_rows;
    // Each container's row in the model, found when first asked.
    mutable std::vector<QModelIndex> m_sourceOf;
};
