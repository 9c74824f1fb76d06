// The channel between starts of the program: a request goes to the one
// that listens, nonsense is refused, a dead program's socket is taken over.
#include "InstanceChannel.h"
#include "InstanceFolder.h"
#include "ProcessLock.h"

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
#include <csignal>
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
TEST(InstanceChannel, WithoutARuntimeFolderTheSocketIsInAFolderOthersCannotWrite)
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
    // On its way out it says so: the later start runs by itself at once
    // instead of waiting for a lock that is not given up until the end.
    first.SetClosing(true);
    EXPECT_EQ(Exchange(name, "{\"request\":\"open\",\"path\":\"/data/x.plist\"}\n"), QByteArray("closing\n"));
    first.SetClosing(false);
    EXPECT_EQ(received.size(), 2);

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

namespace {
constexpr uid_t kNobody = 65534;

// Sets an environment variable for one scope and puts it back after.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

mode_t ModeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Another user's program listening at path: the socket is made there (by
// this process, which may write the folder) and handed to that user, who
// then listens on it. Everything anyone sends it comes back through
// received(), once the listener is stopped.
class ForeignListener {
public:
    ForeignListener(const QString &path, bool chownSocket)
    {
        int ready[2];
        if (::pipe(m_pipe) != 0 || ::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_pipe[0]);
            ::close(ready[0]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray encoded = QFile::encodeName(path);
            std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
            if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                ::_exit(2);
            ::chmod(encoded.constData(), 0777);
            if (chownSocket && ::chown(encoded.constData(), kNobody, kNobody) != 0)
                ::_exit(3);
            // The kernel records who listens when listen() is called.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::listen(fd, 16) != 0)
                ::_exit(4);
            (void)!::write(ready[1], "r", 1);
            ::close(ready[1]);
            for (;;) {
                const int peer = ::accept(fd, nullptr, nullptr);
                if (peer < 0)
                    continue;
                char buffer[4096];
                ssize_t n;
                while ((n = ::read(peer, buffer, sizeof buffer)) > 0)
                    (void)!::write(m_pipe[1], buffer, size_t(n));
                ::close(peer);
            }
        }
        ::close(m_pipe[1]);
        ::close(ready[1]);
        char c = 0;
        m_ready = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~ForeignListener() { Stop(); }
    bool Ready() const { return m_ready; }
    // Ends the listener and gives what it was sent.
    QByteArray Received()
    {
        Stop();
        return m_received;
    }

private:
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_pipe[0], buffer, sizeof buffer)) > 0)
            m_received.append(buffer, n);
        ::close(m_pipe[0]);
    }

    int m_pipe[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_ready = false;
    QByteArray m_received;
};
} // namespace

TEST(InstanceFolder, WithoutAUsableRuntimeFolderTheSocketGoesToAFolderOfTheUsersOwn)
{
    QTemporaryDir temp;
    const ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));
    const QString own = temp.filePath(QStringLiteral("quorvel-") + QString::number(geteuid()));
    const QString socket = own + QLatin1Char('/') + QFileInfo(CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel"))).fileName();

    // Unset, relative, too deep for a socket address, open to others,
    // another user's: none of them is used.
    const QString deep = temp.filePath(QString(120, QLatin1Char('d')));
    const QString open = temp.filePath(QStringLiteral("open"));
    const QString foreign = temp.filePath(QStringLiteral("foreign"));
    QDir().mkpath(deep);
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), kNobody, kNobody), 0);
    for (const QByteArray &runtime : {QByteArray(), QByteArray("run/user"), QFile::encodeName(deep),
                                      QFile::encodeName(open), QFile::encodeName(foreign)}) {
        const ScopedEnv xdg("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel")).toStdString(), socket.toStdString()) << runtime.constData();
        EXPECT_EQ(ModeOf(own), S_IFDIR | 0700) << runtime.constData();
    }

    // A folder of the user's that others may enter is closed to them.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    const ScopedEnv xdg("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel")).toStdString(), socket.toStdString());
    EXPECT_EQ(ModeOf(own), S_IFDIR | 0700);
}

