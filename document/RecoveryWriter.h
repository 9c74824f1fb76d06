#pragma once
// Writes the kept edits on a thread of its own, one job at a time, so the
// window never waits for the disk. Of the jobs waiting, only the newest is
// kept: a removal makes a write still waiting pointless, and a newer text
// an older one. A job that runs finishes before the next begins, so the
// file on disk always ends up as the last job asked.
#include "RecoveryFile.h"
#include "TextChecker.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class CRecoveryWriter : public QObject {
    Q_OBJECT

public:
    explicit CRecoveryWriter(QString path, QObject *parent = nullptr);
    // Does what is waiting, then ends: the last word on the file is kept.
    ~CRecoveryWriter() override;

    void Write(uint64_t ticket, CKeptHeader header, CTextSnapshot text);
    void Remove();
    // Returns once nothing waits or runs.
    void Wait();

signals:
    // On this object's thread, after each write; error is empty when it
    // worked.
    void written(quint64 ticket, const QString &error);

private:
    struct Job {
        bool remove = false;
        uint64_t ticket = 0;
        CKeptHeader header;
        CTextSnapshot text;
    };
    void Post(Job job);
    void Run();

    const QString m_strPath;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Job> m_waiting;
    bool m_bBusy = false;
    bool m_bStopping = false;
    std::thread m_thread;  // last: started once the rest exists
};
