#pragma once
// One running program per user. The first start listens on a local socket
// named for the user and the program; a later start hands its request (a
// file to open, or only "come forward") to it and ends, the way a shell
// open reaches a running program on the original platform. A socket left
// behind by a program that died is found out and taken over.
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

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

    // "<program>-<user>", in the user's private runtime folder when there
    // is one.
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

private:
    // The running instance's answer; empty when none came.
    QByteArray Ask(const CInstanceRequest &request, int timeoutMs);
    bool listen();
    void accept();
    void readFrom(QLocalSocket *socket);

    QString m_strName;
    std::unique_ptr<QLocalServer> m_pServer;
    bool m_bClosing = false;
};
