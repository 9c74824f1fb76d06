#include "StructureView.h"

#include "Document.h"
#include "FrameWnd.h"
#include "KeyValueFilter.h"
#include "KestruneRef.h"
#include "PlistTreeModel.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "UserPrompt.h"
#include "resource.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSortFilterProxyModel>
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

// The line and column that the runtime's message names ("line L, column C").
std::optional<std::pair<long, long>> PlaceIn(const QString &message)
{
    static const QRegularExpression place(QStringLiteral("\\bline (\\d+), column (\\d+)"));
    const QRegularExpressionMatch match = place.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return std::make_pair(match.captured(1).toLong(), match.captured(2).toLong());
}

// The byte offset of a 1-based line and column, the column counted in
// characters as the runtime counts them.
long OffsetOf(std::string_view text, long line, long column)
{
    size_t at = 0;
    for (long l = 1; l < line && at < text.size(); ++at)
        if (text[at] == '\n')
            ++l;
    for (long c = 1; c < column && at < text.size() && text[at] != '\n'; ++c) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return long(at);
}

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
    m_pModel = std::make_unique<CPlistTreeModel>(
        [this](int32_t start, int32_t end, const std::string &text) { return replaceText(start, end, text); },
        [this](unsigned id, const QString &argument) { refuse(id, argument); });
    m_pProxy = std::make_unique<CKeyValueFilter>();
    m_pProxy->setRecursiveFilteringEnabled(true);
    m_pProxy->setSourceModel(m_pModel.get());

    m_pPage = new QWidget(this);
    auto *layout = new QVBoxLayout(m_pPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_pFilter = new QLineEdit(m_pPage);
    m_pFilter->setPlaceholderText(LoadResString(IDS_TREE_FILTER));
    m_pFilter->setClearButtonEnabled(true);
    layout->addWidget(m_pFilter);
    m_pStack = new QStackedWidget(m_pPage);
    layout->addWidget(m_pStack, 1);

    m_pTree = new QTreeView(m_pStack);
    m_pTree->setModel(m_pModel.get());
    // Every row has the same height, so a long array scrolls without the
    // view measuring rows it does not show.
    m_pTree->setUniformRowHeights(true);
    m_pTree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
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

    connect(m_pFilter, &QLineEdit::textChanged, this, [this](const QString &text) { applyFilter(text); });
    connect(m_pTree, &QTreeView::expanded, this, [this](const QModelIndex &at) {
        m_expanded.insert(m_pModel->PathOf(sourceIndex(at)).join(kPathSeparator));
    });
    connect(m_pTree, &QTreeView::collapsed, this, [this](const QModelIndex &at) {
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

void CStructureView::Refresh()
{
    CScintillaWnd *editor = m_editor ? m_editor() : nullptr;
    if (!editor || !m_pModel)
        return;
    const std::string_view text = editor->TextInPlace();
    const size_t hash = std::hash<std::string_view>()(text);
    if (m_built && hash == m_builtHash && text.size() == m_builtLength)
        return;
    m_built = true;
    m_builtHash = hash;
    m_builtLength = text.size();

    const QStringList selected = m_pModel->PathOf(sourceIndex(m_pTree->currentIndex()));
    CKsRef list;
    std::optional<QString> error;
    if (g_ks.KsPropertyListCreateFromXMLDataWithRanges && text.size() <= size_t(INT32_MAX)) {
        CKsRef data(g_ks.KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size())));
        KsStringRef message = nullptr;
        if (data)
            list.reset(g_ks.KsPropertyListCreateFromXMLDataWithRanges(nullptr, data.get(), 0, &message));
        CKsRef messageRef(message);
        if (messageRef)
            error = KsErrorText(messageRef.get());
    }
    m_pModel->SetList(std::move(list));
    ReturnFreedMemory();
    if (!m_pModel->HasList()) {
        const QString reason = error.value_or(QString());
        QString label = LoadResString(IDS_TREE_INVALID).arg(reason.toHtmlEscaped());
        m_errorOffset = -1;
        if (const auto place = PlaceIn(reason)) {
            m_errorOffset = OffsetOf(text, place->first, place->second);
            label += QStringLiteral("<br><br>") + LoadResString(IDS_TREE_GO_TO_ERROR).arg(place->first).arg(place->second);
        }
        m_pError->setText(label);
        m_pStack->setCurrentWidget(m_pError);
        return;
    }
    m_pStack->setCurrentWidget(m_pTree);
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
    const QModelIndex again = viewIndex(m_pModel->IndexOfPath(selected));
    if (again.isValid())
        m_pTree->setCurrentIndex(again);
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
    CScintillaWnd *editor = m_editor ? m_editor() : nullptr;
    int32_t start = 0, end = 0;
    if (editor && m_pModel->RangeOf(sourceIndex(m_pTree->currentIndex()), start, end))
        editor->MoveCaret(start);
    if (m_showText)
        m_showText();
}

void CStructureView::goToError()
{
    CScintillaWnd *editor = m_editor ? m_editor() : nullptr;
    if (editor && m_errorOffset >= 0)
        editor->MoveCaret(m_errorOffset);
    if (m_showText)
        m_showText();
}

void CStructureView::OnActivateView(bool activate, CView *activateView, CView *deactiveView)
{
    CView::OnActivateView(activate, activateView, deactiveView);
    CScintillaWnd *editor = m_editor ? m_editor() : nullptr;
    if (!editor || !m_pModel)
        return;
    if (activate && activateView == this) {
        Refresh();
        SelectAtOffset(editor->CaretPosition());
        m_pathOnActivate = m_pModel->PathOf(sourceIndex(m_pTree->currentIndex()));
        m_pTree->setFocus();
    } else if (!activate && deactiveView == this && m_pModel->HasList()) {
        // Only a row the user chose moves the caret; the caret's own element
        // leaves it where it was.
        const QModelIndex current = sourceIndex(m_pTree->currentIndex());
        int32_t start = 0, end = 0;
        if (m_pModel->PathOf(current) != m_pathOnActivate && m_pModel->RangeOf(current, start, end))
            editor->MoveCaret(start);
    }
}

void CStructureView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // A list opened while this page is in front would otherwise go on
    // showing the tree of the one before; once the XML view holds the new
    // text (it is updated in the same round), the tree is built from it.
    CFrameWnd *frame = GetParentFrame();
    if (frame && frame->GetActiveView() == this)
        QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
}

