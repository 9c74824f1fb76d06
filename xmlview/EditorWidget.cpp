#include "EditorWidget.h"

#include "EditorAccessible.h"
#include "FrameWnd.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <memory>
#include <new>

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
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int length, int, int, int, int, int, int) {
                if (type & SC_MOD_BEFOREINSERT)
                    m_journal.BeforeInsert(this, position, length);
                else if (type & SC_MOD_BEFOREDELETE)
                    m_journal.BeforeDelete(this, position, length);
            });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & SC_UPDATE_SELECTION)
            CEditorAccessible::NotifyCaretMoved(this);
    });
}

namespace {
// One user action: the journal keeps its changes while it runs.
class CAction {
public:
    explicit CAction(CChangeJournal &journal) : m_journal(journal) { m_journal.Begin(); }
    ~CAction() { m_journal.End(); }
    CAction(const CAction &) = delete;
    CAction &operator=(const CAction &) = delete;

private:
    CChangeJournal &m_journal;
};
} // namespace

namespace {
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}
} // namespace

bool CEditorWidget::event(QEvent *event)
{
    if (isUserInput(event->type()))
        m_styler.NoteInput();
    const CAction action(m_journal);
    try {
        return QsciScintillaBase::event(event);
    } catch (const std::bad_alloc &) {
        outOfMemory();
        return true;
    }
}

void CEditorWidget::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Ctrl+Alt is how some keyboards type their third characters.
    const bool altChord = (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier);
    if (altChord && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        event->ignore();
        return;
    }
    QsciScintillaBase::keyPressEvent(event);
}

bool CEditorWidget::viewportEvent(QEvent *event)
{
    if (isUserInput(event->type()))
        m_styler.NoteInput();
    const CAction action(m_journal);
    try {
        return QsciScintillaBase::viewportEvent(event);
    } catch (const std::bad_alloc &) {
        outOfMemory();
        return true;
    }
}

void CEditorWidget::outOfMemory()
{
    // What the action changed goes with the recovery; the rest of the
    // action, if any, starts afresh.
    auto journal = std::make_shared<CChangeJournal>(m_journal.TakeOver());
    // Not from inside the event (a paint, a drag): the recovery changes the
    // text and shows a message box.
    if (m_bRecoveryQueued || !m_outOfMemory)
        return;
    m_bRecoveryQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, journal] {
            m_bRecoveryQueued = false;
            m_outOfMemory(*journal);
        },
        Qt::QueuedConnection);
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

// The component takes any drag that carries addresses for addresses and
// drops their text. A link from a browser carries its text as well, and
// that text is what the user drops: the component is shown the text alone.
static std::unique_ptr<QMimeData> textOf(const QMimeData *data)
{
    if (!data->hasUrls() || !data->hasText())
        return nullptr;
    auto text = std::make_unique<QMimeData>();
    for (const QString &format : data->formats())
        if (format != QLatin1String("text/uri-list"))
            text->setData(format, data->data(format));
    return text;
}

void CEditorWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (fileDropTarget(this, event->mimeData()))
        event->acceptProposedAction();
    else
        dragMoveEvent(event);
}

void CEditorWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // A file is no text: the caret does not follow it.
    if (fileDropTarget(this, event->mimeData())) {
        event->acceptProposedAction();
    } else if (const auto text = textOf(event->mimeData())) {
        QDragMoveEvent move(event->position().toPoint(), event->possibleActions(), text.get(), event->buttons(),
                            event->modifiers());
        QsciScintillaBase::dragMoveEvent(&move);
        event->setDropAction(move.dropAction());
        event->setAccepted(move.isAccepted());
    } else {
        QsciScintillaBase::dragMoveEvent(event);
    }
}

void CEditorWidget::dropEvent(QDropEvent *event)
{
    if (CFrameWnd *frame = fileDropTarget(this, event->mimeData())) {
        if (frame->DropFiles(event->mimeData()))
            event->acceptProposedAction();
    } else if (const auto text = textOf(event->mimeData())) {
        QDropEvent drop(event->position(), event->possibleActions(), text.get(), event->buttons(), event->modifiers());
        drop.setDropAction(event->proposedAction());
        QsciScintillaBase::dropEvent(&drop);
        event->setDropAction(drop.dropAction());
        event->setAccepted(drop.isAccepted());
    } else {
        QsciScintillaBase::dropEvent(event);
    }
}
