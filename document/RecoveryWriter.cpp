/*
 * Write and Remove each wrap their request in a Job, and Post puts it in the single slot m_waiting
 * and wakes the worker. Run takes it out under m_mutex but does the file work unlocked, so posting
 * never waits for the disk. A write reports back through a queued signal, a removal reports
 * nothing.
 */
#include "RecoveryWriter.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

CRecoveryWriter::CRecoveryWriter(QString path, QObject *parent)
    : QObject(parent), m_strPath(std::move(path)), m_thread([this] { Run(); })
{
}

CRecoveryWriter::~CRecoveryWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void CRecoveryWriter::Write(uint64_t ticket, CKeptHeader header, CTextSnapshot text)
{
    Job job;
    job.ticket = ticket;
    job.header = std::move(header);
    job.text = std::move(text);
    Post(std::move(job));
}

void CRecoveryWriter::Remove()
{
    Job job;
    job.remove = true;
    Post(std::move(job));
}

void CRecoveryWriter::Post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting = std::move(job);
    }
    m_wake.notify_one();
}

void CRecoveryWriter::Wait()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_waiting && !m_bBusy; });
}

void CRecoveryWriter::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStopping || m_waiting; });
            // Tests the slot, not m_bStopping: a job still waiting at destruction is run first,
            // and the pass after it returns.
            if (!m_waiting)
                return;  // stopping, nothing left to do
            job = std::move(*m_waiting);
            // A moved-from optional still holds a value; without the reset the next pass would run
            // an emptied job.
            m_waiting.reset();
            // Set under the lock that empties the slot, so Wait can't find both clear while a job
            // is in hand.
            m_bBusy = true;
        }
        QString error;
        if (job.remove) {
            QFile::remove(m_strPath);
        } else if (!m_strPath.isEmpty()) {
            try {
                WriteKeptEdits(m_strPath, job.header, std::string_view(job.text.bytes.get(), job.text.size), &error);
            } catch (const std::bad_alloc &) {
                error = QString::fromLocal8Bit(std::strerror(ENOMEM));
            }
            job.text = {};
            // The queued call may run after this pass's job is gone, so the lambda captures
            // copies.
            const quint64 ticket = job.ticket;
            // Delivered on this object's thread; dropped if it is gone by then.
            QMetaObject::invokeMethod(
                this, [this, ticket, error] { emit written(ticket, error); }, Qt::QueuedConnection);
        }
        {
            std::lock_guard lock(m_mutex);
            m_bBusy = false;
        }
        m_idle.notify_all();
    }
}
