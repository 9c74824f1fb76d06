// The comparison of the document with another file, on the tree's page:
// the differences listed beside the tree and marked on its rows, stepped
// through (F7, Shift+F7) in the tree or, with the text in front, in the
// text, and taken over from the other file one at a time, each one
// replacement of the text and one undo step, as the tree's own edits. Every
// change of the text is compared again on the worker a moment later; the
// marks show only while the comparison is of the text as it is.
#include "StructureView.h"

#include "DifferenceList.h"
#include "DifferenceMarks.h"
#include "Document.h"
#include "FrameWnd.h"
#include "PlistTreeModel.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "UserPrompt.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>


namespace {

// Typing pauses this long before the text is compared again.
constexpr int kCompareDelayMs = 300;

}  // namespace

void CStructureView::registerCompareCommands()
{
    const auto whenComparing = [this](CCmdUI &ui) { ui.Enable(IsComparing()); };
    OnCommand(ID_COMPARE_NEXT, [this] { stepDifference(1); });
    OnUpdateCommand(ID_COMPARE_NEXT, whenComparing);
    OnCommand(ID_COMPARE_PREVIOUS, [this] { stepDifference(-1); });
    OnUpdateCommand(ID_COMPARE_PREVIOUS, whenComparing);
    OnCommand(ID_COMPARE_TAKE, [this] { takeDifference(); });
    OnUpdateCommand(ID_COMPARE_TAKE, [this](CCmdUI &ui) {
        ui.Enable(IsComparing() && m_currentDifference && m_comparison &&
                  *m_currentDifference < m_comparison->differences.size());
    });
    OnCommand(ID_COMPARE_CLOSE, [this] { CloseComparison(); });
    OnUpdateCommand(ID_COMPARE_CLOSE, whenComparing);
}

void CStructureView::CompareWith(const QString &path, bool bringForward)
{
    CloseComparison();
    if (!m_pDifferences || !editor())
        return;
    m_comparePath = path;
    m_bringForward = bringForward;
    if (!m_pCompareCopy)
        m_pCompareCopy = std::make_unique<CSlicedTextCopy>([this](uint64_t ticket, CTextSnapshot copy) {
            m_compareAsked = ticket;
            m_pComparer->Compare(ticket, std::move(copy), m_other, m_comparePath);
        });
    if (!m_pCompareSoon) {
        m_pCompareSoon = new QTimer(this);
        m_pCompareSoon->setSingleShot(true);
        m_pCompareSoon->setInterval(kCompareDelayMs);
        connect(m_pCompareSoon, &QTimer::timeout, this, [this] { compareNow(); });
    }
    if (CFrameWnd *frame = GetParentFrame())
        m_pDifferences->CloseButton()->setDefaultAction(frame->CommandAction(ID_COMPARE_CLOSE));
    m_pDifferences->SetComparison(nullptr, LoadResString(IDS_COMPARE_STALE));
    m_pDifferences->show();
    compareNow();
}

void CStructureView::CloseComparison()
{
    if (m_pCompareSoon)
        m_pCompareSoon->stop();
    if (m_pCompareCopy)
        m_pCompareCopy->Stop();
    if (m_pComparer)
        m_pComparer->Cancel();
    m_compareAsked.reset();
    m_comparePath.clear();
    m_other.reset();
    m_currentDifference.reset();
    m_resumeAfter.reset();
    m_bringForward = false;
    if (m_pDifferences) {
        m_pDifferences->SetComparison(nullptr, QString());
        m_pDifferences->hide();
    }
    const bool shown = m_comparison.has_value();
    m_comparison.reset();
    if (shown) {
        if (CFrameWnd *frame = GetParentFrame()) {
            frame->SetIdleMessage(QString());
            frame->SetMessageText(QString());
        }
        if (m_pTree)
            m_pTree->viewport()->update();
    }
}

void CStructureView::compareSoon()
{
    if (IsComparing() && m_pCompareSoon) {
        // A copy of the text before is of no use.
        if (m_pCompareCopy)
            m_pCompareCopy->Stop();
        if (m_pDifferences && m_comparison)
            m_pDifferences->SetSummary(LoadResString(IDS_COMPARE_STALE));
        m_pCompareSoon->start();
    }
}

