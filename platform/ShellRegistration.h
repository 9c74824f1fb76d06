#pragma once
// Tells the desktop about the program's file type, the freedesktop way: a
// MIME type for the extension and a desktop entry for the program, both in
// the user's data folder, and the program as the type's default opener
// where no other program is the default.
#include <QString>

struct CShellFileType {
    QString mimeType;      // application/x-propertylist
    QString description;   // "Property List File"
    QString extension;     // ".plist"
    QString desktopId;     // quorvel.desktop
    QString appName;       // Quorvel
    QString executable;    // absolute path of the program
};

// Writes what changed; true when everything is in place. Writes nothing
// when the system already has the entry and the type (an installed package).
// The desktop's caches are rebuilt after a change by their own programs;
// without waitForCaches (at every start) nothing waits for them.
bool RegisterShellFileType(const CShellFileType &type, bool waitForCaches);
// Waits, a few seconds at most, for cache rebuilds still running, so that
// what comes after (the program's end, a removal) finds them done.
void WaitForShellCacheUpdates();
// True when a system data folder (not the user's) holds both the desktop
// entry and the MIME type under the names registration would write.
bool ShellFileTypeInstalledSystemWide(const CShellFileType &type);
// Removes the program's entries and its default binding.
bool UnregisterShellFileType(const CShellFileType &type);

// The files involved, for tests and for the curious user.
QString ShellMimePackagePath(const CShellFileType &type);
QString ShellDesktopEntryPath(const CShellFileType &type);
QString ShellMimeAppsPath();
