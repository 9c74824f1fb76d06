// The channel between starts of the program: a request goes to the one
// that listens, nonsense is refused, a dead program's socket is taken over.
#include "InstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>

namespace {
// Runs work on a thread of its own (as another program would) while this
// thread goes on serving its events; returns what work returned.
bool WhileServing(const std::function<bool()> &work)
{
    std::atomic<bool> done{false};
    bool result = false;
    QThread *thread = QThread::create([&] {
        result = work();
        done = true;
    });
    thread->start();
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread->wait();
    delete thread;
    QCoreApplication::processEvents();
    return result;
}

// What another program would write on the socket, and the answer it gets.
QByteArray Exchange(const QString &name, const QByteArray &bytes)
{
    QByteArray answer;
    WhileServing([&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(5000))
            return false;
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        while (socket.waitForReadyRead(5000))
            answer += socket.readAll();
        return true;
    });
    return answer;
}

class InstanceChannelTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("quorvel-test.socket"));
};
} // namespace

TEST(InstanceChannel, TheNameIsTheProgramsAndTheUsersInTheRuntimeFolder)
{
    const QString name = CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel"));
    EXPECT_EQ(QFileInfo(name).absolutePath(), QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).absolutePath());
    EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral("quorvel-") + qEnvironmentVariable("USER")));
}

TEST(InstanceChannel, RequestsSurviveTheTripAndNonsenseIsRefused)
{
    const CInstanceRequest open{CInstanceRequest::Open, QStringLiteral("/tmp/a \"b\"\nc.plist")};
    CInstanceRequest back;
    ASSERT_TRUE(CInstanceRequest::Decode(open.Encode().chopped(1), back));
    EXPECT_EQ(back.kind, CInstanceRequest::Open);
    EXPECT_EQ(back.path, open.path);
    EXPECT_EQ(open.Encode().count('\n'), 1);  // one line, whatever the path holds

    for (const char *nonsense : {"", "{}", "[1]", "{\"request\":\"open\"}", "{\"request\":\"open\",\"path\":\"relative.plist\"}",
                                 "{\"request\":\"delete\",\"path\":\"/tmp/x\"}", "open /tmp/x"})
        EXPECT_FALSE(CInstanceRequest::Decode(nonsense, back)) << nonsense;
}

TEST_F(InstanceChannelTest, ALaterStartHandsItsFileToTheOneThatListens)
{
    CInstanceChannel first(name);
    QList<CInstanceRequest> received;
    first.onRequest = [&](const CInstanceRequest &r) { received << r; };
    ASSERT_EQ(first.ClaimOrHandOver({}), CInstanceChannel::Claim::Listening);
    ASSERT_TRUE(first.IsListening());
    // A second claim in the same process does not wait on itself.
    CInstanceChannel sameProcess(name);
    EXPECT_EQ(sameProcess.ClaimOrHandOver({}, 200), CInstanceChannel::Claim::Alone);

    const bool taken = WhileServing([&] {
        CInstanceChannel later(name);
        return later.HandOver({CInstanceRequest::Open, QStringLiteral("/data/第二.plist")}, 5000) &&
               later.HandOver({CInstanceRequest::Show, {}}, 5000);
    });
    EXPECT_TRUE(taken);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].kind, CInstanceRequest::Open);
    EXPECT_EQ(received[0].path, QStringLiteral("/data/第二.plist"));
    EXPECT_EQ(received[1].kind, CInstanceRequest::Show);

    // Whatever else arrives on the socket is answered and dropped.
    EXPECT_EQ(Exchange(name, "{\"request\":\"open\",\"path\":\"x\"}\n"), QByteArray("refused\n"));
    EXPECT_EQ(Exchange(name, QByteArray(200 * 1024, 'x')), QByteArray());
    EXPECT_EQ(received.size(), 2);
    EXPECT_TRUE(first.IsListening());

    // Once it has closed, nobody takes requests.
    first.Close();
    EXPECT_FALSE(QFileInfo::exists(name));
    CInstanceChannel after(name);
    EXPECT_FALSE(after.HandOver({}, 500));
}

TEST_F(InstanceChannelTest, TheSocketOfAProgramThatDiedIsTakenOver)
{
    // What a killed program leaves: the socket file, with nobody behind it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(name));

    CInstanceChannel next(name);
    QList<CInstanceRequest> received;
    next.onRequest = [&](const CInstanceRequest &r) { received << r; };
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(next.ClaimOrHandOver({}, 5000), CInstanceChannel::Claim::Listening);
    EXPECT_LT(clock.elapsed(), 2000);  // found out at once, not after the time-out
    EXPECT_TRUE(WhileServing([&] { return CInstanceChannel(name).HandOver({}, 5000); }));
    EXPECT_EQ(received.size(), 1);
}
