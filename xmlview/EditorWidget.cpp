#include "EditorWidget.h"

#include "EditorAccessible.h"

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