bool CStructureView::replaceText(int32_t start, int32_t end, const std::string &text)
{
    CScintillaWnd *editor = m_editor ? m_editor() : nullptr;
    if (!editor)
        return false;
    // Ranges of an older text would replace the wrong bytes: the tree is
    // brought up to date instead, and the user edits the row again.
    const std::string_view now = editor->TextInPlace();
    if (now.size() != m_builtLength || std::hash<std::string_view>()(now) != m_builtHash) {
        QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
        return false;
    }
    editor->ReplaceRange(start, end, text);
    // The tree is the runtime's reading of the new text; the edit's row
    // stays selected by its path. The model is reset only once the edit
    // has returned to the view that asked for it.
    QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
    return true;
}

void CStructureView::refuse(unsigned id, const QString &argument)
{
    QString text = LoadResString(id);
    if (!argument.isNull())
        text = text.arg(argument);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CStructureView::applyFilter(const QString &text)
{
    const QStringList selected = m_pModel->PathOf(sourceIndex(m_pTree->currentIndex()));
    if (text.isEmpty()) {
        m_pTree->setModel(m_pModel.get());
    } else {
        m_pProxy->SetWanted(text);
        m_pTree->setModel(m_pProxy.get());
        m_pTree->expandAll();
    }
    const QModelIndex again = viewIndex(m_pModel->IndexOfPath(selected));
    if (again.isValid())
        m_pTree->setCurrentIndex(again);
}

void CStructureView::registerCommands()
{
    const auto editor = [this] { return m_editor ? m_editor() : nullptr; };
    // One undo history: the editor's, whichever page is in front.
    OnCommand(ID_EDIT_UNDO, [this, editor] {
        if (CScintillaWnd *e = editor(); e && e->CanUndo()) {
            e->Undo();
            Refresh();
        }
    });
    OnUpdateCommand(ID_EDIT_UNDO, [editor](CCmdUI &ui) { CScintillaWnd *e = editor(); ui.Enable(e && e->CanUndo()); });
    OnCommand(ID_EDIT_REDO, [this, editor] {
        if (CScintillaWnd *e = editor(); e && e->CanRedo()) {
            e->Redo();
            Refresh();
        }
    });
    OnUpdateCommand(ID_EDIT_REDO, [editor](CCmdUI &ui) { CScintillaWnd *e = editor(); ui.Enable(e && e->CanRedo()); });
}
