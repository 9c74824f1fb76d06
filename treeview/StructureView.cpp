#include "StructureView.h"

#include "DifferenceList.h"
#include "Document.h"
#include "FrameWnd.h"
#include "KeyValueFilter.h"
#include "KestruneRef.h"
#include "ListText.h"
#include "PlistTreeModel.h"
#include "TreeItemDelegate.h"
#include "TreeReader.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "UserPrompt.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#ifdef __GLIBC__
#include <malloc.h>
#endif

IMPLEMENT_DYNCREATE(CStructureView)

namespace {

// Joins a row's path into one key of the expanded set; no key holds it.
const QChar kPathSeparator(0x1F);

// Reading a large list grows and drops many blocks of the allocator's heap
// between the blocks the list keeps, and an earlier list leaves more holes:
// without this the pages of those holes stay with the process, as large as
// the list itself.
void ReturnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

CStructureView::CStructureView()
{
    registerCommands();
    registerCompareCommands();
}

CStructureView::~CStructureView()
{
    if (m_pTree)
        m_pTree->setModel(nullptr);
}

int CStructureView::OnCreate(CCreateContext *context)
{
    if (CView::OnCreate(context) == -1)
        return -1;
    m_pReader = std::make_unique<CTreeReader>();
    m_pCopy = std::make_unique<CSlicedTextCopy>([this](uint64_t ticket, CTextSnapshot copy) {
        m_asked = ticket;
        m_pReader->Read(ticket, std::move(copy));
    });
    connect(m_pReader.get(), &CTreeReader::ready, this, [this] { onRead(); });
    m_pModel = std::make_unique<CPlistTreeModel>([this](const CTreeChange &change) { return Apply(change); },
                                                 [this] {
                                                     CScintillaWnd *e = editor();
                                                     return e ? e->TextInPlace() : std::string_view();
                                                 });
    m_pProxy = std::make_unique<CKeyValueFilter>(m_pModel.get());
    m_pFilterWalk = std::make_unique<CTreeFilter>();
    connect(m_pFilterWalk.get(), &CTreeFilter::ready, this, [this] { onFiltered(); });

    m_pPage = new QWidget(this);
    auto *layout = new QVBoxLayout(m_pPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_pFilter = new QLineEdit(m_pPage);
    m_pFilter->setPlaceholderText(LoadResString(IDS_TREE_FILTER));
    layout->addWidget(m_pFilter);
    // The tree, and beside it the differences of a comparison while one is open.
    m_pSplit = new QSplitter(Qt::Horizontal, m_pPage);
    layout->addWidget(m_pSplit, 1);
    m_pStack = new QStackedWidget(m_pSplit);
    m_pSplit->addWidget(m_pStack);
    m_pDifferences = new CDifferenceList([this](size_t index) { selectDifference(index); }, m_pSplit);
    m_pSplit->addWidget(m_pDifferences);
    m_pSplit->setStretchFactor(0, 3);
    m_pSplit->setStretchFactor(1, 2);
    m_pDifferences->hide();
    m_pComparer = std::make_unique<CComparisonReader>();
    connect(m_pComparer.get(), &CComparisonReader::ready, this, [this] { onCompared(); });
    m_pModel->SetMarks([this](const QModelIndex &index, int role) { return markOf(index, role); });

    m_pTree = new QTreeView(m_pStack);
    m_pTree->setModel(m_pModel.get());
    // Every row has the same height, so a long array scrolls without the
    // view measuring rows it does not show.
    m_pTree->setUniformRowHeights(true);
    m_pTree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    m_pTree->setItemDelegate(new CTreeItemDelegate(
        [this](unsigned id, const QString &argument) { refuse(id, {argument}); }, m_pTree));
    // Rows move by drag and drop within the tree; the model makes each
    // move an edit of the text.
    m_pTree->setDragDropMode(QAbstractItemView::DragDrop);
    m_pTree->setDefaultDropAction(Qt::MoveAction);
    m_pTree->setDragEnabled(true);
    m_pTree->setAcceptDrops(true);
    m_pTree->setDropIndicatorShown(true);
    m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = CreateContextMenu(m_pTree);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_pTree->viewport()->mapToGlobal(at));
    });
    m_pTree->installEventFilter(this);
    m_pTree->viewport()->installEventFilter(this);
    m_pTree->header()->setStretchLastSection(true);
    m_pTree->setColumnWidth(CPlistTreeModel::KeyColumn, 220);
    m_pTree->setColumnWidth(CPlistTreeModel::TypeColumn, 90);
    m_pStack->addWidget(m_pTree);

    m_pError = new QLabel(m_pStack);
    m_pError->setAlignment(Qt::AlignCenter);
    m_pError->setWordWrap(true);
    m_pError->setTextFormat(Qt::RichText);
    connect(m_pError, &QLabel::linkActivated, this, [this] { goToError(); });
    m_pStack->addWidget(m_pError);

    // The filter's containers open as they come into sight, once the
    // scrolling that brought them is done.
    connect(m_pTree->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (std::exchange(m_openSoon, true))
            return;
        QMetaObject::invokeMethod(this, [this] {
            m_openSoon = false;
            openInSight();
        }, Qt::QueuedConnection);
    });
    connect(m_pFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The clear button shows only beside a text, and finding its icon
        // in the icon theme takes thousands of file lookups: not at start-up.
        if (!text.isEmpty() && !m_pFilter->isClearButtonEnabled())
            m_pFilter->setClearButtonEnabled(true);
        applyFilter(text);
    });
    // The rows expanded in the whole tree; the filter's are its own.
    connect(m_pTree, &QTreeView::expanded, this, [this](const QModelIndex &at) {
        if (!filtering())
            m_expanded.insert(m_pModel->PathOf(sourceIndex(at)).join(kPathSeparator));
    });
    connect(m_pTree, &QTreeView::collapsed, this, [this](const QModelIndex &at) {
        if (!filtering())
            m_expanded.remove(m_pModel->PathOf(sourceIndex(at)).join(kPathSeparator));
    });
    return 0;
}

