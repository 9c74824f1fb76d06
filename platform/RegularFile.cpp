#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

Kind KindOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    if (S_ISREG(st.st_mode))
        return Kind::Regular;
    return S_ISBLK(st.st_mode) ? Kind::BlockDevice : Kind::Other;
}

bool OpenForReading(QFile &file, const QString &path, bool allowBlockDevice)
{
    file.close();
    file.setFileName(path);
    // The program's built-in resources are no files of the system's.
    if (path.startsWith(QLatin1Char(':')))
        return file.open(QIODevice::ReadOnly);
    // O_NONBLOCK makes the open itself return at once, whatever it names;
    // what was opened is then judged, not the name, which may have changed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool wanted = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || (allowBlockDevice && S_ISBLK(st.st_mode)));
    const int flags = wanted ? ::fcntl(fd, F_GETFL) : -1;
    if (!wanted || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool MayReplace(const QString &path)
{
    const Kind kind = KindOf(path);
    return kind == Kind::Missing || kind == Kind::Regular;
}

} // namespace RegularFile
