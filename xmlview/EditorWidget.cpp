#include "EditorWidget.h"

#include "EditorAccessible.h"
#include "FrameWnd.h"

#include <QDragEnterEvent>
#include <QDropEvent>

namespace {
// Before the base class is built: the component installs its own
// accessibility factory then, and this one must be there too.
QWidget *withAccessibility(QWidget *parent)
{
    CEditorAccessible::Install();
    return parent;
}
} // namespace

CEditorWidget::CEditorWidget(QWidget *parent) : QsciScintillaBase(withAccessibility(parent)), m_styler(this)
{
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & SC_UPDATE_SELECTION)
            CEditorAccessible::NotifyCaretMoved(this);
    });
}

void CEditorWidget::paintEvent(QPaintEvent *event)
{
    m_styler.BeforePaint();
    QsciScintillaBase::paintEvent(event);
    m_styler.AfterPaint();
}

// The window that opens dropped files; null where there is none or it
// takes no drops.
static CFrameWnd *fileDropTarget(QWidget *widget, const QMimeData *data)
{
    auto *frame = dynamic_cast<CFrameWnd *>(widget->window());
    return frame && frame->acceptDrops() && !CFrameWnd::DroppedFiles(data).isEmpty() ? frame : nullptr;
}

void CEditorWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (fileDropTarget(this, event->mimeData()))
        event->acceptProposedAction();
    else
        QsciScintillaBase::dragEnterEvent(event);
}

void CEditorWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // A file is no text: the caret does not follow it.
    if (fileDropTarget(this, event->mimeData()))
        event->acceptProposedAction();
    else
        QsciScintillaBase::dragMoveEvent(event);
}

void CEditorWidget::dropEvent(QDropEvent *event)
{
    if (CFrameWnd *frame = fileDropTarget(this, event->mimeData())) {
        if (frame->DropFiles(event->mimeData()))
            event->acceptProposedAction();
        return;
    }
    QsciScintillaBase::dropEvent(event);
}
