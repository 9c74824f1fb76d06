#pragma once
// Where the one running program listens, and whom it believes. A local
// socket is only as private as its folder: anyone who can write there can
// put a socket of their own under the program's name, receive the paths of
// every file the user opens and keep the user's window from appearing. So
// the socket lives in a folder of the user's own that nobody else may
// enter, and every socket and every peer on it is checked for the user's
// id before a byte goes to it or is believed from it.
#include <QByteArray>
#include <QString>

class QLocalSocket;

namespace InstanceFolder {

// The socket path for program: "<program>-<user>.socket" in the user's
// runtime folder when that folder is the user's own (a real directory, not
// a link, owned by the user, entered by nobody else) and the path fits a
// socket address; else in "<tmp>/<program>-<uid>", a folder made for it
// with mode 0700 and checked the same way. Empty when neither folder can
// be trusted: the program then runs on its own.
QString SocketPathFor(const QString &program);

// Whether path is a real directory (not a symbolic link) owned by this
// user; its mode is narrowed to 0700 when others may enter it.
bool IsOwnFolder(const QByteArray &path);

// Whether path is a socket (not a link to one) owned by this user. False
// for a path that does not exist.
bool IsOwnSocket(const QString &path);

// Whether the process on the other end of a connected socket runs as this
// user, by the credentials the kernel recorded for it.
bool PeerIsThisUser(const QLocalSocket &socket);

// The longest socket path the system's socket address holds.
constexpr int kMaxSocketPath = 107;

} // namespace InstanceFolder
