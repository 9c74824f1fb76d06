#pragma once
// The list of differences beside the tree: one row a difference, marked as
// its rows in the tree are, in the comparison's order, above it the counts
// and a button that closes the comparison. Rows are made as they are shown,
// so a comparison of two unrelated large lists costs only the rows on the
// screen.
#include "ComparisonReader.h"

#include <QAbstractListModel>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;
class QToolButton;

class CDifferenceModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void SetComparison(const CComparison *comparison);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const CComparison *m_comparison = nullptr;
};

class CDifferenceList : public QWidget {
public:
    // chosen: the user picked the difference at that index.
    CDifferenceList(std::function<void(size_t)> chosen, QWidget *parent = nullptr);

    // Shows comparison (kept by the caller while shown), or nothing.
    void SetComparison(const CComparison *comparison, const QString &summary);
    void SetSummary(const QString &summary);
    void SetCurrent(size_t index);
    QListView *List() const { return m_pList; }
    QLabel *Summary() const { return m_pSummary; }
    QToolButton *CloseButton() const { return m_pClose; }

private:
    std::function<void(size_t)> m_chosen;
    CDifferenceModel m_model;
    QLabel *m_pSummary = nullptr;
    QToolButton *m_pClose = nullptr;
    QListView *m_pList = nullptr;
};
