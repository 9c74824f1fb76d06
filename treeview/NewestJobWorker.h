#pragma once
// A thread that works through jobs one at a time, keeping of the jobs
// waiting only the newest: an older text is of no more use once a newer one
// is given. Each job is named by a ticket; its result carries that ticket,
// and only the newest result not yet taken is kept. The tree's reader and
// the comparison's run on it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

template <typename Job, typename Result>
class CNewestJobWorker {
public:
    // work runs on the worker, and may throw std::bad_alloc: that job then
    // has no result. done runs on the worker after each result is kept.
    CNewestJobWorker(std::function<Result(uint64_t ticket, Job &job)> work, std::function<void()> done)
        : m_work(std::move(work)), m_ready(std::move(done)), m_thread([this] { Run(); })
    {
    }
    // Waits for the job that runs.
    ~CNewestJobWorker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bStopping = true;
            m_waiting.reset();
        }
        m_wake.notify_one();
        m_thread.join();
    }
    CNewestJobWorker(const CNewestJobWorker &) = delete;
    CNewestJobWorker &operator=(const CNewestJobWorker &) = delete;

    void Give(uint64_t ticket, Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting.emplace(ticket, std::move(job));
        }
        m_wake.notify_one();
    }
    // Forgets the job waiting and the result not taken; one running still
    // ends, unseen.
    void Cancel()
    {
        std::lock_guard lock(m_mutex);
        m_waiting.reset();
        m_result.reset();
    }
    std::optional<Result> Take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_result, std::nullopt);
    }
    // The result of ticket's job, waiting for it while it runs or waits to;
    // nothing when that job is not (or no longer) to be done.
    std::optional<Result> Wait(uint64_t ticket)
    {
        std::unique_lock lock(m_mutex);
        const auto coming = [this, ticket] {
            return (m_waiting && m_waiting->first == ticket) || m_running == ticket;
        };
        m_done.wait(lock, [&] { return (m_result && m_result->ticket == ticket) || !coming(); });
        if (m_result && m_result->ticket == ticket)
            return std::exchange(m_result, std::nullopt);
        return std::nullopt;
    }

private:
    void Run()
    {
        for (;;) {
            std::optional<std::pair<uint64_t, Job>> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_bStopping || m_waiting; });
                if (m_bStopping)
                    return;
                job = std::exchange(m_waiting, std::nullopt);
                m_running = job->first;
            }
            std::optional<Result> result;
            try {
                result = m_work(job->first, job->second);
            } catch (const std::bad_alloc &) {
                // No memory for it: what is shown stays, and the next
                // change asks again.
            }
            // The result has its own copy of what it needs; two of a large
            // text need not be held while the old result goes.
            job.reset();
            const bool done = result.has_value();
            {
                std::lock_guard lock(m_mutex);
                m_running.reset();
                // An older result not taken yet is of no more use.
                if (done)
                    m_result = std::move(result);
            }
            m_done.notify_all();
            if (done)
                m_ready();
        }
    }

    std::function<Result(uint64_t, Job &)> m_work;
    std::function<void()> m_ready;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // the worker: a job, or stopping
    std::condition_variable m_done;  // the waiters: a result is in
    std::optional<std::pair<uint64_t, Job>> m_waiting;
    std::optional<uint64_t> m_running;  // the ticket of the job running now
    std::optional<Result> m_result;
    bool m_bStopping = false;
    std::thread m_thread;  // last: started once the rest exists
};