void CStructureView::resizeEvent(QResizeEvent *event)
{
    CView::resizeEvent(event);
    if (m_pPage)
        m_pPage->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CStructureView::SetEditor(std::function<CScintillaWnd *()> editor, std::function<void()> showText)
{
    m_editor = std::move(editor);
    m_showText = std::move(showText);
}

bool CStructureView::IsShowingError() const
{
    return m_pStack && m_pStack->currentWidget() == m_pError;
}

QModelIndex CStructureView::viewIndex(const QModelIndex &source) const
{
    return m_pTree->model() == m_pProxy.get() ? m_pProxy->mapFromSource(source) : source;
}

QModelIndex CStructureView::sourceIndex(const QModelIndex &view) const
{
    return m_pTree->model() == m_pProxy.get() ? m_pProxy->mapToSource(view) : view;
}

CScintillaWnd *CStructureView::editor()
{
    CScintillaWnd *e = m_editor ? m_editor() : nullptr;
    if (e && e != m_counted && e->Editor()) {
        // Every change of the text, typed, undone or made here, passes the
        // editor's notice of a change; counting them tells whether the tree
        // still is the text's reading without looking at the text.
        m_counted = e;
        ++m_changes;
        connect(e->Editor(), &QsciScintillaBase::SCN_MODIFIED, this, [this] {
            ++m_changes;
            // The tree's ranges are of the text before: no edit may use them.
            if (m_pModel)
                m_pModel->SetInStep(false);
            // Nor is a copy of it any use: an edit in the tree asks for a
            // reading of its own, anything else waits until the tree is next
            // looked at.
            if (m_pCopy)
                m_pCopy->Stop();
            compareSoon();
        });
    }
    return e;
}

bool CStructureView::upToDate()
{
    editor();
    return m_built && m_builtChanges == m_changes;
}

bool CStructureView::IsInStep()
{
    return upToDate();
}

void CStructureView::Refresh()
{
    readNow();
    // Whoever wants the tree in step now comes after the commands that
    // were given before and wait for it: each runs on the tree the one
    // before it left.
    while (!m_pending.empty() && upToDate()) {
        runPending();
        readNow();
    }
}

void CStructureView::readNow()
{
    CScintillaWnd *e = editor();
    if (!e || !m_pModel || upToDate())
        return;
    // A copy on its way is slower than reading the text where it is.
    m_pCopy->Stop();
    FinishReading();
    if (!upToDate()) {
        show(ReadTree(m_changes, e->TextInPlace()));
        // While filtering it waits for its rows; the caller wants it now.
        if (m_pHeldReading)
            FinishFiltering();
    }
}

void CStructureView::FinishReading()
{
    editor();
    if (m_pCopy)
        m_pCopy->Finish();
    if (m_asked && *m_asked == m_changes)
        if (std::optional<CTreeReading> reading = m_pReader->Wait(*m_asked))
            show(std::move(*reading));
    // A reading held for its filter's rows: the commands want the tree in step.
    if (m_pHeldReading)
        FinishFiltering();
}

void CStructureView::rebuildSoon()
{
    CScintillaWnd *e = editor();
    if (!e || !m_pModel || upToDate())
        return;
    // Nothing of this text's history shown yet: nothing to show meanwhile.
    if (!m_built) {
        Refresh();
        return;
    }
    if ((m_asked && *m_asked == m_changes) || m_pCopy->IsRunning())
        return;
    // A copy for the worker: the editor's buffer moves with every edit.
    // Without room for one, the text is read where it is, as before.
    if (!m_pCopy->Start(*e, m_changes))
        Refresh();
}

void CStructureView::onRead()
{
    std::optional<CTreeReading> reading = m_pReader->Take();
    if (!reading)
        return;
    editor();
    // A reading of a text changed since is of no use; the newer text has
    // its own reading asked for, or gets one when the tree is next needed.
    if (reading->ticket != m_changes)
        return;
    show(std::move(*reading));
}

void CStructureView::show(CTreeReading reading)
{
    CScintillaWnd *e = editor();
    if (!e)
        return;
    if (m_asked && *m_asked <= reading.ticket)
        m_asked.reset();
    // While filtering, the new list is swapped in with its rows, once they
    // are worked out; the tree shown stays until then.
    if (filtering() && reading.list) {
        m_pHeldReading = std::make_unique<CTreeReading>(std::move(reading));
        startFilter(m_pHeldReading->list);
        return;
    }
    m_pHeldReading.reset();
    showReading(std::move(reading));
}

void CStructureView::showReading(CTreeReading reading)
{
    m_built = true;
    m_builtChanges = reading.ticket;
    // The commands that waited for this reading run once it is shown,
    // with the row it selects (and the filter's rows it comes with).
    if (!m_pending.empty())
        QMetaObject::invokeMethod(this, [this] { runPending(); }, Qt::QueuedConnection);

    // The row an edit asked for, unless the user chose another in the
    // tree shown while the new one was read.
    QStringList selected = m_pModel->PathOf(sourceIndex(m_pTree->currentIndex()));
    if (!m_selectAfter.isEmpty() && selected == m_selectedAtEdit)
        selected = m_selectAfter;
    m_selectAfter.clear();
    m_pModel->SetList(std::move(reading.list));
    m_pModel->SetInStep(reading.ticket == m_changes);
    ReturnFreedMemory();
    if (!m_pModel->HasList()) {
        QString label = LoadResString(IDS_TREE_INVALID).arg(reading.error.toHtmlEscaped());
        m_errorOffset = reading.errorOffset;
        if (const std::optional<CTextPlace> place = ErrorPlace(reading.error))
            label += QStringLiteral("<br><br>") + LoadResString(IDS_TREE_GO_TO_ERROR).arg(place->line).arg(place->column);
        m_pError->setText(label);
        m_pStack->setCurrentWidget(m_pError);
        return;
    }
    m_pStack->setCurrentWidget(m_pTree);
    // The marks are of the text the tree now reads, if the comparison is.
    m_pTree->viewport()->update();
    // The page came to the front before this reading: the caret's element,
    // unless the user chose another row in the tree shown meanwhile.
    if (std::exchange(m_selectCaret, false) && selected == m_pathOnActivate && m_pModel->IsInStep()) {
        if (CScintillaWnd *e = editor())
            selected = m_pModel->PathOf(m_pModel->IndexAtOffset(e->CaretPosition()));
        m_pathOnActivate = selected;
    }
    if (filtering()) {
        // Shown once the rows kept of the new list are in (onFiltered).
        if (!selected.isEmpty())
            m_filterSelect = selected;
        return;
    }
    restoreExpanded();
    selectPath(selected);
}

void CStructureView::restoreExpanded()
{
    // Parents before their children, so each path is expanded from the top.
    QStringList paths(m_expanded.begin(), m_expanded.end());
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) { return a.size() < b.size(); });
    m_expanded.clear();
    for (const QString &path : paths) {
        const QModelIndex at = viewIndex(m_pModel->IndexOfPath(path.split(kPathSeparator)));
        if (at.isValid())
            m_pTree->expand(at);
    }
    if (!m_pTree->isExpanded(viewIndex(m_pModel->index(0, 0))))
        m_pTree->expand(viewIndex(m_pModel->index(0, 0)));
}

