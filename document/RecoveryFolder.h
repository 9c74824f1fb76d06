#pragma once
// Where kept edits live, and which program may take them.
//
// The folder is the user's own: $XDG_STATE_HOME/quorvel/recovery (or
// ~/.local/state/...), mode 0700, owned by the user, never a link. Each
// running program is a session: a random name and a lock file, flock'ed
// for as long as the program runs, that it keeps its edits beside as
// "<name>.kept". The kernel lets the lock go when the program ends however
// it ends, so kept edits whose lock nobody holds were left by a program
// that is gone: those, and only those, are offered, each to one program,
// which takes the same lock before it reads them.
#include <QString>

#include <vector>

// The folder, made when missing; empty when there is none the user alone
// owns (recovery is then off, and Problem() says why).
QString RecoveryFolder();

class CRecoverySession {
public:
    // This run's session, made at first use and ended with the process.
    static CRecoverySession &ThisRun();
    ~CRecoverySession();
    CRecoverySession(const CRecoverySession &) = delete;
    CRecoverySession &operator=(const CRecoverySession &) = delete;

    // Where this run keeps its document's edits; empty without a folder.
    QString KeptPath() const;
    const QString &Name() const { return m_strName; }
    // Why recovery is off; empty when it is on.
    const QString &Problem() const { return m_strProblem; }

private:
    CRecoverySession();
    QString m_strFolder;
    QString m_strName;
    QString m_strProblem;
    int m_nLock = -1;
};

// Another session's kept edits, held under that session's lock for as long
// as this object lives: no other program reads, restores or removes them
// meanwhile.
class CKeptClaim {
public:
    CKeptClaim(CKeptClaim &&other) noexcept;
    CKeptClaim &operator=(CKeptClaim &&other) noexcept;
    ~CKeptClaim();

    const QString &Session() const { return m_strSession; }
    QString KeptPath() const;
    // The edits are done with (restored or discarded): their files go.
    void Remove();
    // A file that cannot be used is set aside as "<name>.refused", where
    // it is never offered again; returns that path.
    QString SetAside();

    // The kept edits of sessions no running program holds, newest first,
    // each claimed; this run's own are never among them.
    static std::vector<CKeptClaim> ClaimLeft();

private:
    CKeptClaim(QString folder, QString session, int lock);
    QString m_strFolder;
    QString m_strSession;
    int m_nLock = -1;
};