TEST(InstanceFolder, AFolderSomeoneElsePlantedIsRefusedAndTheProgramRunsAlone)
{
    QTemporaryDir temp;
    const ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));
    const ScopedEnv xdg("XDG_RUNTIME_DIR", QByteArray());
    const QString planted = temp.filePath(QStringLiteral("quorvel-") + QString::number(geteuid()));
    const QByteArray encoded = QFile::encodeName(planted);

    // Another user's folder, even one open to all; a link to a folder of
    // the user's own, which its maker can point elsewhere at any time.
    const QString ownElsewhere = temp.filePath(QStringLiteral("elsewhere"));
    ASSERT_EQ(::mkdir(QFile::encodeName(ownElsewhere).constData(), 0700), 0);
    const std::function<bool()> plants[] = {
        [&] { return ::mkdir(encoded.constData(), 0700) == 0 && ::chown(encoded.constData(), kNobody, kNobody) == 0; },
        [&] {
            return ::mkdir(encoded.constData(), 0777) == 0 && ::chmod(encoded.constData(), 01777) == 0 &&
                   ::chown(encoded.constData(), kNobody, kNobody) == 0;
        },
        [&] { return ::symlink(QFile::encodeName(ownElsewhere).constData(), encoded.constData()) == 0; },
    };
    int n = 0;
    for (const auto &plant : plants) {
        SCOPED_TRACE(n++);
        ::unlink(encoded.constData());
        ::rmdir(encoded.constData());
        ASSERT_TRUE(plant());
        EXPECT_EQ(CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel")).toStdString(), "");
        // A channel without a place of its own neither sends nor listens.
        CInstanceChannel channel(CInstanceChannel::ServerNameFor(QStringLiteral("Quorvel")));
        EXPECT_EQ(channel.ClaimOrHandOver({CInstanceRequest::Open, QStringLiteral("/secret/a.plist")}, 500),
                  CInstanceChannel::Claim::Alone);
        EXPECT_FALSE(channel.IsListening());
    }
    struct stat st {};
    ASSERT_EQ(::lstat(encoded.constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // left as it was found
}

TEST_F(InstanceChannelTest, ASocketOrAListenerOfAnotherUserGetsNoPathAndIsLeftAlone)
{
    // The socket handed to another user, or the user's socket with
    // another user listening behind it (only the kernel's record shows
    // that).
    for (const bool chownSocket : {true, false}) {
        SCOPED_TRACE(chownSocket);
        ForeignListener foreign(name, chownSocket);
        ASSERT_TRUE(foreign.Ready());
        CInstanceChannel channel(name);
        QElapsedTimer clock;
        clock.start();
        const CInstanceChannel::Claim claim =
            channel.ClaimOrHandOver({CInstanceRequest::Open, QStringLiteral("/secret/a.plist")}, 1500);
        EXPECT_EQ(foreign.Received(), QByteArray());
        if (chownSocket) {
            // Not removed: it is not this user's to remove.
            EXPECT_EQ(claim, CInstanceChannel::Claim::Alone);
            EXPECT_FALSE(channel.IsListening());
            EXPECT_TRUE(InstanceFolder::IsOwnSocket(name) == false && QFileInfo::exists(name));
        } else {
            // The user's own socket, with no program of the user's behind
            // it (nobody holds the lock): taken back.
            EXPECT_EQ(claim, CInstanceChannel::Claim::Listening);
            EXPECT_TRUE(channel.IsListening());
        }
        EXPECT_LT(clock.elapsed(), 5000);
        channel.Close();
        ::unlink(QFile::encodeName(name).constData());
        QFile::remove(name + QStringLiteral(".lock"));
    }
}

TEST_F(InstanceChannelTest, AListenerWhoseSocketGoesListensAgain)
{
    CInstanceChannel first(name);
    QList<CInstanceRequest> received;
    first.onRequest = [&](const CInstanceRequest &r) { received << r; };
    ASSERT_EQ(first.ClaimOrHandOver({}), CInstanceChannel::Claim::Listening);
    // What the server does itself when it cannot take a connection, or
    // what a clean-up of the folder does.
    ASSERT_TRUE(QFile::remove(name));
    QElapsedTimer clock;
    clock.start();
    while (!InstanceFolder::IsOwnSocket(name) && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(InstanceFolder::IsOwnSocket(name));
    EXPECT_TRUE(WhileServing([&] { return CInstanceChannel(name).HandOver({}, 5000); }));
    EXPECT_EQ(received.size(), 1);
    // The lock is held all along: a later start that finds the program
    // busy never takes its socket.
    CProcessLock lock(name + QStringLiteral(".lock"));
    EXPECT_FALSE(lock.TryLock());
}