void CStructureView::compareNow()
{
    CScintillaWnd *e = editor();
    if (!e || !IsComparing() || (m_compareAsked && *m_compareAsked == m_changes))
        return;
    if (m_pCompareSoon)
        m_pCompareSoon->stop();
    if (m_pCompareCopy->IsRunning() && m_pCompareCopy->Ticket() == m_changes)
        return;
    // A copy for the worker, made a slice at a time so the window goes on:
    // the editor's buffer moves with every edit.
    if (!m_pCompareCopy->Start(*e, m_changes))
        return;  // no room for it now; the next change asks again
}

bool CStructureView::IsComparisonInStep()
{
    editor();
    return m_comparison && m_comparison->ticket == m_changes;
}

void CStructureView::FinishComparing()
{
    editor();
    if (!IsComparing() || IsComparisonInStep())
        return;
    compareNow();
    if (m_pCompareCopy)
        m_pCompareCopy->Finish();
    if (m_compareAsked && *m_compareAsked == m_changes)
        if (std::optional<CComparison> comparison = m_pComparer->Wait(m_changes))
            showComparison(std::move(*comparison));
}

void CStructureView::onCompared()
{
    std::optional<CComparison> comparison = m_pComparer->Take();
    editor();
    if (!comparison || !IsComparing())
        return;
    if (m_compareAsked && *m_compareAsked <= comparison->ticket)
        m_compareAsked.reset();
    // Of a text changed since: the newer text has its comparison coming.
    if (comparison->ticket != m_changes) {
        if (!comparison->other && m_other == nullptr && !comparison->error.isEmpty())
            showComparison(std::move(*comparison));
        else if (comparison->other)
            m_other = comparison->other;
        return;
    }
    showComparison(std::move(*comparison));
}

