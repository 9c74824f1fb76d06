#include "QuorvelView.h"

IMPLEMENT_DYNCREATE(CQuorvelView)

CQuorvelView::CQuorvelView() = default;
CQuorvelView::~CQuorvelView() = default;

void CQuorvelView::OnDraw(QPainter *)
{
}
