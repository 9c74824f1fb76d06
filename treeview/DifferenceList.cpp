/*
 * Shows a comparison's differences as rows under a summary and passes the row the user picks to a
 * callback. The model keeps only a pointer and reads each row from the comparison when the view
 * asks, so the comparison must outlive its use here or be replaced first, by another or by null.
 * Row numbers are indexes into its differences, both in the callback and in SetCurrent.
 */
#include "DifferenceList.h"

#include "DifferenceMarks.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

void CDifferenceModel::SetComparison(const CComparison *comparison)
{
    // The reset makes the view drop its old indexes, and with them the current row.
    beginResetModel();
    m_comparison = comparison;
    endResetModel();
}

int CDifferenceModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children in a flat list.
    return parent.isValid() || !m_comparison ? 0 : int(m_comparison->differences.size());
}

QVariant CDifferenceModel::data(const QModelIndex &index, int role) const
{
    if (!m_comparison || !index.isValid() || size_t(index.row()) >= m_comparison->differences.size())
        return {};
    const CShownDifference &difference = m_comparison->differences[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(difference.line);
    case Qt::ToolTipRole:
        return MarkName(difference.kind);
    case Qt::DecorationRole:
        return MarkIcon(difference.kind);
    case Qt::BackgroundRole:
        return MarkBackground(difference.kind, QApplication::palette());
    default:
        return {};
    }
}

CDifferenceList::CDifferenceList(std::function<void(size_t)> chosen, QWidget *parent)
    : QWidget(parent), m_chosen(std::move(chosen))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *top = new QHBoxLayout;
    m_pSummary = new QLabel(this);
    m_pSummary->setWordWrap(true);
    top->addWidget(m_pSummary, 1);
    m_pClose = new QToolButton(this);
    m_pClose->setAutoRaise(true);
    top->addWidget(m_pClose);
    layout->addLayout(top);
    m_pList = new QListView(this);
    // Spares the view measuring each row of a long list.
    m_pList->setUniformItemSizes(true);
    m_pList->setModel(&m_model);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_pList, 1);
    // Enter arrives as activated and a click as clicked; a double click can send both, so the
    // callback may get the same row more than once.
    connect(m_pList, &QListView::activated, this, [this](const QModelIndex &at) { m_chosen(size_t(at.row())); });
    connect(m_pList, &QListView::clicked, this, [this](const QModelIndex &at) { m_chosen(size_t(at.row())); });
}

void CDifferenceList::SetComparison(const CComparison *comparison, const QString &summary)
{
    m_model.SetComparison(comparison);
    SetSummary(summary);
}

void CDifferenceList::SetSummary(const QString &summary)
{
    m_pSummary->setText(summary);
}

// Doesn't call m_chosen, which only activated and clicked do.
void CDifferenceList::SetCurrent(size_t index)
{
    const QModelIndex at = m_model.index(int(index));
    m_pList->setCurrentIndex(at);
    m_pList->scrollTo(at);
}
