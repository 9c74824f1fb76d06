#include "LongOperation.h"

#include "FrameWnd.h"
#include "WinApp.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

// The outermost operation running now; the one that shows progress.
CLongOperation *g_pRunning = nullptr;

int g_nShowAfterMs = 300;

// Once progress shows, how often the window gets to repaint and Esc gets
// looked for: often enough to feel alive, rarely enough to cost nothing.
constexpr qint64 kLookEveryNs = 100'000'000;

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

} // namespace

// Swallows the user's input while the work runs; Esc marks it cancelled.
class CLongOperation::CInputGate : public QObject {
public:
    explicit CInputGate(bool &cancelled) : m_bCancelled(cancelled) { qApp->installEventFilter(this); }
    ~CInputGate() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                m_bCancelled = true;
            // Claimed here, no shortcut of the window takes the key.
            event->accept();
            return true;
        }
        if (type == QEvent::Close) {
            // The window stays: closing it would take the document away
            // from under the work.
            event->ignore();
            return true;
        }
        return IsUserInput(type);
    }

private:
    bool &m_bCancelled;
};

CLongOperation::CLongOperation(const QString &text)
    : m_strText(text), m_nNextLookNs(qint64(g_nShowAfterMs) * 1'000'000), m_pOuter(g_pRunning)
{
    if (!m_pOuter)
        g_pRunning = this;
    m_timer.start();
}

CLongOperation::~CLongOperation()
{
    if (g_pRunning == this)
        g_pRunning = nullptr;
    if (!m_bShown)
        return;
    m_pGate.reset();
    QApplication::restoreOverrideCursor();
    if (m_pFrame)
        m_pFrame->SetMessageText(m_strPaneBefore);
}

void CLongOperation::SetShowAfterMs(int ms)
{
    g_nShowAfterMs = ms;
}

bool CLongOperation::Cancelled() const
{
    return m_pOuter ? m_pOuter->Cancelled() : m_bCancelled;
}

bool CLongOperation::Step(double fraction)
{
    if (m_pOuter)
        return !m_pOuter->Cancelled();
    if (m_bCancelled)
        return false;
    const qint64 now = m_timer.nsecsElapsed();
    if (now < m_nNextLookNs)
        return true;
    m_nNextLookNs = now + kLookEveryNs;
    // Without a user interface there is no one to show progress to.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    if (!m_bShown)
        Show();
    ShowPercent(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100));
    // Socket activity waits too: another start of the program handing over
    // a file to open would replace the document the work is changing.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return !m_bCancelled;
}

void CLongOperation::Show()
{
    m_bShown = true;
    m_pGate = std::make_unique<CInputGate>(m_bCancelled);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (CWinApp *app = AfxGetApp())
        m_pFrame = app->m_pMainWnd;
    if (m_pFrame)
        m_strPaneBefore = m_pFrame->MessageText();
}

void CLongOperation::ShowPercent(int percent)
{
    if (percent == m_nPercent || !m_pFrame)
        return;
    m_nPercent = percent;
    const QString number = QString::number(percent);
    m_pFrame->SetMessageText(m_strText.contains(QLatin1String("%1"))
                                 ? m_strText.arg(number)
                                 : m_strText + QLatin1Char(' ') + number + QLatin1Char('%'));
}
