#pragma once
// Files for tests: fixtures by name and a scratch folder per test.
#include <QByteArray>
#include <QString>

// A file of tests/fixtures.
QString FixturePath(const QString &name);
QByteArray ReadFileBytes(const QString &path);
bool WriteFileBytes(const QString &path, const QByteArray &bytes);
// What python3's plistlib reads from the file, as Python's repr of the
// values, or the error it gives.
QString PlistlibRead(const QString &path);
// The form plistlib finds the file in: "xml" or "binary"; the error it
// gives when it reads neither.
QString PlistlibForm(const QString &path);
