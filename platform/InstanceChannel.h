#pragma once
// One running program per user. The first start listens on a local socket
// named for the user and the program; a later start hands its request (a
// file to open, or only "come forward") to it and ends, the way a shell
// open reaches a running program on the original platform. A socket left
// behind by a program that died is found out and taken over; the program
// that listens holds a lock beside its socket for as long as it does, so a
// start that finds it busy never takes the socket from it.
//
// Whatever connects is a stranger until it has sent one short line: the
// listener holds a few connections at once (a new one pushes out the
// oldest), a few kilobytes from each, for a second or two, so a flood of
// connections can use up neither its descriptors nor its memory, and it
// listens again should its socket ever close or vanish.
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class CProcessLock;
class QTimer;

struct CInstanceRequest {
    enum Kind { Show, Open };
    Kind kind = Show;
    QString path;  // absolute, for Open

    // One line of the channel's protocol, and back; false for anything
    // that is not a well-formed request.
    QByteArray Encode() const;
    static bool Decode(const QByteArray &line, CInstanceRequest &request);
};

class CInstanceChannel {
public:
    enum class Claim { HandedOver, Listening, Alone };

    explicit CInstanceChannel(const QString &serverName);
    ~CInstanceChannel();

    // "<program>-<user>.socket" in a folder of the user's own (see
    // InstanceFolder.h); empty when there is none to trust, and a channel
    // without a name runs alone.
    static QString ServerNameFor(const QString &program);
    const QString &ServerName() const { return m_strName; }

    // Hands request to the running instance, or else becomes the one that
    // listens. Alone: neither worked (or this process already listens),
    // the program runs on by itself.
    Claim ClaimOrHandOver(const CInstanceRequest &request, int timeoutMs = 10000);
    // Only the hand-over half; true when a running instance took it.
    bool HandOver(const CInstanceRequest &request, int timeoutMs);
    bool IsListening() const;
    // While the program is on its way out (its exit prompt shown, or
    // answered) a request it could no longer carry out is refused: the
    // start that sent it runs by itself and opens its own window.
    void SetClosing(bool closing) { m_bClosing = closing; }
    void Close();

    // Called on the user-interface thread for each request that arrives.
    std::function<void(const CInstanceRequest &)> onRequest;

    // The bounds on what strangers may hold of the listener.
    static constexpr int kMaxConnections = 16;
    static constexpr qsizetype kMaxRequest = 64 * 1024;
    static constexpr int kRequestDeadlineMs = 2000;
    // How often the listener checks that its socket is still there.
    static constexpr int kWatchMs = 1000;

private:
    // The running instance's answer; empty when none came.
    QByteArray Ask(const CInstanceRequest &request, int timeoutMs);
    bool listen();
    // Listens again when the socket closed or is no longer the one made.
    void watch();
    void accept();
    void readFrom(QLocalSocket *socket);
    void forget(QLocalSocket *socket);

    QString m_strName;
    std::unique_ptr<CProcessLock> m_pLock;
    std::unique_ptr<QLocalServer> m_pServer;
    std::unique_ptr<QTimer> m_pWatch;
    unsigned long long m_nSocketInode = 0;
    std::deque<QLocalSocket *> m_connections;  // oldest first
    bool m_bClosing = false;
};
