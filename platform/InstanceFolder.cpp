#include "InstanceFolder.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstanceFolder {

namespace {
QString userName()
{
    for (const char *variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return QDir::home().dirName();
}

bool fits(const QString &path)
{
    return QFile::encodeName(path).size() <= kMaxSocketPath;
}

// A folder made for the socket under base: created private, or found and
// proven the user's own.
QString privateFolderUnder(const QString &base, const QString &program)
{
    const QString folder = base + QLatin1Char('/') + program + QLatin1Char('-') + QString::number(geteuid());
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsOwnFolder(encoded) ? folder : QString();
}
} // namespace

bool IsOwnFolder(const QByteArray &path)
{
    // Opened without following a link, then judged by what was opened, so
    // the folder cannot be swapped between the check and the use.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool own = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    // The user's own folder that others may enter is closed to them; what
    // they may have left in it is judged socket by socket.
    if (own && (st.st_mode & 077) != 0)
        own = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return own;
}

QString SocketPathFor(const QString &program)
{
    const QString file = program.toLower() + QLatin1Char('-') + userName() + QStringLiteral(".socket");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && fits(runtime + QLatin1Char('/') + file)) {
        // The runtime folder must be the user's alone; one that is not is
        // passed over rather than made private behind its owner's back.
        const QByteArray encoded = QFile::encodeName(runtime);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & 077) == 0)
            return runtime + QLatin1Char('/') + file;
    }
    // A temporary folder too deep for a socket address gives way to /tmp;
    // one where the folder is not the user's gives way to nothing.
    const QString inTemp = QDir::tempPath() + QLatin1Char('/') + program.toLower() + QStringLiteral("-") +
                           QString::number(geteuid()) + QLatin1Char('/') + file;
    const QString base = fits(inTemp) ? QDir::tempPath() : QStringLiteral("/tmp");
    const QString folder = privateFolderUnder(base, program.toLower());
    if (folder.isEmpty() || !fits(folder + QLatin1Char('/') + file))
        return {};
    return folder + QLatin1Char('/') + file;
}

bool IsOwnSocket(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_uid == geteuid();
}

bool PeerIsThisUser(const QLocalSocket &socket)
{
    const int fd = int(socket.socketDescriptor());
    if (fd < 0)
        return false;
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == geteuid();
}

} // namespace InstanceFolder
