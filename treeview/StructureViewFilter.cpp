// The structure view's filter. Each text typed asks the worker for the rows
// it keeps and the window goes on with the rows it shows; the answer for
// the newest text (an older one is dropped) is swapped in whole, with every
// container it keeps opened. A list read again while filtering is swapped
// in with its own rows. The whole tree, its expanded rows and its selection
// are kept aside meanwhile and come back when the filter is cleared; a row
// chosen while filtering is selected there instead.
#include "StructureView.h"

#include "KeyValueFilter.h"
#include "PlistTreeModel.h"
#include "TreeFilter.h"
#include "TreeReader.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>

bool CStructureView::filtering() const
{
    return m_pFilter && !m_pFilter->text().isEmpty();
}

void CStructureView::applyFilter(const QString &text)
{
    const bool wasFiltering = m_pTree->model() == m_pProxy.get();
    if (!wasFiltering && !m_pHeldReading)
        m_filterSelect = m_pModel->PathOf(m_pTree->currentIndex());
    else
        rememberFilterSelection();
    if (!text.isEmpty()) {
        startFilter(m_pHeldReading ? m_pHeldReading->list : m_pModel->SharedList());
        return;
    }
    ++m_filterTicket;
    m_pFilterWalk->Cancel();
    m_filterPending = false;
    // A reading held for its rows is shown as it is.
    if (m_pHeldReading) {
        std::unique_ptr<CTreeReading> held = std::move(m_pHeldReading);
        showReading(std::move(*held));
    }
    if (wasFiltering)
        showWhole();
}

void CStructureView::startFilter(std::shared_ptr<KsObject> list)
{
    ++m_filterTicket;
    if (!list) {
        m_filterPending = false;
        return;
    }
    m_filterPending = true;
    // A key that adds to the text shown: only the rows kept now can hold it.
    std::shared_ptr<const CFilterRows> within = m_pProxy->SharedRows();
    const QString text = m_pFilter->text();
    if (!within || within->list != list.get() || !text.contains(within->text, Qt::CaseInsensitive))
        within.reset();
    m_pFilterWalk->Start(m_filterTicket, std::move(list), text, std::move(within));
}

void CStructureView::onFiltered()
{
    auto answer = m_pFilterWalk->Take();
    if (!answer || answer->first != m_filterTicket || !filtering())
        return;  // for a text or a list before: of no use
    if (m_pHeldReading) {
        std::unique_ptr<CTreeReading> held = std::move(m_pHeldReading);
        showReading(std::move(*held));
    }
    showFiltered(std::move(answer->second));
}

void CStructureView::FinishFiltering()
{
    if (!m_filterPending)
        return;
    std::shared_ptr<const CFilterRows> rows = m_pFilterWalk->Wait(m_filterTicket);
    if (m_pHeldReading) {
        std::unique_ptr<CTreeReading> held = std::move(m_pHeldReading);
        showReading(std::move(*held));
    }
    if (rows)
        showFiltered(std::move(rows));
}

void CStructureView::rememberFilterSelection()
{
    if (m_pTree->model() != m_pProxy.get())
        return;
    const QStringList current = m_pModel->PathOf(sourceIndex(m_pTree->currentIndex()));
    if (m_pTree->currentIndex().isValid() && current != m_filterSelected)
        m_filterSelect = current;
}

void CStructureView::showFiltered(std::shared_ptr<const CFilterRows> rows)
{
    m_filterPending = false;
    // Rows name the nodes of the list they were worked out from: of any
    // other list they are of no use, and it gets rows of its own.
    if (rows && rows->list != m_pModel->List()) {
        if (filtering())
            startFilter(m_pModel->SharedList());
        return;
    }
    rememberFilterSelection();
    m_opened.assign(rows ? rows->containers.size() : 0, false);
    m_pProxy->SetRows(std::move(rows));
    if (m_pTree->model() != m_pProxy.get())
        showModel(m_pProxy.get());
    const QModelIndex again = viewIndex(m_pModel->IndexOfPath(m_filterSelect));
    m_filterSelected = again.isValid() ? m_filterSelect : QStringList();
    if (again.isValid()) {
        for (QModelIndex p = again.parent(); p.isValid(); p = p.parent())
            m_pTree->expand(p);
        m_pTree->setCurrentIndex(again);
        m_pTree->scrollTo(again);
    }
    openInSight();
}

void CStructureView::openInSight()
{
    // Every match in view: each container the filter keeps opens the first
    // time it comes into sight. Opening all at once would lay out every
    // row kept, a million on a large list; one the user closed stays closed.
    if (m_pTree->model() != m_pProxy.get() || !m_pProxy->Rows())
        return;
    const int bottom = m_pTree->viewport()->height();
    for (QModelIndex at = m_pTree->indexAt(QPoint(0, 0)); at.isValid() && m_pTree->visualRect(at).top() < bottom;
         at = m_pTree->indexBelow(at)) {
        const int32_t container = m_pProxy->ContainerAt(at);
        if (container > 0 && !m_opened[size_t(container)]) {
            m_opened[size_t(container)] = true;
            m_pTree->expand(at);
        }
    }
}

void CStructureView::showModel(QAbstractItemModel *model)
{
    // The tree makes a selection model for each model it is given and
    // leaves the one before to whoever made it: here, to go with it.
    QItemSelectionModel *before = m_pTree->selectionModel();
    m_pTree->setModel(model);
    delete before;
}

void CStructureView::showWhole()
{
    showModel(m_pModel.get());
    m_pProxy->SetRows(nullptr);
    restoreExpanded();
    selectPath(m_filterSelect);
}
