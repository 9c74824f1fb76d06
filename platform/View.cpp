#include "View.h"

#include "Document.h"
#include "FrameWnd.h"

#include <QPainter>

CView::CView() = default;

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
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
