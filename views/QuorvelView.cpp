#include "QuorvelView.h"

#include "Bitmaps.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FrameWnd.h"
#include "ResourceManager.h"
#include "StructureView.h"
#include "UserPrompt.h"
#include "XmlView.h"
#include "resource.h"

#include <QResizeEvent>

IMPLEMENT_DYNCREATE(CQuorvelView)

CQuorvelView::CQuorvelView()
{
    // The comparison is the tree page's, and its commands work from either
    // page: they go to the tree's page whichever is in front.
    OnCommand(ID_FILE_COMPARE, [this] {
        QString filter;
        if (CDocument *doc = GetDocument(); doc && doc->GetDocTemplate())
            filter = doc->GetDocTemplate()->FileDialogFilter();
        const QString path = UserPrompt().GetOpenFileName(LoadResString(IDS_COMPARE_TITLE), filter);
        if (!path.isEmpty())
            CompareWith(path);
    });
    OnUpdateCommand(ID_FILE_COMPARE, [this](CCmdUI &ui) {
        ui.Enable(GetStructureView() && GetXmlView() && GetXmlView()->GetEditor());
    });
    OnCommandRange(ID_COMPARE_FIRST, ID_COMPARE_LAST, [this](unsigned id) {
        if (CStructureView *tree = GetStructureView())
            tree->OnCmdMsg(id, nullptr);
    });
    OnUpdateCommandRange(ID_COMPARE_FIRST, ID_COMPARE_LAST, [this](CCmdUI &ui) {
        CStructureView *tree = GetStructureView();
        if (!tree || !tree->OnCmdMsg(ui.m_nID, &ui))
            ui.Enable(false);
    });
}

void CQuorvelView::CompareWith(const QString &path)
{
    CStructureView *tree = GetStructureView();
    if (!tree)
        return;
    tree->CompareWith(path, true);
}

CQuorvelView::~CQuorvelView()
{
    // The callback holds this, and the tab control is a member that is destroyed only after this
    // body has run. Clearing it keeps a selection change during that teardown from calling into a
    // view already partly gone.
    m_wndTabControl.m_onSelChange = nullptr;
}

int CQuorvelView::OnCreate(CCreateContext *context)
{
    if (CView::OnCreate(context) == -1)
        return -1;
    m_wndTabControl.Create(this, IDC_TAB_CONTROL);
    m_wndTabControl.setGeometry(rect());
    m_wndTabControl.SetAppearance(3);
    m_wndTabControl.EnableHotTracking(true);
    m_wndTabControl.ShowIcons(true);
    m_wndTabControl.SetIcons(SplitImageStrip(LoadResBitmap(IDB_TAB_ICONS), 16, 16));
    m_wndTabControl.m_onSelChange = [this](int index) { onTabChanged(index); };
    if (!AddView(RUNTIME_CLASS(CXmlView), LoadResString(IDS_XML_VIEW_TAB), 1))
        return -1;
    if (!AddView(RUNTIME_CLASS(CStructureView), LoadResString(IDS_TREE_PAGE), 2))
        return -1;
    if (auto *tree = GetStructureView())
        tree->SetEditor([this]() -> CScintillaWnd * { return GetXmlView() ? GetXmlView()->GetEditor() : nullptr; },
                        [this] { m_wndTabControl.setCurrentIndex(0); });
    if (auto *tree = GetStructureView())
        tree->SetShowPage([this] { m_wndTabControl.setCurrentIndex(1); });
    return 0;
}

bool CQuorvelView::AddView(const CRuntimeClass *viewClass, const QString &caption, int image)
{
    CCreateContext context;
    context.m_pNewViewClass = viewClass;
    context.m_pCurrentDoc = GetDocument();
    context.m_pNewDocTemplate = GetDocument() ? GetDocument()->GetDocTemplate() : nullptr;

    CObject *object = viewClass->CreateObject();
    auto *view = dynamic_cast<CView *>(object);
    if (!view) {
        delete object;
        return false;
    }
    const int n = m_wndTabControl.GetItemCount();
    if (!view->Create(m_wndTabControl.PageParent(), AFX_IDW_PANE_FIRST + unsigned(n), &context)) {
        delete view;
        return false;
    }
    // Inserting the first page selects it, which makes it the active view.
    m_wndTabControl.InsertItem(n, caption, view, image);
    return true;
}

