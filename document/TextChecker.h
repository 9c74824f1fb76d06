#pragma once
// Has the runtime check texts on a thread of its own, one at a time, so the
// window never waits for it. A text handed over while a check runs waits
// for it to end; of the texts waiting, only the newest is kept, so a user
// who goes on typing is never made to wait for checks of texts long gone.
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A copy of a text, made by the window's thread and read by the worker.
struct CTextSnapshot {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

class CTextChecker : public QObject {
    Q_OBJECT

public:
    explicit CTextChecker(QObject *parent = nullptr);
    // Waits for the check that runs, if any: the runtime may not be
    // unloaded under it.
    ~CTextChecker() override;

    // The ticket comes back with the verdict, so the caller can tell a
    // verdict on the text as it is from one on an older text.
    void Check(uint64_t ticket, CTextSnapshot text);

signals:
    // On the thread this object lives on. message is the runtime's reason
    // when the text is no list; it may be empty when there was none to show.
    void checked(quint64 ticket, bool valid, const QString &message);

private:
    struct Job {
        uint64_t ticket;
        CTextSnapshot text;
    };
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_waiting;
    bool m_bStopping = false;
    std::thread m_thread;  // last: started once the rest exists
};
