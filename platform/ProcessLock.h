#pragma once
// A lock held by this process for as long as it keeps this object, on a
// file of its own: the system lets it go when the process ends, however it
// ends, so no lock is ever left behind by a program that died, and taking
// it writes nothing to the disk.
#include <QString>

class CProcessLock {
public:
    explicit CProcessLock(const QString &path);
    ~CProcessLock();
    CProcessLock(const CProcessLock &) = delete;
    CProcessLock &operator=(const CProcessLock &) = delete;

    // Takes the lock without waiting; false when another holds it (or the
    // file cannot be opened).
    bool TryLock();
    bool IsLocked() const { return m_fd >= 0; }

private:
    QString m_strPath;
    int m_fd = -1;
};
