#include "ProcessLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CProcessLock::CProcessLock(const QString &path) : m_strPath(path) {}

CProcessLock::~CProcessLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CProcessLock::TryLock()
{
    if (m_fd >= 0)
        return true;
    // Never through a link, and only the user may open it.
    const int fd = ::open(QFile::encodeName(m_strPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
