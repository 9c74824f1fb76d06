#pragma once
// Shows only the rows whose key or value holds the typed text, with their
// parents, so a match is seen where it stands in the list.
#include <QSortFilterProxyModel>

class CKeyValueFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetWanted(const QString &text);

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

private:
    QString m_wanted;
};
