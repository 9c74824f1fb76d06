#include "InstanceChannel.h"

#include "InstanceFolder.h"
#include "ProcessLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <sys/stat.h>

namespace {
const QByteArray kTaken = QByteArrayLiteral("taken\n");
const QByteArray kClosing = QByteArrayLiteral("closing\n");

// The one channel of this process that listens. A second start inside the
// same process (tests start the program several times) must not wait on
// itself: it runs alone.
CInstanceChannel *g_listening = nullptr;

unsigned long long inodeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

QByteArray CInstanceRequest::Encode() const
{
    QJsonObject object;
    object.insert(QStringLiteral("request"), kind == Open ? QStringLiteral("open") : QStringLiteral("show"));
    if (kind == Open)
        object.insert(QStringLiteral("path"), path);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool CInstanceRequest::Decode(const QByteArray &line, CInstanceRequest &request)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QString verb = object.value(QStringLiteral("request")).toString();
    if (verb == QLatin1String("show")) {
        request = {Show, {}};
        return true;
    }
    if (verb != QLatin1String("open"))
        return false;
    const QString path = object.value(QStringLiteral("path")).toString();
    // Only a full path names the same file here as in the program that
    // sent it; anything else is refused rather than guessed at.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return false;
    request = {Open, path};
    return true;
}

CInstanceChannel::CInstanceChannel(const QString &serverName) : m_strName(serverName) {}

CInstanceChannel::~CInstanceChannel()
{
    Close();
}

QString CInstanceChannel::ServerNameFor(const QString &program)
{
    return InstanceFolder::SocketPathFor(program);
}

bool CInstanceChannel::HandOver(const CInstanceRequest &request, int timeoutMs)
{
    return Ask(request, timeoutMs) == kTaken;
}

QByteArray CInstanceChannel::Ask(const CInstanceRequest &request, int timeoutMs)
{
    // Paths go only to a socket of the user's, with the user on the other
    // end: a socket someone else put there gets nothing.
    if (m_strName.isEmpty() || !InstanceFolder::IsOwnSocket(m_strName))
        return {};
    QLocalSocket socket;
    socket.connectToServer(m_strName);
    if (!socket.waitForConnected(timeoutMs) || !InstanceFolder::PeerIsThisUser(socket))
        return {};
    socket.write(request.Encode());
    if (!socket.waitForBytesWritten(timeoutMs))
        return {};
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < kMaxRequest) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(timeoutMs))
            break;
        answer += socket.readAll();
    }
    return answer;
}

CInstanceChannel::Claim CInstanceChannel::ClaimOrHandOver(const CInstanceRequest &request, int timeoutMs)
{
    if (g_listening || m_strName.isEmpty())
        return Claim::Alone;
    // The program that listens holds the lock for as long as it does; the
    // lock of a program that died went with it.
    auto lock = std::make_unique<CProcessLock>(m_strName + QStringLiteral(".lock"));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int left = std::max(1, timeoutMs - int(clock.elapsed()));
        const QByteArray answer = Ask(request, left);
        if (answer == kTaken)
            return Claim::HandedOver;
        // A program on its way out still owns its socket: it is not taken
        // over, this one runs by itself.
        if (answer == kClosing)
            return Claim::Alone;
        if (lock->TryLock()) {
            m_pLock = std::move(lock);
            if (listen())
                return Claim::Listening;
            m_pLock.reset();
            return Claim::Alone;
        }
        // Another start holds the lock: it is about to listen, or listens
        // and is busy, or pushed this connection out among many.
        if (clock.elapsed() >= timeoutMs)
            return Claim::Alone;
        QThread::msleep(50);
    }
}

bool CInstanceChannel::listen()
{
    // The lock is this process's, so a socket already there belongs to a
    // program that is gone, and is replaced; unless it is not the user's
    // (or no socket at all), which is not this program's to replace.
    if (QFileInfo::exists(m_strName) || QFileInfo(m_strName).isSymLink())
        if (!InstanceFolder::IsOwnSocket(m_strName))
            return false;
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(kMaxConnections);
    if (!server->listen(m_strName)) {
        if (server->serverError() != QAbstractSocket::AddressInUseError || !InstanceFolder::IsOwnSocket(m_strName))
            return false;
        QLocalServer::removeServer(m_strName);
        if (!server->listen(m_strName))
            return false;
    }
    m_pServer = std::move(server);
    m_nSocketInode = inodeOf(m_strName);
    QObject::connect(m_pServer.get(), &QLocalServer::newConnection, m_pServer.get(), [this] { accept(); });
    if (!m_pWatch) {
        m_pWatch = std::make_unique<QTimer>();
        m_pWatch->setInterval(kWatchMs);
        QObject::connect(m_pWatch.get(), &QTimer::timeout, m_pWatch.get(), [this] { watch(); });
        m_pWatch->start();
    }
    g_listening = this;
    return true;
}

void CInstanceChannel::watch()
{
    // The server closes itself when it cannot take a connection, and
    // removes its socket as it goes; the user may remove it too.
    if (m_pServer && m_pServer->isListening() && inodeOf(m_strName) == m_nSocketInode)
        return;
    if (m_pServer) {
        m_pServer->close();
        m_pServer.reset();
    }
    listen();
}

bool CInstanceChannel::IsListening() const
{
    return m_pServer && m_pServer->isListening();
}

void CInstanceChannel::Close()
{
    if (g_listening == this)
        g_listening = nullptr;
    m_pWatch.reset();
    while (!m_connections.empty())
        forget(m_connections.front());
    if (m_pServer) {
        m_pServer->close();
        m_pServer.reset();
    }
    m_pLock.reset();
}

void CInstanceChannel::accept()
{
    while (QLocalSocket *socket = m_pServer->nextPendingConnection()) {
        // Owned here, not by the server, so that a connection pushed out
        // goes at once.
        socket->setParent(nullptr);
        m_connections.push_back(socket);
        if (!InstanceFolder::PeerIsThisUser(*socket)) {
            forget(socket);
            continue;
        }
        if (int(m_connections.size()) > kMaxConnections)
            forget(m_connections.front());
        socket->setReadBufferSize(kMaxRequest + 1);
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] { forget(socket); });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { readFrom(socket); });
        QTimer::singleShot(kRequestDeadlineMs, socket, [this, socket] { forget(socket); });
        if (socket->bytesAvailable())
            readFrom(socket);
    }
}

void CInstanceChannel::forget(QLocalSocket *socket)
{
    const auto at = std::find(m_connections.begin(), m_connections.end(), socket);
    if (at == m_connections.end())
        return;
    m_connections.erase(at);
    // The descriptor goes now; the object once its signals are done.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

void CInstanceChannel::readFrom(QLocalSocket *socket)
{
    // A request is one line; it may arrive in pieces, which wait in the
    // socket's own buffer, bounded by its size.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest)
            forget(socket);
        return;
    }
    const QByteArray line = socket->readLine(kMaxRequest + 1);
    CInstanceRequest request;
    const bool valid = !m_bClosing && line.endsWith('\n') && CInstanceRequest::Decode(line.chopped(1), request);
    socket->write(valid ? kTaken : m_bClosing ? kClosing : QByteArrayLiteral("refused\n"));
    socket->flush();
    socket->disconnectFromServer();
    // The sender has its answer and may end; the request is carried out
    // when the program is ready for it.
    if (valid && onRequest)
        onRequest(request);
}
