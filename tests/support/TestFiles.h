#pragma once
// Files for tests: fixtures by name and a scratch folder per test.
#include <QByteArray>
#include <QString>

// A file of tests/fixtures.
QString FixturePath(const QString &name);
QByteArray ReadFileBytes(const QString &path);
bool WriteFileBytes(const QString &path, const QByteArray &bytes);
