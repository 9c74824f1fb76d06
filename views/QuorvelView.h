#pragma once
// The document template's view: a container that fills the frame.
#include "View.h"

class CQuorvelView : public CView {
    DECLARE_DYNCREATE(CQuorvelView)

public:
    CQuorvelView();
    ~CQuorvelView() override;

    void OnDraw(QPainter *painter) override;
};
