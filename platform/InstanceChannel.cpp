#include "InstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

namespace {
// Anything longer is not one of ours; the reader stops there instead of
// growing its buffer for whoever writes to the socket.
constexpr qsizetype kMaxRequest = 64 * 1024;
const QByteArray kTaken = QByteArrayLiteral("taken\n");
const QByteArray kClosing = QByteArrayLiteral("closing\n");

// The one channel of this process that listens. A second start inside the
// same process (tests start the program several times) must not wait on
// itself: it runs alone.
CInstanceChannel *g_listening = nullptr;

QString userName()
{
    for (const char *variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return QDir::home().dirName();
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
    const QString name = program.toLower() + QLatin1Char('-') + userName();
    // The runtime folder belongs to the user alone; a socket there cannot
    // be reached or replaced by anyone else. Socket paths are short on
    // this system, so a deep folder falls back to the temporary folder,
    // where the socket still admits only the user.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString inRuntime = runtime + QLatin1Char('/') + name + QStringLiteral(".socket");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && inRuntime.toLocal8Bit().size() < 100)
        return inRuntime;
    return name;
}

bool CInstanceChannel::HandOver(const CInstanceRequest &request, int timeoutMs)
{
    return Ask(request, timeoutMs) == kTaken;
}

QByteArray CInstanceChannel::Ask(const CInstanceRequest &request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_strName);
    if (!socket.waitForConnected(timeoutMs))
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
    if (g_listening)
        return Claim::Alone;
    // Two programs starting at once must not both take the socket: the
    // claim is made under a lock. A lock left by a program that died is
    // stale and taken over by QLockFile itself.
    QLockFile lock(m_strName + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(timeoutMs);
    const QByteArray answer = Ask(request, timeoutMs);
    if (answer == kTaken)
        return Claim::HandedOver;
    // A program on its way out still owns its socket: it is not taken
    // over, this one runs by itself.
    if (!locked || answer == kClosing)
        return Claim::Alone;
    return listen() ? Claim::Listening : Claim::Alone;
}

bool CInstanceChannel::listen()
{
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_strName)) {
        // Nobody answered on the name (the hand-over just failed), so what
        // is there is the socket of a program that is gone.
        if (server->serverError() != QAbstractSocket::AddressInUseError)
            return false;
        QLocalServer::removeServer(m_strName);
        if (!server->listen(m_strName))
            return false;
    }
    m_pServer = std::move(server);
    QObject::connect(m_pServer.get(), &QLocalServer::newConnection, m_pServer.get(), [this] { accept(); });
    g_listening = this;
    return true;
}

bool CInstanceChannel::IsListening() const
{
    return m_pServer && m_pServer->isListening();
}

void CInstanceChannel::Close()
{
    if (g_listening == this)
        g_listening = nullptr;
    if (m_pServer) {
        m_pServer->close();
        m_pServer.reset();
    }
}

void CInstanceChannel::accept()
{
    while (QLocalSocket *socket = m_pServer->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable())
            readFrom(socket);
    }
}

void CInstanceChannel::readFrom(QLocalSocket *socket)
{
    // A request is one line; it may arrive in pieces.
    QByteArray line = socket->property("pending").toByteArray() + socket->readAll();
    const qsizetype end = line.indexOf('\n');
    if (end < 0) {
        if (line.size() > kMaxRequest)
            socket->abort();
        else
            socket->setProperty("pending", line);
        return;
    }
    CInstanceRequest request;
    const bool valid = end <= kMaxRequest && CInstanceRequest::Decode(line.left(end), request) && !m_bClosing;
    socket->setProperty("pending", QByteArray());
    socket->write(valid ? kTaken : m_bClosing ? kClosing : QByteArrayLiteral("refused\n"));
    socket->flush();
    socket->disconnectFromServer();
    // The sender has its answer and may end; the request is carried out
    // when the program is ready for it.
    if (valid && onRequest)
        onRequest(request);
}
