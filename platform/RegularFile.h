#pragma once
// Opening a file for reading without ever blocking on it. open() on a FIFO
// with no writer waits for one for good, and a character device or a FIFO
// can stream without end; the window's thread must never wait on either,
// so every file the program reads (a list the user opens, its settings,
// translation, skins and desktop files) is opened without blocking,
// looked at, and only then read, when it is a regular file (or, where the
// caller allows it, a disk).
#include <QString>

class QFile;

namespace RegularFile {

enum class Kind { Missing, Regular, BlockDevice, Other };

// What path names, links followed, found out without opening it.
Kind KindOf(const QString &path);

// Opens path for reading into file when it is a regular file, or a block
// device when allowBlockDevice (a built-in resource, ":/...", as it is);
// false otherwise, touching nothing that
// could block, with file's error string saying why.
bool OpenForReading(QFile &file, const QString &path, bool allowBlockDevice = false);

// Whether path may be written in the usual way: it does not exist yet, or
// it is a regular file (a FIFO or device in its place is left alone).
bool MayReplace(const QString &path);

} // namespace RegularFile