void CStructureView::selectPath(const QStringList &path)
{
    const QModelIndex again = viewIndex(m_pModel->IndexOfPath(path));
    if (again.isValid()) {
        for (QModelIndex p = again.parent(); p.isValid(); p = p.parent())
            m_pTree->expand(p);
        m_pTree->setCurrentIndex(again);
        m_pTree->scrollTo(again);
    }
}

void CStructureView::selectCaretRow()
{
    // A text changed since the tree was built is read on the worker, as
    // after an edit, so the page comes to the front at once with the tree
    // it showed; the caret's element is selected once the new one is in.
    // Only the first showing reads here: there is nothing to show meanwhile.
    if (m_built && !upToDate()) {
        m_selectCaret = true;
        rebuildSoon();
        return;
    }
    Refresh();
    if (CScintillaWnd *e = editor())
        SelectAtOffset(e->CaretPosition());
}

void CStructureView::SelectAtOffset(long offset)
{
    if (!m_pModel->HasList())
        return;
    const QModelIndex at = viewIndex(m_pModel->IndexAtOffset(offset));
    if (!at.isValid())
        return;
    for (QModelIndex p = at.parent(); p.isValid(); p = p.parent())
        m_pTree->expand(p);
    m_pTree->setCurrentIndex(at);
    m_pTree->scrollTo(at);
}

