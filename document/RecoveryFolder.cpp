#include "RecoveryFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kKept = QStringLiteral(".kept");
const QString kLock = QStringLiteral(".lock");
const QString kPart = QStringLiteral(".kept.part");
const QString kRefused = QStringLiteral(".refused");

QString g_strFolderProblem;

QByteArray local(const QString &path)
{
    return path.toLocal8Bit();
}

// Takes the lock at path, made when missing, without waiting; -1 when
// another program holds it. A lock file removed and made again while this
// one waited for it is not the one that counts: the lock is taken only
// when the descriptor still names the file at path.
int takeLock(const QString &path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(local(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::lstat(local(path).constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    return -1;
}

} // namespace

QString RecoveryFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME counts as unset: a folder that moves with
    // the working directory is no place for kept edits.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = QDir::cleanPath(state + QStringLiteral("/quorvel/recovery"));
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray path = local(folder);
    ::mkdir(path.constData(), 0700);
    struct stat st {};
    // A link could lead anywhere, another user's folder could be read or
    // filled by that user: neither is used.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        g_strFolderProblem = folder;
        return {};
    }
    // The user's own folder is made private if something widened it.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        g_strFolderProblem = folder;
        return {};
    }
    g_strFolderProblem.clear();
    return folder;
}

CRecoverySession &CRecoverySession::ThisRun()
{
    static CRecoverySession session;
    return session;
}

CRecoverySession::CRecoverySession()
{
    m_strFolder = RecoveryFolder();
    if (m_strFolder.isEmpty()) {
        m_strProblem = g_strFolderProblem;
        return;
    }
    // Random, so that no two programs, now or later, share a name.
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    m_strName = QString::number(words[0], 16).rightJustified(16, QLatin1Char('0'))
                + QString::number(words[1], 16).rightJustified(16, QLatin1Char('0'));
    const QByteArray lock = local(m_strFolder + QLatin1Char('/') + m_strName + kLock);
    m_nLock = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_nLock < 0 || ::flock(m_nLock, LOCK_EX | LOCK_NB) != 0) {
        m_strProblem = m_strFolder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        m_strFolder.clear();
    }
}

CRecoverySession::~CRecoverySession()
{
    if (m_nLock < 0)
        return;
    // Edits still kept stay for the next start, which takes them without
    // this lock file; with none kept, the folder is left as it was found.
    const QString base = m_strFolder + QLatin1Char('/') + m_strName;
    ::unlink(local(base + kPart).constData());
    if (!QFileInfo::exists(base + kKept))
        ::unlink(local(base + kLock).constData());
    ::close(m_nLock);
}

QString CRecoverySession::KeptPath() const
{
    return m_strFolder.isEmpty() ? QString() : m_strFolder + QLatin1Char('/') + m_strName + kKept;
}

CKeptClaim::CKeptClaim(QString folder, QString session, int lock)
    : m_strFolder(std::move(folder)), m_strSession(std::move(session)), m_nLock(lock)
{
}

CKeptClaim::CKeptClaim(CKeptClaim &&other) noexcept
    : m_strFolder(std::move(other.m_strFolder)), m_strSession(std::move(other.m_strSession)),
      m_nLock(std::exchange(other.m_nLock, -1))
{
}

CKeptClaim &CKeptClaim::operator=(CKeptClaim &&other) noexcept
{
    if (this != &other) {
        if (m_nLock >= 0)
            ::close(m_nLock);
        m_strFolder = std::move(other.m_strFolder);
        m_strSession = std::move(other.m_strSession);
        m_nLock = std::exchange(other.m_nLock, -1);
    }
    return *this;
}

CKeptClaim::~CKeptClaim()
{
    if (m_nLock >= 0)
        ::close(m_nLock);
}

QString CKeptClaim::KeptPath() const
{
    return m_strFolder + QLatin1Char('/') + m_strSession + kKept;
}

void CKeptClaim::Remove()
{
    if (m_nLock < 0)
        return;
    const QString base = m_strFolder + QLatin1Char('/') + m_strSession;
    ::unlink(local(base + kKept).constData());
    ::unlink(local(base + kPart).constData());
    // The lock file goes last, while it is still held.
    ::unlink(local(base + kLock).constData());
    ::close(std::exchange(m_nLock, -1));
}

QString CKeptClaim::SetAside()
{
    const QString base = m_strFolder + QLatin1Char('/') + m_strSession;
    const QString aside = base + kRefused;
    ::rename(local(base + kKept).constData(), local(aside).constData());
    Remove();
    return aside;
}

std::vector<CKeptClaim> CKeptClaim::ClaimLeft()
{
    std::vector<CKeptClaim> claims;
    const CRecoverySession &own = CRecoverySession::ThisRun();
    const QString kept = own.KeptPath();
    if (kept.isEmpty())
        return claims;
    const QString folder = QFileInfo(kept).path();
    QDir dir(folder);
    // Lock files with nothing kept beside them are what a program that
    // ended cleanly never leaves: one that died did; they go too.
    const QStringList names = dir.entryList({QStringLiteral("*") + kKept, QStringLiteral("*") + kLock},
                                            QDir::Files | QDir::System | QDir::Hidden, QDir::Time);
    QStringList seen;
    for (const QString &name : names) {
        const QString session = name.left(name.lastIndexOf(QLatin1Char('.')));
        if (session == own.Name() || seen.contains(session))
            continue;
        seen << session;
        const int lock = takeLock(folder + QLatin1Char('/') + session + kLock);
        if (lock < 0)
            continue;  // a running program's
        CKeptClaim claim(folder, session, lock);
        if (!QFileInfo::exists(claim.KeptPath()) && !QFileInfo(claim.KeptPath()).isSymLink()) {
            claim.Remove();
            continue;
        }
        claims.push_back(std::move(claim));
    }
    return claims;
}
