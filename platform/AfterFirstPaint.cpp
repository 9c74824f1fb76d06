#include "AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

CAfterFirstPaint::~CAfterFirstPaint()
{
    watch(false);
}

void CAfterFirstPaint::Add(std::function<void()> work)
{
    m_work.push_back(std::move(work));
    if (m_bPainted)
        runSoon();
    else
        watch(true);
}

void CAfterFirstPaint::RunNow()
{
    watch(false);
    // Work may add work; it runs in this same call.
    while (!m_work.empty()) {
        std::function<void()> work = std::move(m_work.front());
        m_work.erase(m_work.begin());
        work();
    }
}

void CAfterFirstPaint::watch(bool on)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (on == m_bWatching || !app)
        return;
    if (on)
        app->installEventFilter(this);
    else
        app->removeEventFilter(this);
    m_bWatching = on;
}

void CAfterFirstPaint::runSoon()
{
    if (m_bScheduled)
        return;
    m_bScheduled = true;
    // After the event that draws: the drawing is put on the screen before
    // the loop turns.
    QTimer::singleShot(0, this, [this] {
        m_bScheduled = false;
        RunNow();
    });
}

bool CAfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
        m_bPainted = true;
        watch(false);
        runSoon();
    }
    return false;
}
