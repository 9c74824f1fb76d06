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
    // A dropped file opens the way a file dropped anywhere on the window
    // does; a dropped text is the component's own text drop.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    CViewportStyler m_styler;
};
