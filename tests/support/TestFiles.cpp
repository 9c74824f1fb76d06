/*
 * Finds fixtures, reads and writes whole files, and asks Python's plistlib for an independent
 * reading of a property list. Both plistlib functions hand a short script to runPython and return
 * what it printed.
 */
#include "TestFiles.h"

#include <QFile>
#include <QProcess>

QString FixturePath(const QString &name)
{
    return QStringLiteral(QUORVEL_FIXTURES "/") + name;
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    // A missing file and an empty one give the same result.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening empties an existing file; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs script with the file's path as its argument; what it printed.
static QString runPython(const QString &script, const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    // Standard error is appended below, so a Python traceback becomes the result and shows up in a
    // failed comparison.
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
}

QString PlistlibRead(const QString &path)
{
    return runPython(QStringLiteral("import plistlib,sys\n"
                                    "with open(sys.argv[1],'rb') as f: v=plistlib.load(f)\n"
                                    "print(repr(v))"),
                     path);
}

QString PlistlibForm(const QString &path)
{
    // Naming the format stops plistlib from detecting it by itself. The else belongs to the for
    // and runs only when neither format broke out of the loop, so it prints the error of the
    // binary attempt.
    return runPython(QStringLiteral("import plistlib,sys\n"
                                    "data=open(sys.argv[1],'rb').read()\n"
                                    "for name,fmt in (('xml',plistlib.FMT_XML),('binary',plistlib.FMT_BINARY)):\n"
                                    "    try:\n"
                                    "        plistlib.loads(data,fmt=fmt); print(name); break\n"
                                    "    except Exception as e: err=e\n"
                                    "else: print(err)"),
                     path);
}
