/*
 * Accepts a source row when its key or its whole value contains the wanted text, ignoring case.
 */
#include "KeyValueFilter.h"

#include "PlistTreeModel.h"

void CKeyValueFilter::SetWanted(const QString &text)
{
    m_wanted = text;
    invalidateFilter();
}

// An empty wanted text is contained in every string, so it accepts every row.
bool CKeyValueFilter::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    for (int column : {int(CPlistTreeModel::KeyColumn), int(CPlistTreeModel::ValueColumn)}) {
        const QModelIndex at = sourceModel()->index(row, column, parent);
        if (sourceModel()->data(at, CPlistTreeModel::TextRole).toString().contains(m_wanted, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
