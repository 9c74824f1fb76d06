#include "TestFiles.h"

#include <QFile>

QString FixturePath(const QString &name)
{
    return QStringLiteral(QUORVEL_FIXTURES "/") + name;
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
