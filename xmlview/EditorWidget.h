#pragma once
// The editing component's widget as this program uses it: it colours only
// what it is about to show, and gives assistive tools an interface that
// costs nothing while none listens.
#include "ViewportStyler.h"

#include <Qsci/qsciscintillabase.h>

class CEditorWidget : public QsciScintillaBase {
    Q_OBJECT

public:
    explicit CEditorWidget(QWidget *parent = nullptr);

    CViewportStyler &Styler() { return m_styler; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CViewportStyler m_styler;
};
