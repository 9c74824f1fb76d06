/*
 * Ties a child window to a document and puts it on screen and paper. Create attaches the view to
 * the context's document and the destructor detaches it. Painting and the plain OnPrint both end
 * in OnDraw, so one override serves both. The print commands share a path: CreatePrinter makes the
 * printer, the application's print setup is put on it, and OnPrint draws the pages.
 */
#include "View.h"

#include "Document.h"
#include "FrameWnd.h"

#include "PrintSetup.h"
#include "UserPrompt.h"
#include "WinApp.h"

#include <QPainter>
#include <QPrinter>

CView::CView() = default;

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    // If the view dies as a child inside the frame's QWidget destructor, the frame is no longer a
    // CFrameWnd by then, so the cast in GetParentFrame fails and no half-destroyed frame is
    // called.
    if (CFrameWnd *frame = GetParentFrame())
        frame->ViewDestroyed(this);
}

CFrameWnd *CView::GetParentFrame() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *frame = dynamic_cast<CFrameWnd *>(w))
            return frame;
    return nullptr;
}

bool CView::Create(QWidget *parent, unsigned id, CCreateContext *context)
{
    setParent(parent);
    m_nID = id;
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    // The document is attached before this call so that an override of OnCreate can already work
    // with it; a refusal has to undo that.
    if (OnCreate(context) == -1) {
        if (m_pDocument)
            m_pDocument->RemoveView(this);
        return false;
    }
    show();
    return true;
}

int CView::OnCreate(CCreateContext *)
{
    return 0;
}

void CView::OnActivateView(bool activate, CView *activateView, CView *)
{
    if (activate && activateView == this)
        setFocus(Qt::OtherFocusReason);
}

void CView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    OnDraw(&painter);
}

std::unique_ptr<QPrinter> CView::CreatePrinter()
{
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

void CView::OnPrint(QPrinter &printer)
{
    // The plain view draws the page the way it draws itself.
    QPainter painter(&printer);
    // The painter ends when this method returns, so the job is finished before the callers ask
    // PrintSucceeded.
    OnDraw(&painter);
}

// The document's name for messages about its printing.
static QString documentName(const CView *view)
{
    const CDocument *doc = view->GetDocument();
    return doc ? doc->GetTitle() : QString();
}

void CView::OnFilePrint()
{
    std::unique_ptr<QPrinter> printer = CreatePrinter();
    CWinApp *app = AfxGetApp();
    // The dialog opens on the run's printer and page; what the user picks
    // there is kept for the next print.
    if (app)
        app->PrintSetup().ApplyChoice(*printer);
    if (!UserPrompt().PrintDialog(*printer))
        return;
    if (app)
        app->PrintSetup().Keep(*printer);
    OnPrint(*printer);
    PrintSucceeded(*printer, documentName(this));
}

bool CView::PrintDirect()
{
    std::unique_ptr<QPrinter> printer = CreatePrinter();
    CWinApp *app = AfxGetApp();
    if (!app || !app->PrintSetup().Apply(*printer)) {
        if (app)
            app->PrintSetup().TellNoPrinter();
        return false;
    }
    OnPrint(*printer);
    return PrintSucceeded(*printer, documentName(this));
}

void CView::OnFilePrintPreview()
{
    std::unique_ptr<QPrinter> printer = CreatePrinter();
    CWinApp *app = AfxGetApp();
    // The preview shows the chosen page even when no printer is there.
    if (app)
        app->PrintSetup().ApplyChoice(*printer);
    // A stored count of 0 means none was chosen yet and becomes 1; a stored 2 stays 2.
    int pages = app && app->m_nNumPreviewPages > 0 ? app->m_nNumPreviewPages : 1;
    UserPrompt().PrintPreview(*printer, [this](QPrinter *p) { OnPrint(*p); }, pages);
    if (app)
        app->m_nNumPreviewPages = pages;
}