void CStructureView::ShowInText()
{
    Refresh();
    CScintillaWnd *e = editor();
    int32_t start = 0, end = 0;
    if (e && m_pModel->RangeOf(sourceIndex(m_pTree->currentIndex()), start, end))
        e->MoveCaret(start);
    if (m_showText)
        m_showText();
}

void CStructureView::goToError()
{
    CScintillaWnd *e = editor();
    if (e && m_errorOffset >= 0)
        e->MoveCaret(m_errorOffset);
    if (m_showText)
        m_showText();
}

void CStructureView::OnActivateView(bool activate, CView *activateView, CView *deactiveView)
{
    CView::OnActivateView(activate, activateView, deactiveView);
    CScintillaWnd *editor = this->editor();
    if (!editor || !m_pModel)
        return;
    if (activate && activateView == this) {
        selectCaretRow();
        m_pathOnActivate = m_pModel->PathOf(sourceIndex(m_pTree->currentIndex()));
        m_pTree->setFocus();
    } else if (!activate && deactiveView == this) {
        // The commands given on this page are done before the keys of the
        // next one.
        if (!m_pending.empty())
            Refresh();
        // Only a row the user chose moves the caret; the caret's own element
        // leaves it where it was. The row is found in the tree of the text.
        const QStringList chosen = m_pModel->PathOf(sourceIndex(m_pTree->currentIndex()));
        if (m_pModel->HasList() && chosen != m_pathOnActivate) {
            Refresh();
            int32_t start = 0, end = 0;
            if (m_pModel->RangeOf(m_pModel->IndexOfPath(chosen), start, end))
                editor->MoveCaret(start);
        }
    }
}

