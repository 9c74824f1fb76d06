#include "EditorProbe.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

using Sci = QsciScintillaBase;

// A pass of the event loop that delivers nothing but timer events counts as
// idle: the caret's blink and the component's idle work are timers and
// would otherwise keep the loop busy for ever. A run of passes that never
// goes idle stops after this many, and is counted.
constexpr int kMaxPasses = 50;

bool countsAsWork(QEvent::Type type)
{
    return type != QEvent::Timer && type != QEvent::ZeroTimerEvent;
}

} // namespace

CEditorProbe::CEditorProbe(QsciScintillaBase *editor) : m_pEditor(editor), m_pWatched(editor->viewport())
{
    QApplication::instance()->installEventFilter(this);
}

CEditorProbe::~CEditorProbe()
{
    QApplication::instance()->removeEventFilter(this);
}

bool CEditorProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (countsAsWork(event->type()))
        ++m_nEvents;
    if (event->type() == QEvent::Paint && watched == m_pWatched)
        ++m_nPaints;
    return false;
}

double CEditorProbe::Time(const std::function<void()> &action)
{
    Settle();
    QElapsedTimer timer;
    timer.start();
    const int paintsBefore = m_nPaints;
    action();
    Settle();
    // A platform without a screen may hold the update back; the user would
    // see the paint, so it is part of the time.
    if (m_nPaints == paintsBefore)
        m_pWatched->repaint();
    return timer.nsecsElapsed() / 1e9;
}

void CEditorProbe::WatchPaintsOf(QWidget *viewport)
{
    m_pWatched = viewport ? viewport : m_pEditor->viewport();
}

void CEditorProbe::Settle()
{
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const int eventsBefore = m_nEvents;
        QApplication::processEvents();
        if (m_nEvents == eventsBefore)
            return;
    }
    ++m_nOverruns;
}

QWidget *CEditorProbe::KeyTarget() const
{
    // Keys go where the user's keys go; the editor is expected to have the
    // focus, and takes them itself when nothing has.
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : m_pEditor;
}

double CEditorProbe::Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return Time([&] { QTest::keyClick(KeyTarget(), key, modifiers); });
}

double CEditorProbe::DragScrollBar(double fraction)
{
    return DragScrollBar(m_pEditor->verticalScrollBar(), fraction);
}

double CEditorProbe::DragScrollBar(QScrollBar *bar, double fraction)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
    const QPoint grab = slider.center();
    // Past the groove's end for the end, as a user throws the slider down.
    const int y = fraction >= 1.0 ? groove.bottom() + slider.height()
                                  : groove.top() + int(groove.height() * fraction);
    const QPoint drop(grab.x(), y);

    return Time([&] {
        QMouseEvent press(QEvent::MouseButtonPress, grab, bar->mapToGlobal(grab), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QMouseEvent move(QEvent::MouseMove, drop, bar->mapToGlobal(drop), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, drop, bar->mapToGlobal(drop), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
    });
}

void CEditorProbe::MoveCaret(long position)
{
    m_pEditor->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
    Settle();
}

void CEditorProbe::Undo()
{
    m_pEditor->SendScintilla(Sci::SCI_UNDO);
    Settle();
}

long CEditorProbe::LineCount() const
{
    return m_pEditor->SendScintilla(Sci::SCI_GETLINECOUNT);
}

long CEditorProbe::LineTextStart(long line) const
{
    return m_pEditor->SendScintilla(Sci::SCI_GETLINEINDENTPOSITION, static_cast<unsigned long>(line));
}

long CEditorProbe::CaretLine() const
{
    const long caret = m_pEditor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    return m_pEditor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
}

long CEditorProbe::FirstVisibleLine() const
{
    const long visible = m_pEditor->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    return m_pEditor->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(visible));
}

long CEditorProbe::Length() const
{
    return m_pEditor->SendScintilla(Sci::SCI_GETLENGTH);
}

std::string_view CEditorProbe::Text() const
{
    const auto *text = static_cast<const char *>(m_pEditor->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    return text ? std::string_view(text, static_cast<size_t>(Length())) : std::string_view();
}