void CStructureView::showComparison(CComparison comparison)
{
    if (m_compareAsked && *m_compareAsked <= comparison.ticket)
        m_compareAsked.reset();
    if (!comparison.other) {
        // The other file cannot be compared at all: nothing to show.
        const QString message = LoadResString(IDS_COMPARE_NOT_READ).arg(m_comparePath, comparison.error);
        CloseComparison();
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_other = comparison.other;
    if (!comparison.error.isEmpty()) {
        // The document's text is no list now: the last comparison stays
        // listed until the text reads again.
        m_pDifferences->SetSummary(LoadResString(IDS_COMPARE_NOT_READ).arg(m_comparePath, comparison.error));
        return;
    }
    // A tree not yet built from this text takes the comparison's reading of
    // it, instead of reading the text again when it is shown.
    std::optional<CTreeReading> reading = std::exchange(comparison.reading, std::nullopt);
    if (reading && reading->list && reading->ticket == m_changes && !upToDate() &&
        !(m_asked && *m_asked == m_changes))
        show(std::move(*reading));
    reading.reset();
    m_comparison = std::move(comparison);
    m_currentDifference.reset();
    if (m_resumeAfter) {
        if (*m_resumeAfter > 0 && *m_resumeAfter <= m_comparison->differences.size())
            m_currentDifference = *m_resumeAfter - 1;
        m_resumeAfter.reset();
    }
    const QString summary = comparisonSummary();
    m_pDifferences->SetComparison(&*m_comparison, summary);
    if (m_currentDifference)
        m_pDifferences->SetCurrent(*m_currentDifference);
    // The counts stay in the status bar while nothing else is shown there.
    if (CFrameWnd *frame = GetParentFrame()) {
        frame->SetIdleMessage(summary);
        frame->SetMessageText(summary);
    }
    if (m_pTree)
        m_pTree->viewport()->update();
    if (std::exchange(m_bringForward, false) && m_showPage && !isVisible())
        m_showPage();
}

QString CStructureView::comparisonSummary() const
{
    const QString name = QFileInfo(m_comparePath).fileName();
    if (!m_comparison || m_comparison->differences.empty())
        return LoadResString(IDS_COMPARE_EQUAL).arg(name);
    const int64_t *n = m_comparison->counts;
    return LoadResString(IDS_COMPARE_COUNTS)
        .arg(name, QString::number(m_comparison->differences.size()), QString::number(n[0]),
             QString::number(n[1]), QString::number(n[2]), QString::number(n[3]));
}

void CStructureView::stepDifference(int delta)
{
    Refresh();
    FinishComparing();
    if (!IsComparisonInStep() || m_comparison->differences.empty())
        return;
    const size_t count = m_comparison->differences.size();
    size_t next;
    if (!m_currentDifference)
        next = delta > 0 ? 0 : count - 1;
    else
        next = (*m_currentDifference + count + size_t(delta > 0 ? 1 : count - 1)) % count;
    selectDifference(next);
}

void CStructureView::selectDifference(size_t index)
{
    Refresh();
    if (!IsComparisonInStep() || index >= m_comparison->differences.size())
        return;
    m_currentDifference = index;
    m_pDifferences->SetCurrent(index);
    const CShownDifference &difference = m_comparison->differences[index];
    if (difference.start < 0)
        return;
    SelectAtOffset(difference.start);
    m_pathOnActivate = m_pModel->PathOf(sourceIndex(m_pTree->currentIndex()));
    // With the text in front, the difference is selected there as well,
    // the caret at its start: the tree, brought to the front, selects the
    // caret's element, which is then this one.
    if (CScintillaWnd *e = editor(); e && !isVisible()) {
        e->MoveCaret(difference.start);
        e->Editor()->SendScintilla(QsciScintillaBase::SCI_SETSEL, difference.end, difference.start);
    }
    if (CFrameWnd *frame = GetParentFrame())
        frame->SetMessageText(QStringLiteral("%1/%2  %3")
                                  .arg(index + 1)
                                  .arg(m_comparison->differences.size())
                                  .arg(QString::fromUtf8(difference.line)));
}

void CStructureView::takeDifference()
{
    Refresh();
    FinishComparing();
    if (!IsComparisonInStep() || !m_currentDifference || !m_other ||
        *m_currentDifference >= m_comparison->differences.size())
        return;
    const CShownDifference difference = m_comparison->differences[*m_currentDifference];
    const QModelIndex at = m_pModel->IndexAtOffset(difference.start);
    int32_t start = 0, end = 0;
    if (difference.start < 0 || !m_pModel->RangeOf(at, start, end) || start != difference.start)
        return;
    const CTreePlace place = m_pModel->PlaceOf(at);
    const CTreeEdits edits = m_pModel->Edits();
    CTreeChange change;
    switch (difference.kind) {
    case CDiffKind::Removed:
        change = edits.Delete(place);
        break;
    case CDiffKind::Changed:
    case CDiffKind::TypeChanged:
        change = edits.TakeValue(place, m_other->list.get(), m_other->Text(), difference.other);
        break;
    case CDiffKind::Added: {
        QString key;
        if (g_ks.KsNodeGetType(difference.otherParent) == KS_TYPE_DICTIONARY) {
            int32_t length = 0;
            const char *name = g_ks.KsNodeGetKey(difference.otherParent, difference.otherIndex, &length);
            key = QString::fromUtf8(name, length);
        }
        change = edits.TakeEntry(place, difference.index, key, m_other->list.get(), m_other->Text(),
                                 difference.other);
        break;
    }
    }
    const size_t taken = *m_currentDifference;
    if (Apply(change))
        m_resumeAfter = taken;
}

QVariant CStructureView::markOf(const QModelIndex &index, int role)
{
    if (!m_comparison || !m_pModel || !IsComparisonInStep())
        return {};
    if (role == Qt::DecorationRole && index.column() != CPlistTreeModel::KeyColumn)
        return {};
    int32_t start = 0, end = 0;
    if (!m_pModel->RangeOf(index, start, end))
        return {};
    const auto it = m_comparison->byStart.find(start);
    if (it == m_comparison->byStart.end())
        return {};
    const CShownDifference &difference = m_comparison->differences[it->second];
    switch (role) {
    case Qt::BackgroundRole:
        return MarkBackground(difference.kind, m_pTree->palette());
    case Qt::DecorationRole:
        return MarkIcon(difference.kind);
    case Qt::ToolTipRole:
        return MarkName(difference.kind) + QLatin1Char('\n') + QString::fromUtf8(difference.line);
    default:
        return {};
    }
}
