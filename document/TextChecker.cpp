#include "TextChecker.h"

#include "ListText.h"

#include <new>
#include <string_view>

CTextChecker::CTextChecker(QObject *parent) : QObject(parent), m_thread([this] { Run(); })
{
}

CTextChecker::~CTextChecker()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
        m_waiting.reset();
    }
    m_wake.notify_one();
    m_thread.join();
}

void CTextChecker::Check(uint64_t ticket, CTextSnapshot text)
{
    {
        std::lock_guard lock(m_mutex);
        // An older text still waiting is of no more use.
        m_waiting = Job{ticket, std::move(text)};
    }
    m_wake.notify_one();
}

void CTextChecker::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStopping || m_waiting; });
            if (m_bStopping)
                return;
            job = std::move(*m_waiting);
            m_waiting.reset();
        }
        bool valid = false;
        QString message;
        try {
            // Only the verdict is wanted: the runtime checks the copy in
            // place, building no list.
            const CTextVerdict verdict = CheckListText(std::string_view(job.text.bytes.get(), job.text.size));
            job.text = {};
            valid = verdict.ok;
            message = verdict.error.value_or(QString());
        } catch (const std::bad_alloc &) {
            // No memory for a check is no verdict; the next change asks again.
            continue;
        }
        const quint64 ticket = job.ticket;
        // Delivered on this object's thread; dropped if it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, ticket, valid, message] { emit checked(ticket, valid, message); }, Qt::QueuedConnection);
    }
}