void CQuorvelView::onTabChanged(int index)
{
    if (index < 0)
        return;
    if (CDocument *doc = GetDocument())
        doc->UpdateFrameCounts();
    if (CFrameWnd *frame = GetParentFrame())
        if (auto *view = dynamic_cast<CView *>(m_wndTabControl.GetItemWindow(index)))
            frame->SetActiveView(view, true);
    // The page in front has the keyboard, however it came to the front: on
    // the text's page its editor, whose caret then shows where the next key
    // lands (the tree's page gives its tree the keys as it is activated).
    if (CXmlView *xml = GetXmlView(); xml && index == 0 && xml->GetEditor()->isVisibleTo(xml))
        xml->GetEditor()->setFocus(Qt::OtherFocusReason);
}

void CQuorvelView::resizeEvent(QResizeEvent *event)
{
    CView::resizeEvent(event);
    m_wndTabControl.setGeometry(0, 0, event->size().width(), event->size().height());
}

void CQuorvelView::paintEvent(QPaintEvent *)
{
    // The tab control covers everything.
}

void CQuorvelView::OnDraw(QPainter *)
{
}

CXmlView *CQuorvelView::GetXmlView() const
{
    // Gives null when page 0 is absent or of another class, so callers have to check the result.
    return dynamic_cast<CXmlView *>(m_wndTabControl.GetItemWindow(0));
}

CStructureView *CQuorvelView::GetStructureView() const
{
    return dynamic_cast<CStructureView *>(m_wndTabControl.GetItemWindow(1));
}

char *CQuorvelView::GetXmlText()
{
    CXmlView *view = GetXmlView();
    // Ownership of the editor's copy passes straight to the caller. Null also results when there
    // is no XML view.
    return view ? view->GetEditor()->GetUtf8Text() : nullptr;
}

CScintillaWnd *CQuorvelView::editorForSearch(int flags)
{
    // The text is searched from either page; the structure page follows
    // the caret to the element of the hit.
    CXmlView *view = GetXmlView();
    if (!view)
        return nullptr;
    CScintillaWnd *editor = view->GetEditor();
    // The find calls take only the text and the editor keeps the flags, so they are set anew for
    // each search; otherwise those of the previous one would still apply.
    editor->SetFindFlags(flags);
    return editor;
}

void CQuorvelView::followCaret()
{
    // The tree is left alone while the XML page is in front.
    if (m_wndTabControl.GetSelectedIndex() == 1)
        if (CStructureView *tree = GetStructureView())
            tree->FollowCaret();
}

bool CQuorvelView::FindInXml(const QString &text, int flags, int direction)
{
    CScintillaWnd *editor = editorForSearch(flags);
    if (!editor)
        return true;
    // The editor works on UTF-8 bytes. The array has to be a named variable so that the pointer
    // from constData stays valid through the search.
    const QByteArray utf8 = text.toUtf8();
    const bool found = direction == 1 ? editor->FindForward(utf8.constData()) : editor->FindBackward(utf8.constData());
    followCaret();
    return found;
}

bool CQuorvelView::ReplaceInXml(const QString &findText, const QString &replaceText, int flags, int direction)
{
    CScintillaWnd *editor = editorForSearch(flags);
    if (!editor)
        return true;
    const QByteArray find = findText.toUtf8();
    const QByteArray replace = replaceText.toUtf8();
    // Only a selected match is replaced. Anything else selected stays as
    // it is, and the user first sees the match that Replace will replace.
    if (editor->IsSelectionMatch(find.constData())) {
        // Read before the replacement, which changes the selection. With a match at 10 to 12
        // replaced by five bytes, a downward search goes on from 15 and an upward one from 10.
        const long start = editor->SelectionStart();
        editor->ReplaceSelection(replace.constData());
        // Go on after the text just put in (down) or before it (up),
        // whatever its length, so the replacement is not searched again
        // and no match next to it is skipped.
        editor->MoveCaret(direction == 1 ? editor->TargetEnd() : start);
    }
    const bool found = direction == 1 ? editor->FindForward(find.constData()) : editor->FindBackward(find.constData());
    // Called even when no further match is found, since the replacement may have moved the caret.
    followCaret();
    return found;
}

int CQuorvelView::ReplaceAllInXml(const QString &findText, const QString &replaceText, int flags)
{
    CScintillaWnd *editor = editorForSearch(flags);
    if (!editor)
        return 0;
    const int count = editor->ReplaceAllMatches(findText.toUtf8().constData(), replaceText.toUtf8().constData(), false);
    followCaret();
    return count;
}

bool CQuorvelView::SearchCancelled() const
{
    CXmlView *view = GetXmlView();
    return view && view->GetEditor()->SearchCancelled();
}