void CStructureView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // Another list in the document: the comparison was of the one before.
    CloseComparison();
    // A new list: the editor may have been handed a new document whole,
    // which no change notice announces, so the tree is built again. It
    // counts as a change: a reading or copy of the list before is of no use.
    m_built = false;
    ++m_changes;
    // Commands given on the list before are not for this one.
    m_pending.clear();
    showPending();
    if (m_pCopy)
        m_pCopy->Stop();
    m_asked.reset();
    // Nor is a reading of it held for the filter's rows, nor those rows.
    m_pHeldReading.reset();
    ++m_filterTicket;
    if (m_pModel)
        m_pModel->SetInStep(false);
    // A list opened while this page is in front would otherwise go on
    // showing the tree of the one before; once the XML view holds the new
    // text (it is updated in the same round), the tree is built from it.
    CFrameWnd *frame = GetParentFrame();
    if (frame && frame->GetActiveView() == this)
        QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
}

bool CStructureView::Apply(const CTreeChange &change)
{
    if (change.refusal) {
        refuse(change.refusal, change.arguments);
        return false;
    }
    CScintillaWnd *e = editor();
    if (!e || change.edits.empty())
        return false;
    // Ranges of an older text would replace the wrong bytes. Every command
    // brings the tree in step before it looks at it, and the model takes
    // no edit while it is not, so this is the last guard only.
    if (!upToDate())
        return false;
    if (change.edits.size() == 1) {
        const CTextEdit &only = change.edits.front();
        e->ReplaceRange(only.start, only.end, only.text);
    } else {
        std::vector<CScintillaWnd::Replacement> replacements;
        replacements.reserve(change.edits.size());
        for (const CTextEdit &edit : change.edits)
            replacements.push_back({edit.start, edit.end, edit.text});
        e->ReplaceRanges(replacements);
    }
    // The tree is the runtime's reading of the new text, read on the
    // worker while the tree shown stays; the edit's row is selected by its
    // path once it is in. Asked for only once the edit has returned to the
    // view that made it.
    m_selectAfter = change.select;
    m_selectedAtEdit = m_pModel->PathOf(sourceIndex(m_pTree->currentIndex()));
    QMetaObject::invokeMethod(this, [this] { rebuildSoon(); }, Qt::QueuedConnection);
    return true;
}

void CStructureView::FollowCaret()
{
    CScintillaWnd *e = editor();
    if (!e || !m_pStack || !isVisible())
        return;
    Refresh();
    SelectAtOffset(e->CaretPosition());
    m_pathOnActivate = m_pModel->PathOf(sourceIndex(m_pTree->currentIndex()));
}

void CStructureView::refuse(unsigned id, const QStringList &arguments)
{
    // All at once, so a "%2" in what the user typed stays as typed.
    const QString text = LoadResString(id);
    const QString arg1 = arguments.value(0), arg2 = arguments.value(1), arg3 = arguments.value(2);
    switch (arguments.size()) {
    case 0: m_refusals.push_back(text); break;
    case 1: m_refusals.push_back(text.arg(arg1)); break;
    case 2: m_refusals.push_back(text.arg(arg1, arg2)); break;
    default: m_refusals.push_back(text.arg(arg1, arg2, arg3)); break;
    }
    // Told once the refused edit has returned. A message box runs an event
    // loop of its own: shown from inside an item editor's commit, it lets
    // the view close and delete that editor under the commit, which then
    // goes on with it.
    if (!m_bTelling && m_refusals.size() == 1)
        QMetaObject::invokeMethod(this, [this] { tellRefusals(); }, Qt::QueuedConnection);
}

void CStructureView::tellRefusals()
{
    // One box at a time: a refusal made while one is shown waits its turn.
    const QScopedValueRollback telling(m_bTelling, true);
    while (!m_refusals.isEmpty())
        AfxMessageBox(m_refusals.takeFirst(), MB_OK | MB_ICONEXCLAMATION);
}
