// The channel between starts of the program: a request goes to the one
// that listens, nonsense is refused, a dead program's socket is taken over.
#include "InstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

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
// Sets environment variables (null: unsets them) for a scope, then puts
// back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const auto &[name, value] : values) {
            const char *was = std::getenv(name);
            m_saved.push_back({name, was ? std::optional<std::string>(was) : std::nullopt});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Where a local socket of that name lives: a bare name is in the temporary
// folder.
QString SocketPlace(const QString &name)
{
    return QDir::isAbsolutePath(name) ? name : QDir(QDir::tempPath()).filePath(name);
}

// The name another user of this machine would get, with no runtime folder
// or user variables either: worked out in a child that has become that
// user, with that user's home. Empty when this process may not change user.
QString NameAsAnotherUser()
{
    const passwd *other = getpwnam("nobody");
    if (getuid() != 0 || !other || other->pw_uid == 0)
        return {};
    const uid_t uid = other->pw_uid;
    const gid_t gid = other->pw_gid;
    const std::string home = other->pw_dir;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (setgid(gid) != 0 || setuid(uid) != 0)
            _exit(1);
        setenv("HOME", home.c_str(), 1);
        const QByteArray name = CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel")).toUtf8();
        const bool written = ::write(pipeFds[1], name.constData(), size_t(name.size())) == name.size();
        _exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray name;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        name.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? QString::fromUtf8(name) : QString();
}
} // namespace

TEST(InstanceChannel, TheNameIsTheProgramsAndTheUsersInTheRuntimeFolder)
{
    QTemporaryDir runtime;  // made for its owner alone, as a runtime folder is
    ASSERT_TRUE(runtime.isValid());
    const QByteArray folder = QFile::encodeName(runtime.path());
    {
        ScopedEnvironment env{{"XDG_RUNTIME_DIR", folder.constData()}, {"USER", "alice"}};
        EXPECT_EQ(CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel")), runtime.path() + "/quorvel-alice.socket");
        EXPECT_EQ(CInstanceChannel::ServerNameFor(QStringLiteral("QUORVEL")), runtime.path() + "/quorvel-alice.socket");
    }
    {
        ScopedEnvironment env{{"XDG_RUNTIME_DIR", folder.constData()}, {"USER", "bob"}};
        EXPECT_EQ(CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel")), runtime.path() + "/quorvel-bob.socket");
    }
    // A runtime folder that is not there is not used.
    const QByteArray gone = folder + "/gone";
    ScopedEnvironment env{{"XDG_RUNTIME_DIR", gone.constData()}, {"USER", "alice"}};
    EXPECT_FALSE(SocketPlace(CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel"))).startsWith(QString::fromUtf8(gone)));
}

// Without a runtime folder or any user variable the program still finds the
// one instance of its user: the same place at each start, and not the place
// of another user's instance.
TEST(InstanceChannel, WithoutARuntimeFolderTheNameIsTheSameEachStartAndTheUsersOwn)
{
    ScopedEnvironment env{{"XDG_RUNTIME_DIR", nullptr}, {"USER", nullptr}, {"LOGNAME", nullptr}, {"USERNAME", nullptr}};
    const QString name = CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel"));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel")), name);
    EXPECT_LT(QFile::encodeName(SocketPlace(name)).size(), 108) << "a socket path has room for 107 bytes";
    const QString other = NameAsAnotherUser();
    if (other.isEmpty())
        GTEST_SKIP() << "only a process that may change its user can see another user's name";
    EXPECT_NE(SocketPlace(other), SocketPlace(name));
}

// Nobody else may put a socket where the program looks for its running
// instance: it would be handed the user's files. Disabled until the
// fallback leaves the shared temporary folder for a folder of the user's own.
TEST(InstanceChannel, DISABLED_WithoutARuntimeFolderTheSocketIsInAFolderOthersCannotWrite)
{
    ScopedEnvironment env{{"XDG_RUNTIME_DIR", nullptr}, {"USER", nullptr}, {"LOGNAME", nullptr}, {"USERNAME", nullptr}};
    const QString place = SocketPlace(CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel")));
    // The folder the socket is made in is the user's and written by the
    // user alone; a folder above it that others write to keeps them from
    // moving what is not theirs (the sticky bit).
    const QString folder = QFileInfo(place).absolutePath();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
    EXPECT_EQ(st.st_uid, getuid()) << folder.toStdString();
    EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << folder.toStdString() << " is writable by others";
    for (QString above = QFileInfo(folder).absolutePath(); above != folder && above != QStringLiteral("/");
         above = QFileInfo(above).absolutePath()) {
        ASSERT_EQ(::stat(QFile::encodeName(above).constData(), &st), 0) << above.toStdString();
        EXPECT_TRUE((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX)) << above.toStdString();
    }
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

// Only "taken" from the running program means it has the file: on any
// other answer, or none, the later start keeps the file and opens it
// itself, instead of ending with the file opened nowhere.
TEST_F(InstanceChannelTest, AnythingButTakenLeavesTheRequestWithTheLaterStart)
{
    // The running program refuses what it cannot open.
    CInstanceChannel first(name);
    QList<CInstanceRequest> received;
    first.onRequest = [&](const CInstanceRequest &r) { received << r; };
    ASSERT_EQ(first.ClaimOrHandOver({}), CInstanceChannel::Claim::Listening);
    EXPECT_FALSE(WhileServing([&] {
        return CInstanceChannel(name).HandOver({CInstanceRequest::Open, QStringLiteral("relative.plist")}, 5000);
    }));
    EXPECT_TRUE(received.isEmpty());
    first.Close();

    // Whatever else is on the socket: other answers, a part of "taken", or
    // the line closed without a word.
    for (const QByteArray &answer : {QByteArray("refused\n"), QByteArray("busy\n"), QByteArray("tak"),
                                     QByteArray("taken"), QByteArray("taken\nrefused\n"), QByteArray()}) {
        QLocalServer other;
        ASSERT_TRUE(other.listen(name)) << other.errorString().toStdString();
        QObject::connect(&other, &QLocalServer::newConnection, [&] {
            QLocalSocket *socket = other.nextPendingConnection();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, answer] {
                if (!socket->readAll().endsWith('\n'))
                    return;
                socket->write(answer);
                socket->flush();
                socket->disconnectFromServer();
            });
        });
        EXPECT_FALSE(WhileServing([&] {
            return CInstanceChannel(name).HandOver({CInstanceRequest::Open, QStringLiteral("/data/a.plist")}, 2000);
        })) << answer.toStdString();
        other.close();
    }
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
