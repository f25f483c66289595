#include "StartupFixture.h"

#include "app/QuitControl.h"
#include "platform/FolderLock.h"
#include "platform/HandOver.h"
#include "platform/LockHolders.h"
#include "program/SingleInstance.h"
#include "tests/EndsWithTheTest.h"
#include "tests/Settle.h"
#include "tests/platform/ReadOnlyFolder.h"
#include "windows/IconizeWindow.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using SecondStart = StartupFixture;
using Claim = SingleInstance::Claim;

namespace {
constexpr uid_t kNobody = 65534;

// A process as a refusal names it: its number and name.
QString processNamed(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QStringLiteral("process %1 (%2)").arg(pid).arg(QString::fromLocal8Bit(comm.readAll().trimmed()))
                                          : QString();
}

// Runs a second start (another program, here another thread) while this thread goes on with
// its event loop, as the running program does; returns what the second start returned.
template <typename F>
auto whileRunning(F secondStart)
{
    QEventLoop loop;
    decltype(secondStart()) result{};
    std::thread other([&] {
        result = secondStart();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    other.join();
    return result;
}

// A start on `folder` made and claimed on its own thread (as a program of its own would).
Claim startOn(const QString& folder, int waitMs = 5000)
{
    return SingleInstance(folder).claim(waitMs);
}

// A later start on `folder` while `running` handles events: it must be handed over, `running`
// asked to re-open once (or more, when earlier requests waited for it).
::testing::AssertionResult aLaterStartIsHandedOver(SingleInstance& running, const QString& folder,
                                                   bool earlierRequestsWait = false)
{
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    const Claim claim = whileRunning([&] { return startOn(folder); });
    if (claim != Claim::HandedOver)
        return ::testing::AssertionFailure() << "the later start was not handed over: " << int(claim);
    if (reopened.isEmpty() || (!earlierRequestsWait && reopened.count() != 1))
        return ::testing::AssertionFailure() << "the running program was asked to re-open " << reopened.count() << " times";
    return ::testing::AssertionSuccess();
}

// A start on folder as a program makes it, on the thread it is called on: it claims, tells
// claimed(), and once it runs serves later starts with an event loop of its own until done().
void startAndServe(const QString& folder, int waitMs, const std::function<void(Claim)>& claimed,
                   const std::function<bool()>& done)
{
    SingleInstance start(folder);
    const Claim claim = start.claim(waitMs);
    claimed(claim);
    if (claim != Claim::Alone)
        return;
    start.setRunning();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(10);
    loop.exec();
}

// Starts on one folder, each on a thread of its own as a program of its own would be. The one
// that runs serves the others until every start has ended.
class Starts
{
public:
    Starts(const QString& folder, int count, int waitMs)
        : m_claims(size_t(count))
    {
        for (int i = 0; i < count; ++i) {
            m_claims[size_t(i)] = -1;
            m_threads.emplace_back([this, folder, count, waitMs, i] {
                startAndServe(
                    folder, waitMs,
                    [&](Claim claim) {
                        m_claims[size_t(i)] = int(claim);
                        ++m_ended;
                    },
                    [&] { return m_ended.load() == count; });
            });
        }
    }
    ~Starts() { join(); }
    void join()
    {
        for (auto& t : m_threads)
            if (t.joinable())
                t.join();
    }
    // How many have returned from their claim.
    int ended() const { return m_ended.load(); }
    int count(Claim claim) const
    {
        int n = 0;
        for (const auto& c : m_claims)
            n += c.load() == int(claim) ? 1 : 0;
        return n;
    }

private:
    std::vector<std::atomic<int>> m_claims;
    std::atomic<int> m_ended{0};
    std::vector<std::thread> m_threads;
};

QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Holds the folder's lock as a program that is starting does (not yet listening).
class HeldLock
{
public:
    explicit HeldLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// The abstract address of name, as a later start connects to it.
socklen_t abstractAddress(const QByteArray& name, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path + 1, name.constData(), size_t(name.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
}

// Stands in for flock(2) for the object's life: a file system that locks nothing, say.
class LockCallGuard
{
public:
    explicit LockCallGuard(std::function<int(int fd, int operation)> call) { FolderLock::setLockCallForTests(std::move(call)); }
    ~LockCallGuard() { FolderLock::setLockCallForTests({}); }
};

// Every flock fails as on a network file system without a lock service.
int noLocks(int, int)
{
    errno = ENOLCK;
    return -1;
}

// A process of the user nobody on a folder (system calls only), until end(): it holds the
// folder's lock, or the folder's hand-over name, or both; it accepts every connection to the
// name and keeps what each brings until the other side hangs up.
class NobodyHolds
{
public:
    struct Received
    {
        int connections = 0;
        int bytes = 0;
    };

    NobodyHolds(const QString& folder, bool lock, bool name)
    {
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray serverName = SingleInstance(folder).serverName();
        int up[2];     // the child: ready, then what it received
        int down[2];   // closed by end(): the child ends
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        const pid_t test = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(100);
            EndsWithTheTest::arm(test);
            const int folderFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
            if (lock && (folderFd < 0 || ::flock(folderFd, LOCK_EX | LOCK_NB) != 0))
                ::_exit(1);
            int server = -1;
            if (name) {
                server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                const socklen_t length = abstractAddress(serverName, &address);
                if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(server, 8) != 0)
                    ::_exit(2);
            }
            if (::write(up[1], "r", 1) != 1)
                ::_exit(3);
            Received received;
            for (;;) {
                pollfd fds[2] = {{down[0], POLLIN, 0}, {server, POLLIN, 0}};
                if (::poll(fds, server >= 0 ? 2 : 1, -1) < 0 || fds[0].revents)
                    break;
                const int client = ::accept(server, nullptr, nullptr);
                if (client < 0)
                    continue;
                ++received.connections;
                char bytes[64];
                pollfd c{client, POLLIN, 0};
                ssize_t n;
                while (::poll(&c, 1, 5000) == 1 && (n = ::read(client, bytes, sizeof bytes)) > 0)
                    received.bytes += int(n);
                ::close(client);
            }
            ::_exit(::write(up[1], &received, sizeof received) == sizeof received ? 0 : 4);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_up = up[0];
        m_down = down[1];
        char byte = 0;
        m_ready = m_pid > 0 && ::read(m_up, &byte, 1) == 1;
    }
    ~NobodyHolds() { end(); }
    bool ready() const { return m_ready; }
    // In a process forked meanwhile that outlives end(): lets end() go on without it.
    void forgetInChild() const
    {
        ::close(m_up);
        ::close(m_down);
    }
    // Ends the process: what it received.
    Received end()
    {
        Received received;
        if (m_pid <= 0)
            return received;
        ::close(m_down);
        if (::read(m_up, &received, sizeof received) != sizeof received)
            received = {-1, -1};
        ::close(m_up);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return received;
    }

private:
    pid_t m_pid = -1;
    int m_up = -1;
    int m_down = -1;
    bool m_ready = false;
};

// A child process of the user nobody running body (system calls only); its exit status.
int asNobody(const std::function<int()>& body, const std::function<void()>& whileItRuns = {})
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    if (whileItRuns)
        whileItRuns();
    int status = 0;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (::waitpid(child, &status, WNOHANG) == child)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

TEST_F(SecondStart, BringsTheRunningWindowBack)
{
    buildDatabase();
    ASSERT_TRUE(open());
    QTemporaryDir prefs;
    SingleInstance running(prefs.path());
    ASSERT_EQ(running.claim(200), Claim::Alone);
    running.setRunning();
    app->serveLaterStarts(&running);
    MainWindow* w = window();
    w->showMinimized();

    // The second start ends once the running program has answered, its window shown.
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs.path()));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
}

// The lock is the folder's own and the hand-over socket has no file: nothing is made in the
// runtime folder or the temporary folder, and in the preference folder only the user's lock
// file, empty and the user's alone, which means nothing once no process holds it.
TEST_F(SecondStart, NothingOfTheLockButTheUsersLockFileIsKeptOnDisk)
{
    QTemporaryDir base;
    const QString prefs = base.filePath(QStringLiteral("prefs"));
    const QString runtime = base.filePath(QStringLiteral("runtime"));
    const QString temporary = base.filePath(QStringLiteral("tmp"));
    for (const QString& folder : {prefs, runtime, temporary})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const EnvGuard runtimeEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const EnvGuard temporaryEnv("TMPDIR", QFile::encodeName(temporary));
    const QStringList before = entriesOf(base.path());
    const QString usersLock = prefs + u'/' + FolderLock::userLockName();
    const auto onlyTheUsersLockFile = [&] {
        EXPECT_EQ(entriesOf(prefs), QStringList{FolderLock::userLockName()});
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(usersLock).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        for (const QString& folder : {runtime, temporary})
            EXPECT_EQ(entriesOf(folder), QStringList()) << folder.toStdString();
    };
    {
        SingleInstance first(prefs);
        ASSERT_EQ(first.claim(200), Claim::Alone);
        first.setRunning();
        EXPECT_TRUE(first.isLocked());
        EXPECT_TRUE(first.isListening());
        EXPECT_TRUE(aLaterStartIsHandedOver(first, prefs));
        onlyTheUsersLockFile();
    }
    onlyTheUsersLockFile();
    EXPECT_EQ(entriesOf(base.path()), before);
    // Left there, it stands in no start's way.
    SingleInstance next(prefs);
    EXPECT_EQ(next.claim(200), Claim::Alone);
}

TEST_F(SecondStart, AStartingProgramHoldsTheLockBeforeItsServerListens)
{
    // The first program has taken the lock but does not listen yet: a second start finds
    // nobody to answer and must still not run.
    QTemporaryDir prefs;
    HeldLock starting(prefs.path());
    ASSERT_TRUE(starting.held());
    SingleInstance second(prefs.path());
    EXPECT_EQ(second.claim(300), Claim::Refused);
    EXPECT_EQ(second.refusal(), QStringLiteral("The preference folder \"%1\" is locked by a process of yours that answers "
                                               "nothing under the program's name: %2")
                                    .arg(QFileInfo(prefs.path()).canonicalFilePath(), processNamed(::getpid())));
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(second.isLocked());
}

// Of many starts at once one runs, and every other is handed over to it.
TEST_F(SecondStart, OfManyStartsAtOnceOneRunsAndTheOthersAreHandedOver)
{
    QTemporaryDir prefs;
    constexpr int kStarts = 8;
    Starts starts(prefs.path(), kStarts, 5000);
    starts.join();
    EXPECT_EQ(starts.count(Claim::Alone), 1);
    EXPECT_EQ(starts.count(Claim::HandedOver), kStarts - 1);
}

// A later start asks first: where the running program answers, it is handed over without
// reading the open files of any process (with tens of thousands open, that takes a while), or
// anything else of /proc.
TEST_F(SecondStart, AProgramThatAnswersIsAskedBeforeAnyProcessIsLookedAt)
{
    QTemporaryDir prefs;
    SingleInstance running(prefs.path());
    ASSERT_EQ(running.claim(200), Claim::Alone);
    running.setRunning();
    const int before = LockHolders::timesEveryProcessRead();
    const int filesBefore = LockHolders::procFilesRead();
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs.path()));
    EXPECT_EQ(LockHolders::timesEveryProcessRead(), before);
    EXPECT_EQ(LockHolders::procFilesRead(), filesBefore);
}

// A program that holds the name but neither the folder's lock nor a mark (its name stood for
// the lock, and the folder takes no mark), its thread busy: it answers "busy" each time it is
// asked. A later start takes the free lock, but never runs beside the program that answered
// it: it asks again within its wait, and ends saying the program is busy, naming it.
TEST_F(SecondStart, AProgramThatAnsweredBusyIsNeverRunBeside)
{
    QTemporaryDir prefs;
    HandOverServer busy;
    ASSERT_TRUE(busy.listen(SingleInstance(prefs.path()).serverName()));
    busy.setRunning();
    ::testing::internal::CaptureStderr();
    Claim claim = Claim::Alone;
    QString refusal;
    // This thread, the program's, handles no event meanwhile.
    std::thread later([&] {
        SingleInstance start(prefs.path());
        claim = start.claim(5000);
        refusal = start.refusal();
    });
    later.join();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(claim, Claim::Refused);
    EXPECT_EQ(refusal, QStringLiteral("The running program is busy: it did not bring its window back in time: ")
                           + processNamed(::getpid()));
    EXPECT_EQ(said.find("holds the name"), std::string::npos) << said;
}

TEST_F(SecondStart, TheLockGoesWithItsProgram)
{
    QTemporaryDir prefs;
    {
        SingleInstance first(prefs.path());
        ASSERT_EQ(first.claim(200), Claim::Alone);
        first.setRunning();
        EXPECT_TRUE(aLaterStartIsHandedOver(first, prefs.path()));
    }
    SingleInstance later(prefs.path());
    EXPECT_EQ(later.claim(200), Claim::Alone);
    EXPECT_TRUE(later.isListening());
}

// Every start on the folder finds the running program, whatever path reaches the folder: a
// symbolic link, a path too long for a socket file.
TEST_F(SecondStart, EveryPathToTheFolderFindsTheRunningProgram)
{
    QTemporaryDir base;
    const QString prefs = base.filePath(QStringLiteral("prefs"));
    const QString linked = base.filePath(QStringLiteral("linked"));
    const QString longPath = base.filePath(QString(200, u'p') + u'/' + QString(200, u'q'));
    ASSERT_TRUE(QDir().mkpath(prefs));
    ASSERT_TRUE(QFile::link(prefs, linked));
    for (const QString& folder : {prefs, longPath}) {
        SCOPED_TRACE(folder.size());
        SingleInstance running(folder);
        ASSERT_EQ(running.claim(200), Claim::Alone);
        running.setRunning();
        ASSERT_TRUE(running.isListening());
        EXPECT_TRUE(aLaterStartIsHandedOver(running, folder));
        if (folder == prefs)
            EXPECT_TRUE(aLaterStartIsHandedOver(running, linked)) << "a linked preference folder";
    }
}

namespace {

// A process apart from the test's: in a network namespace of its own, or in a PID namespace of
// its own with its own /proc.
enum class Apart { Not, Network, Pids };

// A child process that holds a lock of a file or a folder until the object's end, as this user
// or as the user nobody, in this network namespace or in one of its own (system calls only).
class HeldBy
{
public:
    enum class Lock {
        Flock,       // the lock a program takes
        Mark,        // the mark of a program of this user's: a shared lock on this user's byte
        WideShared   // a shared lock from the start of the file to its end, over every mark
    };
    enum class Who { Me, Nobody };

    HeldBy(const QString& path, Lock what, Who who, Apart apart = Apart::Not)
    {
        const QByteArray file = QFile::encodeName(path);
        const off_t markOffset = (off_t(1) << 40) + off_t(::geteuid());
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_down) != 0)
            return;
        const pid_t test = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // It holds nothing of the test's (another holder's pipe, a start's mark) but its own.
            const int keep[] = {ready[1], m_down[0]};
            for (int fd = 3, last = int(::sysconf(_SC_OPEN_MAX)); fd < last; ++fd)
                if (fd != keep[0] && fd != keep[1])
                    ::close(fd);
            if (who == Who::Nobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(1);
            EndsWithTheTest::arm(test);
            if (apart == Apart::Network && ::unshare(CLONE_NEWNET) != 0)
                ::_exit(2);
            const int fd = ::open(file.constData(), O_RDONLY);
            struct flock lock{};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = what == Lock::Mark ? markOffset : 0;
            lock.l_len = what == Lock::Mark ? 1 : 0;
            if (fd < 0 || (what == Lock::Flock ? ::flock(fd, LOCK_EX | LOCK_NB) : ::fcntl(fd, F_OFD_SETLK, &lock)) != 0)
                ::_exit(3);
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(4);
            char byte;
            while (::read(m_down[0], &byte, 1) > 0) {}
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_down[0]);
        m_down[0] = -1;
        char byte = 0;
        m_ready = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~HeldBy()
    {
        if (m_down[1] >= 0)
            ::close(m_down[1]);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    bool ready() const { return m_ready; }
    // The process as a refusal names it.
    QString named() const { return processNamed(m_pid); }

private:
    pid_t m_pid = -1;
    int m_down[2] = {-1, -1};
    bool m_ready = false;
};

} // namespace

// Earlier versions kept their lock in a private folder inside the preference folder. It goes
// where it is the program's own and no program holds it; whatever else stands there stays,
// untouched, and the start runs all the same.
TEST_F(SecondStart, ARetiredLockFolderGoesOnlyWhereItIsTheProgramsOwn)
{
    enum class Shape { LockAndSocket, LockOnly, HeldLock, OtherEntry, LinkAtLock, HardLinkAtLock, FileAtFolder,
                       LinkAtFolder, OthersFolder, OthersHeldLock };
    const struct Row
    {
        const char* name;
        Shape shape;
        bool removed;
    } rows[] = {
        {"lock and socket", Shape::LockAndSocket, true},
        {"lock alone", Shape::LockOnly, true},
        {"a lock a program still holds (removed once it has gone)", Shape::HeldLock, true},
        {"another entry beside them", Shape::OtherEntry, false},
        {"a link at the lock", Shape::LinkAtLock, false},
        {"a hard link to a file of the user's at the lock", Shape::HardLinkAtLock, true},
        {"a file at the folder's name", Shape::FileAtFolder, false},
        {"a link at the folder's name", Shape::LinkAtFolder, false},
        {"another user's folder", Shape::OthersFolder, false},
        {"a folder open to everyone, another user holding its lock", Shape::OthersHeldLock, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if ((r.shape == Shape::OthersFolder || r.shape == Shape::OthersHeldLock) && ::geteuid() != 0)
            continue;   // only root can give a folder away, or run a process of another user
        QTemporaryDir base;
        const QString prefs = base.filePath(QStringLiteral("prefs"));
        const QString retired = prefs + u'/' + SingleInstance::retiredFolderName();
        const QString lock = retired + QStringLiteral("/lock");
        const QString outside = base.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(prefs));
        ASSERT_TRUE(writeBytes(outside, "someone else's file"));
        if (r.shape != Shape::FileAtFolder && r.shape != Shape::LinkAtFolder) {
            ASSERT_TRUE(QDir().mkpath(retired));
            QFile::setPermissions(retired, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        int heldFd = -1;
        int socketFd = -1;
        std::optional<HeldBy> othersLock;
        switch (r.shape) {
        case Shape::OthersHeldLock:
            ASSERT_TRUE(writeBytes(lock, QByteArray()));
            for (const QString& folder : {base.path(), prefs, retired})
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            othersLock.emplace(lock, HeldBy::Lock::Flock, HeldBy::Who::Nobody);
            ASSERT_TRUE(othersLock->ready());
            break;
        case Shape::LockAndSocket:
        case Shape::OtherEntry:
        case Shape::OthersFolder: {
            ASSERT_TRUE(writeBytes(lock, QFile::encodeName(retired + QStringLiteral("/socket\n"))));
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(retired + QStringLiteral("/socket"));
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            if (r.shape == Shape::OtherEntry)
                ASSERT_TRUE(writeBytes(retired + QStringLiteral("/notes"), "mine"));
            if (r.shape == Shape::OthersFolder)
                ASSERT_EQ(::chown(QFile::encodeName(retired).constData(), kNobody, kNobody), 0);
            break;
        }
        case Shape::LockOnly:
            ASSERT_TRUE(writeBytes(lock, QByteArray()));
            break;
        case Shape::HeldLock:
            ASSERT_TRUE(writeBytes(lock, QByteArray()));
            heldFd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(heldFd, LOCK_EX | LOCK_NB), 0);
            break;
        case Shape::LinkAtLock:
            ASSERT_TRUE(QFile::link(outside, lock));
            break;
        case Shape::HardLinkAtLock:
            ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(lock).constData()), 0);
            break;
        case Shape::FileAtFolder:
            ASSERT_TRUE(writeBytes(retired, "a file of the user's"));
            break;
        case Shape::LinkAtFolder:
            ASSERT_TRUE(QFile::link(base.path(), retired));
            break;
        }
        const QStringList inside = entriesOf(retired);

        SingleInstance start(prefs);
        if (r.shape == Shape::HeldLock) {
            // A program of an earlier version holds the folder: the start waits for its end, and
            // ends with the reason when it does not come; nothing is touched meanwhile.
            EXPECT_EQ(start.claim(300), Claim::Refused);
            EXPECT_EQ(start.refusal(), QStringLiteral("The preference folder \"%1\" is in use by an earlier version of the program "
                                                      "(it holds \"%2\")")
                                           .arg(QFileInfo(prefs).canonicalFilePath(), QFileInfo(lock).canonicalFilePath()));
            EXPECT_FALSE(start.isLocked());
            EXPECT_FALSE(start.isListening());
            EXPECT_EQ(entriesOf(retired), inside);
            ::close(heldFd);   // its end
            heldFd = -1;
        }
        EXPECT_EQ(start.claim(1000), Claim::Alone) << start.refusal().toStdString();
        start.setRunning();
        EXPECT_TRUE(start.isListening());
        if (r.removed) {
            EXPECT_FALSE(QFileInfo::exists(retired));
        } else {
            EXPECT_TRUE(QFileInfo(retired).exists() || QFileInfo(retired).isSymLink());
            EXPECT_EQ(entriesOf(retired), inside);
        }
        // Nothing was written through a link.
        EXPECT_EQ(fileBytes(outside), QByteArray("someone else's file"));
        EXPECT_TRUE(aLaterStartIsHandedOver(start, prefs));
        if (heldFd >= 0)
            ::close(heldFd);
        if (socketFd >= 0)
            ::close(socketFd);
    }
}

// How long the starts of the quit tests wait for an answer: the program answers from a thread
// of its own at once, but a loaded machine may leave that thread unscheduled for a while.
constexpr int kStartsWaitMs = 2000;

// A start during the running program's quit (which may wait up to a minute for a send, then
// writes its files) is told the program is ending, and waits as long as the program says so,
// however long that is past its wait for an answer; the program answers while its own thread
// is busy writing. A start whose request waited for the program's thread when the quit began
// is told so too. Once it has gone, one of the waiting starts runs and the others are handed
// over to it. The same where the folder takes no lock (the name is the lock).
TEST_F(SecondStart, StartsDuringTheQuitWaitForItsEndThenOneRuns)
{
    constexpr int kStarts = 3;
    for (const bool locks : {true, false})
    for (const bool busyWriting : {false, true}) {
        SCOPED_TRACE(busyWriting ? "its thread busy writing" : "its event loop running");
        SCOPED_TRACE(locks ? "the folder locked" : "a folder that takes no lock");
        std::optional<LockCallGuard> noLocksHere;
        if (!locks)
            noLocksHere.emplace(noLocks);
        QTemporaryDir prefs;
        auto ending = std::make_unique<SingleInstance>(prefs.path());
        ASSERT_EQ(ending->claim(200), Claim::Alone);
        ending->setRunning();
        // The starts ask while the program's thread is busy (no event handled): a request
        // waits for it when the quit begins.
        Starts starts(prefs.path(), kStarts, kStartsWaitMs);
        const QDeadlineTimer asked(30000);
        while (ending->waitingRequests() == 0 && !asked.hasExpired())
            QThread::msleep(1);
        EXPECT_GT(ending->waitingRequests(), 0);
        ending->setEnding();
        QElapsedTimer endingFor;
        endingFor.start();
        // Each start told it is ending several times over has waited well past its wait. The
        // program's own thread meanwhile handles events, or none at all (writing its files).
        auto toldOften = [&] { return ending->timesToldEnding() >= 4 * kStarts && endingFor.elapsed() > 2 * kStartsWaitMs; };
        if (busyWriting) {
            const QDeadlineTimer deadline(30000);
            while (!toldOften() && !deadline.hasExpired())
                QThread::msleep(10);
        } else {
            static_cast<void>(QTest::qWaitFor(toldOften, 30000));   // checked below
        }
        EXPECT_TRUE(toldOften()) << ending->timesToldEnding();
        EXPECT_EQ(starts.ended(), 0);
        ending.reset();   // the program's end
        starts.join();
        EXPECT_EQ(starts.count(Claim::Alone), 1);
        EXPECT_EQ(starts.count(Claim::HandedOver), kStarts - 1);
    }
}

// The real App: once its quit is under way and held (a suggestion being sent), later starts
// are told it is ending; when the quit ends, one of them runs and the others are handed over.
TEST_F(SecondStart, StartsDuringAHeldQuitWaitThenOneRuns)
{
    buildDatabase();
    ASSERT_TRUE(open());
    QTemporaryDir prefs;
    auto running = std::make_unique<SingleInstance>(prefs.path());
    ASSERT_EQ(running->claim(200), Claim::Alone);
    running->setRunning();
    app->serveLaterStarts(running.get());
    QObject sending;
    QObject::connect(app->quitControl(), &QuitControl::quitting, &sending, [&] { app->quitControl()->hold(&sending); });
    QSignalSpy reopened(running.get(), &SingleInstance::reopenRequested);
    app->quitControl()->request(QuitControl::Source::QuitItem);
    ASSERT_EQ(app->quitControl()->holds(), 1);

    constexpr int kStarts = 3;
    Starts later(prefs.path(), kStarts, kStartsWaitMs);
    QElapsedTimer endingFor;
    endingFor.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return running->timesToldEnding() >= 4 * kStarts && endingFor.elapsed() > 2 * kStartsWaitMs; },
                                30000))
        << running->timesToldEnding();
    EXPECT_EQ(later.ended(), 0);
    EXPECT_EQ(reopened.count(), 0);
    QSignalSpy ending(app->quitControl(), &QuitControl::ending);
    app->quitControl()->release(&sending);
    ASSERT_TRUE(ending.wait(5000));
    running.reset();   // the program's end
    later.join();
    EXPECT_EQ(later.count(Claim::Alone), 1);
    EXPECT_EQ(later.count(Claim::HandedOver), kStarts - 1);
}

// The hand-over while the running program is busy: its window hidden, minimised, a lookup
// running or a modal window open. The second start ends only when the window is back in front.
TEST_F(SecondStart, BringsTheWindowBackWhateverTheRunningProgramIsDoing)
{
    enum class Busy { Hidden, Minimised, LookupRunning, ModalWindow };
    buildDatabase();
    ASSERT_TRUE(open());
    QTemporaryDir prefs;
    SingleInstance running(prefs.path());
    ASSERT_EQ(running.claim(200), SingleInstance::Claim::Alone);
    running.setRunning();
    // Only the re-open: the hidden window is no quit here.
    QObject::connect(&running, &SingleInstance::reopenRequested, app.get(),
                     [this] { app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
    MainWindow* w = window();
    auto secondStart = [&] { return startOn(prefs.path(), SingleInstance::kHandOverMs) != SingleInstance::Claim::HandedOver; };

    for (const Busy busy : {Busy::Hidden, Busy::Minimised, Busy::LookupRunning, Busy::ModalWindow}) {
        SCOPED_TRACE(int(busy));
        w->Show();
        bool notHandedOver = true;
        switch (busy) {
        case Busy::Hidden:
            // As the program hides it: the mini window stands in for it. (Hidden with no other
            // window left, it would be the last window closed: a quit.)
            IconizeWindow::iconize();
            ASSERT_FALSE(w->isVisible());
            notHandedOver = whileRunning(secondStart);
            break;
        case Busy::Minimised:
            w->showMinimized();
            notHandedOver = whileRunning(secondStart);
            break;
        case Busy::LookupRunning:
            w->showMinimized();
            ASSERT_TRUE(lookUp(QStringLiteral("apple"), false));
            notHandedOver = whileRunning(secondStart);
            if (w->lookupTask->isRunning())
                QSignalSpy(w->lookupTask, &LookupTask::lookupFinished).wait(5000);
            break;
        case Busy::ModalWindow: {
            w->hide();
            QDialog modal;
            modal.setModal(true);
            std::thread other([&] {
                notHandedOver = secondStart();
                QMetaObject::invokeMethod(&modal, &QDialog::accept, Qt::QueuedConnection);
            });
            modal.exec();   // the request is handled in the modal window's loop
            const bool shownInModalLoop = w->isVisible();
            other.join();
            EXPECT_TRUE(shownInModalLoop);
            break;
        }
        }
        EXPECT_FALSE(notHandedOver);
        // A busy program is no quit (whose end would close the window again).
        EXPECT_FALSE(app->quitControl()->isQuitting());
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isMinimized());
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_FALSE(w->windowHandle()->windowStates() & Qt::WindowMinimized);
    }
}

// Where the folder's file system locks no folder, an empty lock file in it is locked instead
// (never written); what stands at its name and takes no lock ends every start, and is named.
// Where nothing can be locked at all, the name is the lock: the start that takes it runs, and
// later starts are handed over to it. Where the folder cannot be found, a start runs: nothing
// can be saved there.
TEST_F(SecondStart, WhereTheFolderCannotBeLocked)
{
    enum class Locks { FilesOnly, None };
    enum class Folder { TakesFiles, ReadOnly, IsAFile };
    enum class AtLockName { Nothing, Fifo, Link, Folder };
    const struct Row
    {
        const char* name;
        Locks locks;
        Folder folder;
        AtLockName atLockName;
        Claim first;
        const char* standing = "";   // what stands at the lock file's name, as the refusal says
    } rows[] = {
        {"no folder locks: the lock file", Locks::FilesOnly, Folder::TakesFiles, AtLockName::Nothing, Claim::Alone},
        {"no folder locks, a FIFO at the lock file's name", Locks::FilesOnly, Folder::TakesFiles, AtLockName::Fifo,
         Claim::Refused, "a FIFO"},
        {"no folder locks, a link at the lock file's name", Locks::FilesOnly, Folder::TakesFiles, AtLockName::Link,
         Claim::Refused, "a symbolic link"},
        {"no folder locks, a folder at the lock file's name", Locks::FilesOnly, Folder::TakesFiles, AtLockName::Folder,
         Claim::Refused, "a folder"},
        {"no locks, a folder that takes files", Locks::None, Folder::TakesFiles, AtLockName::Nothing, Claim::Alone},
        {"no locks, a read-only folder", Locks::None, Folder::ReadOnly, AtLockName::Nothing, Claim::Alone},
        {"no locks, a file in the folder's place", Locks::None, Folder::IsAFile, AtLockName::Nothing, Claim::Alone},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const LockCallGuard lockCall([locks = r.locks](int fd, int operation) {
            struct stat st{};
            if (locks == Locks::None || (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))) {
                errno = locks == Locks::None ? ENOLCK : EBADF;
                return -1;
            }
            return ::flock(fd, operation);
        });
        QTemporaryDir base;
        // Open to the user nobody, as whom a read-only folder is tried as root.
        QFile::setPermissions(base.path(), QFile::permissions(base.path()) | QFile::ReadGroup | QFile::ExeGroup
                                              | QFile::ReadOther | QFile::ExeOther);
        QString prefs = base.filePath(QStringLiteral("prefs"));
        const QString outside = base.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(writeBytes(outside, "someone else's file"));
        if (r.folder == Folder::IsAFile) {
            ASSERT_TRUE(writeBytes(prefs, "x"));
            prefs += QStringLiteral("/edition");
        } else {
            ASSERT_TRUE(QDir().mkpath(prefs));
        }
        const QString lockFile = prefs + u'/' + FolderLock::fallbackName();
        switch (r.atLockName) {
        case AtLockName::Nothing:
            break;
        case AtLockName::Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
            break;
        case AtLockName::Link:
            ASSERT_TRUE(QFile::link(outside, lockFile));
            break;
        case AtLockName::Folder:
            ASSERT_TRUE(QDir().mkpath(lockFile));
            break;
        }
        std::optional<ReadOnlyFolder> readOnly;
        if (r.folder == Folder::ReadOnly) {
            readOnly.emplace(prefs);
            ASSERT_TRUE(readOnly->active());
        }
        auto first = std::make_unique<SingleInstance>(prefs);
        EXPECT_EQ(first->claim(200), r.first) << first->refusal().toStdString();
        first->setRunning();
        const QString real = QFileInfo(prefs).canonicalFilePath();
        if (r.first == Claim::Refused) {
            EXPECT_EQ(first->refusal(), QStringLiteral("The preference folder \"%1\" cannot be locked: \"%1/%2\" is %3, not a file to lock")
                                            .arg(real, FolderLock::fallbackName(), QLatin1String(r.standing)));
            EXPECT_FALSE(first->isListening());
        }
        if (r.locks == Locks::FilesOnly && r.atLockName == AtLockName::Nothing) {
            EXPECT_EQ(entriesOf(prefs), (QStringList{FolderLock::fallbackName(), FolderLock::userLockName()}));
            EXPECT_EQ(QFileInfo(lockFile).size(), 0);
        }
        if (r.first == Claim::Alone && r.folder != Folder::IsAFile)
            EXPECT_TRUE(aLaterStartIsHandedOver(*first, prefs)) << "a later start";
        first.reset();
        readOnly.reset();
        if (r.first == Claim::Alone && r.folder != Folder::IsAFile)
            EXPECT_EQ(SingleInstance(prefs).claim(200), Claim::Alone) << "once the first has gone";
        if (r.folder == Folder::IsAFile)
            EXPECT_EQ(fileBytes(base.filePath(QStringLiteral("prefs"))), QByteArray("x"));
        EXPECT_EQ(fileBytes(outside), QByteArray("someone else's file"));
    }
}

// A program that keeps saying it is ending (its writes never finish) ends a later start's wait
// with that reason once the limit has passed.
TEST_F(SecondStart, AnEndThatNeverFinishesEndsTheWaitWithItsReason)
{
    QTemporaryDir prefs;
    SingleInstance ending(prefs.path());
    ASSERT_EQ(ending.claim(200), Claim::Alone);
    ending.setEnding();
    SingleInstance later(prefs.path());
    EXPECT_EQ(later.claim(kStartsWaitMs, 1000), Claim::Refused);
    EXPECT_EQ(later.refusal(), QStringLiteral("The running program has been ending for 1 s; its writes do not finish"));
    EXPECT_GE(ending.timesToldEnding(), 2);
    EXPECT_FALSE(later.isLocked());
}

// A running program that is busy (it handles no event meanwhile) keeps serving: a later start
// ends when no answer comes in time, and later starts are still handed over.
TEST_F(SecondStart, ABusyProgramKeepsServingLaterStarts)
{
    QTemporaryDir prefs;
    SingleInstance running(prefs.path());
    ASSERT_EQ(running.claim(200), Claim::Alone);
    running.setRunning();

    Claim busyAnswer = Claim::Alone;
    std::thread other([&] { busyAnswer = startOn(prefs.path(), 300); });
    other.join();   // this thread, the running program, is busy meanwhile
    EXPECT_EQ(busyAnswer, Claim::Refused);

    // The running program still answers later starts (and the requests that waited for it).
    EXPECT_TRUE(running.isListening());
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs.path(), true));
}

// Another user's process on the folder (an old folder open to everyone): its lock, the name of
// this user's program, or both. The lock decides who runs, and where another user's process
// holds it the name is the lock; a start of this user's never runs beside its program, and ends
// only when it cannot reach it, with that reason. Another user's program is never asked: it
// is connected to (and left at once) but sent nothing. The running program never answers
// another user's start, nor brings its window back for it.
TEST_F(SecondStart, AnotherUsersProgramIsNeitherAskedNorAnswered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a program of another user";
    const struct Row
    {
        const char* what;
        bool lock;             // nobody holds the folder's lock
        bool holdsName;        // nobody's program holds the hand-over name
        Claim first;           // this user's first start
        const char* said;      // on its terminal
        Claim later;           // a later start of this user's while the first runs
        const char* refusal;   // its reason (%1 the folder)
    } rows[] = {
        {"its lock", true, false, Claim::Alone,
         "The preference folder is locked by a process of another user (nobody, process ", Claim::HandedOver, ""},
        {"the name", false, true, Claim::Alone,
         "Later starts cannot reach this program: a program of another user (nobody) holds the name", Claim::Refused,
         "The preference folder \"%1\" is in use by a program of yours that later starts cannot reach: a program of "
         "another user (nobody) holds its name"},
        {"both", true, true, Claim::Refused, "", Claim::Refused,
         "The preference folder \"%1\" is in use by a program of another user (nobody)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        const QString prefs = base.filePath(QStringLiteral("prefs"));
        ASSERT_TRUE(QDir().mkpath(prefs));
        for (const QString& folder : {base.path(), prefs})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString real = QFileInfo(prefs).canonicalFilePath();
        NobodyHolds nobody(prefs, r.lock, r.holdsName);
        ASSERT_TRUE(nobody.ready());

        ::testing::internal::CaptureStderr();
        SingleInstance first(prefs);
        const Claim claim = first.claim(2000);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(claim, r.first) << first.refusal().toStdString();
        EXPECT_NE(said.find(r.said), std::string::npos) << said;
        if (claim == Claim::Alone)
            EXPECT_EQ(first.isListening(), !r.holdsName);
        else
            EXPECT_EQ(first.refusal(), QString::fromUtf8(r.refusal).arg(real));
        QString refusal;
        const Claim later = whileRunning([&] {
            SingleInstance start(prefs);
            const Claim c = start.claim(2000);
            refusal = start.refusal();
            return c;
        });
        EXPECT_EQ(later, r.later);
        if (r.later == Claim::Refused)
            EXPECT_EQ(refusal, QString::fromUtf8(r.refusal).arg(real));
        const NobodyHolds::Received received = nobody.end();
        EXPECT_EQ(received.bytes, 0) << "nobody's program was asked";
        if (r.holdsName)
            EXPECT_GT(received.connections, 0) << "nobody's program was never reached";
        // Once nobody's lock has gone, a start that takes the lock still finds the program.
        if (r.lock && claim == Claim::Alone)
            EXPECT_TRUE(aLaterStartIsHandedOver(first, prefs));
    }

    QTemporaryDir base;
    const QString prefs = base.filePath(QStringLiteral("prefs"));
    ASSERT_TRUE(QDir().mkpath(prefs));
    for (const QString& folder : {base.path(), prefs})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QByteArray name = SingleInstance(prefs).serverName();
    ASSERT_FALSE(name.isEmpty());

    // This user's program runs; a start of nobody's that asks it gets no answer at all.
    SingleInstance running(prefs);
    ASSERT_EQ(running.claim(200), Claim::Alone);
    running.setRunning();
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    const int answered = asNobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        const socklen_t length = abstractAddress(name, &address);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
            return 2;
        // The program may have closed the connection already: that is no answer either.
        [[maybe_unused]] const ssize_t sent = ::send(fd, "rapp\n", 5, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char byte;
        // Any byte within two seconds is an answer; a closed connection is none.
        return ::poll(&p, 1, 2000) == 1 && ::recv(fd, &byte, 1, 0) == 1 ? 1 : 0;
    });
    settle();
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(reopened.count(), 0);
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs));
}

// Another program of the user's holds the socket's name: the program runs all the same (the
// lock decides who runs) and says on the terminal why later starts cannot reach it; a later
// start, unanswered, ends with its reason.
TEST_F(SecondStart, ATakenSocketNameIsSaid)
{
    QTemporaryDir prefs;
    const QByteArray name = SingleInstance(prefs.path()).serverName();
    ASSERT_FALSE(name.isEmpty());
    const int squatter = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    const socklen_t length = abstractAddress(name, &address);
    ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(squatter, 8), 0);

    ::testing::internal::CaptureStderr();
    SingleInstance running(prefs.path());
    const Claim claim = running.claim(200);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(claim, Claim::Alone);
    EXPECT_TRUE(running.isLocked());
    EXPECT_FALSE(running.isListening());
    EXPECT_EQ(said, "Later starts cannot reach this program: another program holds the name \"@" + name.toStdString() + "\".\n");

    SingleInstance later(prefs.path());
    EXPECT_EQ(later.claim(300), Claim::Refused);
    EXPECT_EQ(later.refusal(), QStringLiteral("The running program did not answer: ") + processNamed(::getpid()));
    ::close(squatter);
}

namespace {

// A start on a folder in a process of its own (a program of its own), apart from this one
// where asked: in a network namespace of its own, or in a PID namespace of its own with its
// own /proc. Meanwhile this thread handles events, as the running program does.
struct ChildClaim
{
    int claim = -1;   // a Claim; -1 when the child could not be made apart (status in status)
    int status = 0;
    QString refusal;
};
ChildClaim claimInAChild(const QString& folder, int waitMs, Apart apart)
{
    ChildClaim result;
    int out[2];
    if (::pipe(out) != 0)
        return result;
    const pid_t test = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        EndsWithTheTest::arm(test);
        if (apart == Apart::Network && ::unshare(CLONE_NEWNET) != 0)
            ::_exit(101);
        if (apart == Apart::Pids) {
            if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
                ::_exit(102);
            const pid_t inner = ::fork();
            if (inner == 0)
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);   // ends with the child above
            if (inner != 0) {
                int st = 0;
                ::_exit(inner > 0 && ::waitpid(inner, &st, 0) == inner && WIFEXITED(st) ? WEXITSTATUS(st) : 103);
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("proc", "/proc", "proc", 0, nullptr) != 0)
                ::_exit(104);
        }
        SingleInstance start(folder);
        const Claim claim = start.claim(waitMs);
        const QByteArray said = QByteArray::number(int(claim)) + '\n' + start.refusal().toUtf8();
        ::_exit(::write(out[1], said.constData(), size_t(said.size())) == said.size() ? 0 : 105);
    }
    ::close(out[1]);
    QByteArray said;
    int status = 0;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        char bytes[512];
        pollfd p{out[0], POLLIN, 0};
        while (::poll(&p, 1, 0) == 1) {
            const ssize_t n = ::read(out[0], bytes, sizeof bytes);
            if (n <= 0)
                break;
            said.append(bytes, n);
        }
        if (child > 0 && ::waitpid(child, &status, WNOHANG) == child)
            loop.quit();
    });
    poll.start(10);
    if (child > 0)
        loop.exec();
    char bytes[512];
    ssize_t n;
    while ((n = ::read(out[0], bytes, sizeof bytes)) > 0)
        said.append(bytes, n);
    ::close(out[0]);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const qsizetype line = said.indexOf('\n');
    if (result.status == 0 && line > 0) {
        result.claim = said.left(line).toInt();
        result.refusal = QString::fromUtf8(said.mid(line + 1));
    }
    return result;
}

// A folder open to the user nobody (an old folder open to everyone), under base.
QString folderOpenToEveryone(const QString& base)
{
    const QString prefs = base + QStringLiteral("/prefs");
    QDir().mkpath(prefs);
    for (const QString& folder : {base, prefs})
        ::chmod(QFile::encodeName(folder).constData(), 0777);
    return prefs;
}

// The folder's lock held by a process of the user nobody that has gone: a child of it holds
// the lock on, until the object's end.
class NobodysOrphanLock
{
public:
    explicit NobodysOrphanLock(const QString& folder)
    {
        const QByteArray path = QFile::encodeName(folder);
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_down) != 0)
            return;
        const pid_t test = ::getpid();
        const pid_t locker = ::fork();
        if (locker == 0) {
            ::close(ready[0]);
            ::close(m_down[1]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(1);
            EndsWithTheTest::arm(test);
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                ::_exit(2);
            if (::fork() == 0) {
                // The child: the lock's open file is its too; it holds on until the test lets go.
                const pid_t own = ::getpid();
                if (::write(ready[1], &own, sizeof own) != sizeof own)
                    ::_exit(3);
                char byte;
                while (::read(m_down[0], &byte, 1) > 0) {}
                ::_exit(0);
            }
            ::_exit(0);   // the locker /proc/locks names ends
        }
        ::close(ready[1]);
        ::close(m_down[0]);
        int status = 0;
        m_locker = locker;
        m_ready = locker > 0 && ::waitpid(locker, &status, 0) == locker && WIFEXITED(status) && WEXITSTATUS(status) == 0
               && ::read(ready[0], &m_holder, sizeof m_holder) == sizeof m_holder;
        ::close(ready[0]);
    }
    ~NobodysOrphanLock()
    {
        if (m_down[1] >= 0)
            ::close(m_down[1]);   // the child ends
    }
    bool ready() const { return m_ready; }
    // The process /proc/locks names for the lock: gone.
    pid_t locker() const { return m_locker; }

private:
    int m_down[2] = {-1, -1};
    pid_t m_locker = -1;
    pid_t m_holder = -1;
    bool m_ready = false;
};

// A btrfs file system in a file, mounted for the object's life, with a subvolume: there the
// device a stat shows (the subvolume's) is not the one /proc/locks names.
class BtrfsSubvolume
{
public:
    explicit BtrfsSubvolume(const QString& base)
        : m_image(base + QStringLiteral("/btrfs.img"))
        , m_mount(base + QStringLiteral("/btrfs"))
    {
        auto run = [](const QString& program, const QStringList& arguments) {
            QProcess p;
            p.start(program, arguments);
            return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(200 << 20))
            return;
        image.close();
        QDir().mkpath(m_mount);
        if (!run(QStringLiteral("mkfs.btrfs"), {QStringLiteral("-q"), m_image})
            || !run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mount}))
            return;
        m_mounted = true;
        m_ready = run(QStringLiteral("btrfs"), {QStringLiteral("subvolume"), QStringLiteral("create"), path()});
    }
    ~BtrfsSubvolume()
    {
        if (m_mounted) {
            QProcess p;
            p.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_mount});
            p.waitForFinished(60000);
        }
    }
    bool ready() const { return m_ready; }
    QString path() const { return m_mount + QStringLiteral("/subvolume"); }

private:
    QString m_image;
    QString m_mount;
    bool m_mounted = false;
    bool m_ready = false;
};

} // namespace

// Another user's process holds the folder's lock in a shape /proc/locks does not show as its:
// the locker it names has gone (a child of it holds the lock), the start reads /proc in a PID
// namespace of its own (the holder has no number there), or the folder is on btrfs (the device
// /proc/locks names is not the one stat shows). No program of the user's marks the folder, so
// the name stands for the lock all the same: the start runs, and later starts are handed over.
TEST_F(SecondStart, AnotherUsersLockLetsTheNameStandInWhateverProcLocksShows)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    enum class Shape { LockerGone, OwnPidNamespace, Btrfs };
    const struct Row
    {
        const char* what;
        Shape shape;
    } rows[] = {
        {"the locker gone, its child holding the lock", Shape::LockerGone},
        {"a start in a PID namespace of its own", Shape::OwnPidNamespace},
        {"a btrfs subvolume", Shape::Btrfs},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        std::optional<BtrfsSubvolume> btrfs;
        QString prefs;
        if (r.shape == Shape::Btrfs) {
            btrfs.emplace(base.path());
            if (!btrfs->ready()) {
                std::printf("[ SKIPPED  ] %s: no btrfs here (mkfs.btrfs, a loop device)\n", r.what);
                continue;
            }
            ::chmod(QFile::encodeName(base.path()).constData(), 0755);
            prefs = folderOpenToEveryone(btrfs->path());
        } else {
            prefs = folderOpenToEveryone(base.path());
        }
        std::optional<NobodysOrphanLock> orphan;
        std::optional<NobodyHolds> nobody;
        if (r.shape == Shape::LockerGone) {
            orphan.emplace(prefs);
            ASSERT_TRUE(orphan->ready());
        } else {
            nobody.emplace(prefs, true, false);
            ASSERT_TRUE(nobody->ready());
        }
        if (r.shape == Shape::OwnPidNamespace) {
            const ChildClaim apart = claimInAChild(prefs, 3000, Apart::Pids);
            ASSERT_GE(apart.claim, 0) << "the start in its own PID namespace ended with " << apart.status;
            EXPECT_EQ(apart.claim, int(Claim::Alone)) << apart.refusal.toStdString();
            continue;
        }
        ::testing::internal::CaptureStderr();
        SingleInstance first(prefs);
        const Claim claim = first.claim(3000);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(claim, Claim::Alone) << first.refusal().toStdString();
        EXPECT_NE(said.find("the program's name stands for the lock"), std::string::npos) << said;
        EXPECT_TRUE(first.isListening());
        first.setRunning();
        EXPECT_TRUE(aLaterStartIsHandedOver(first, prefs));
    }
}

// A program runs with its name for the lock (another user's process held the lock when it
// started); then that lock is let go. A start that now takes the free lock still finds the
// program by its mark: it asks it as any start does (waiting while it is starting or busy, to
// the limits), is handed over once it answers, ends when it stays silent, and never runs beside
// it; a start in another network namespace, which cannot reach it, ends saying so.
TEST_F(SecondStart, AProgramWhoseNameStoodForTheLockKeepsTheFolderOnceTheLockIsFree)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    enum class Then { Starting, Busy, Stopped, OtherNetwork };
    const struct Row
    {
        const char* what;
        Then then;
        Claim later;
        const char* refusal = "";   // %1 the folder, %2 the program as named
    } rows[] = {
        {"its start-up longer than the start's first wait", Then::Starting, Claim::HandedOver},
        {"its thread busy longer than the start's first wait", Then::Busy, Claim::HandedOver},
        {"stopped (never answers)", Then::Stopped, Claim::Refused, "The running program did not answer: %2"},
        {"a start in another network namespace", Then::OtherNetwork, Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a process of yours that this start cannot reach: %2 runs "
         "in another network namespace"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        const QString prefs = folderOpenToEveryone(base.path());
        const QString real = QFileInfo(prefs).canonicalFilePath();
        auto refusal = [&](const QString& program) {
            return QString::fromUtf8(r.refusal).replace(QStringLiteral("%1"), real).replace(QStringLiteral("%2"), program);
        };
        std::optional<NobodyHolds> nobody(std::in_place, prefs, true, false);
        ASSERT_TRUE(nobody->ready());
        if (r.then == Then::Stopped) {
            // The program in a process of its own, stopped once it runs.
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t test = ::getpid();
            const pid_t program = ::fork();
            if (program == 0) {
                ::close(ready[0]);
                nobody->forgetInChild();
                EndsWithTheTest::arm(test);
                SingleInstance running(prefs);
                const char claimed = running.claim(3000) == Claim::Alone ? 'a' : 'x';
                running.setRunning();
                if (::write(ready[1], &claimed, 1) != 1)
                    ::_exit(1);
                for (;;)
                    ::pause();
            }
            ::close(ready[1]);
            char claimed = 0;
            ASSERT_EQ(::read(ready[0], &claimed, 1), 1);
            ::close(ready[0]);
            EXPECT_EQ(claimed, 'a') << "the program did not run";
            ::kill(program, SIGSTOP);
            nobody.reset();   // the lock is let go
            SingleInstance later(prefs);
            EXPECT_EQ(later.claim(3000), r.later);
            EXPECT_EQ(later.refusal(), refusal(processNamed(program)));
            EXPECT_FALSE(later.isListening());
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
            continue;
        }
        SingleInstance running(prefs);
        ASSERT_EQ(running.claim(3000), Claim::Alone);
        EXPECT_FALSE(running.isLocked());
        if (r.then != Then::Starting)
            running.setRunning();
        nobody.reset();   // the lock is let go
        if (r.then == Then::OtherNetwork) {
            const ChildClaim apart = claimInAChild(prefs, 2000, Apart::Network);
            ASSERT_GE(apart.claim, 0) << "the start in another network namespace ended with " << apart.status;
            EXPECT_EQ(apart.claim, int(r.later));
            EXPECT_EQ(apart.refusal, refusal(processNamed(::getpid())));
        } else {
            // The program's thread does not get to the request for longer than the program's
            // server waits for it (it answers "starting" or "busy" meanwhile), then it does.
            QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
            std::atomic<int> later{-1};
            std::thread other([&] { later = int(startOn(prefs, 10000)); });
            const QDeadlineTimer asked(30000);
            while (running.waitingRequests() == 0 && !asked.hasExpired() && later.load() < 0)
                QThread::msleep(1);
            QThread::msleep(HandOverServer::kReopenWaitMs + 1000);   // busy past the server's wait
            static_cast<void>(QTest::qWaitFor([&] { return later.load() >= 0; }, 30000));   // checked below
            other.join();
            EXPECT_EQ(later.load(), int(r.later));
            EXPECT_GE(reopened.count(), 1);
        }
        // The program still serves later starts.
        EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs, true));
    }
}

// Anyone who can read the folder can lock the byte that marks it for this user, or lock the
// folder. A mark or a lock counts as a program of the user's only where a process of the user's
// holds it: another user's stops no start. A process of the user's that holds it and answers
// nothing ends the start, which names it (and its network namespace where it is another); a
// mark whose holder this start cannot see at all (it reads /proc in a PID namespace of its own)
// ends it too, saying so, also where another user's lock on the folder leaves the name to
// stand for it. The same holder, or the same process's lock, on btrfs.
TEST_F(SecondStart, AMarkOrALockCountsOnlyWhereAProcessOfTheUsersHoldsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    using Lock = HeldBy::Lock;
    using Who = HeldBy::Who;
    const struct Row
    {
        const char* what;
        Lock lock;
        Who who;
        Apart holderApart;
        Apart startApart;
        bool btrfs;
        Claim claim;
        const char* refusal;   // %1 the folder, %2 the holder as named
        bool othersLock = false;   // another user's process holds the folder's lock too
    } rows[] = {
        {"another user's mark", Lock::Mark, Who::Nobody, Apart::Not, Apart::Not, false, Claim::Alone, ""},
        {"another user's shared lock over the marks", Lock::WideShared, Who::Nobody, Apart::Not, Apart::Not, false,
         Claim::Alone, ""},
        {"another user's mark, the start in a PID namespace of its own", Lock::Mark, Who::Nobody, Apart::Not,
         Apart::Pids, false, Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a program of yours, by a process this start cannot see "
         "(in another PID namespace, or another user's), and nothing answers under the program's name"},
        {"a process of the user's marking it, silent", Lock::Mark, Who::Me, Apart::Not, Apart::Not, false,
         Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a process of yours that answers nothing under the "
         "program's name: %2"},
        {"a process of the user's marking it in another network namespace", Lock::Mark, Who::Me, Apart::Network,
         Apart::Not, false, Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a process of yours that this start cannot reach: %2 runs "
         "in another network namespace"},
        {"a process of the user's marking it, silent, another user's lock on the folder", Lock::Mark, Who::Me,
         Apart::Not, Apart::Not, false, Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a process of yours that answers nothing under the "
         "program's name: %2",
         true},
        {"a process of the user's marking it in another network namespace, another user's lock on the folder",
         Lock::Mark, Who::Me, Apart::Network, Apart::Not, false, Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a process of yours that this start cannot reach: %2 runs "
         "in another network namespace",
         true},
        {"the user's own lock on the folder", Lock::Flock, Who::Me, Apart::Not, Apart::Not, false, Claim::Refused,
         "The preference folder \"%1\" is locked by a process of yours that answers nothing under the program's name: %2"},
        {"the user's own lock on the folder, on btrfs", Lock::Flock, Who::Me, Apart::Not, Apart::Not, true,
         Claim::Refused,
         "The preference folder \"%1\" is locked by a process of yours that answers nothing under the program's name: %2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        std::optional<BtrfsSubvolume> btrfs;
        QString prefs;
        if (r.btrfs) {
            btrfs.emplace(base.path());
            if (!btrfs->ready()) {
                std::printf("[ SKIPPED  ] %s: no btrfs here (mkfs.btrfs, a loop device)\n", r.what);
                continue;
            }
            prefs = btrfs->path() + QStringLiteral("/prefs");
            ASSERT_TRUE(QDir().mkpath(prefs));
        } else {
            // An old folder open to everyone to read, as a folder made 0755 is.
            prefs = base.filePath(QStringLiteral("prefs"));
            ASSERT_TRUE(QDir().mkpath(prefs));
            for (const QString& folder : {base.path(), prefs})
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        }
        const QString real = QFileInfo(prefs).canonicalFilePath();
        HeldBy held(prefs, r.lock, r.who, r.holderApart);
        ASSERT_TRUE(held.ready());
        std::optional<HeldBy> othersLock;
        if (r.othersLock) {
            othersLock.emplace(prefs, Lock::Flock, Who::Nobody);
            ASSERT_TRUE(othersLock->ready());
        }
        const QString refusal = QString::fromUtf8(r.refusal).replace(QStringLiteral("%1"), real).replace(QStringLiteral("%2"), held.named());
        if (r.startApart == Apart::Pids) {
            const ChildClaim apart = claimInAChild(prefs, 1000, Apart::Pids);
            ASSERT_GE(apart.claim, 0) << "the start in its own PID namespace ended with " << apart.status;
            EXPECT_EQ(apart.claim, int(r.claim));
            EXPECT_EQ(apart.refusal, refusal);
            continue;
        }
        SingleInstance start(prefs);
        EXPECT_EQ(start.claim(1000), r.claim) << start.refusal().toStdString();
        EXPECT_EQ(start.refusal(), r.claim == Claim::Refused ? refusal : QString());
        if (r.claim == Claim::Alone) {
            start.setRunning();
            EXPECT_TRUE(aLaterStartIsHandedOver(start, prefs));
        } else {
            EXPECT_FALSE(start.isListening());
        }
    }
}

// Another user's process holds the folder's lock, so the name stands for it, and marks it too
// (anyone may), so every start looks for the holders of marks; the first start's look at the processes is slow (every process's open files read: seconds where they
// keep many open, more under load). A later start that comes meanwhile is told the first is
// starting, waits for it, and is handed over: it neither runs beside it nor ends naming it.
TEST_F(SecondStart, AStartThatLooksSlowlyAtTheProcessesKeepsLaterStartsWaiting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    constexpr int kWaitMs = 1500;
    QTemporaryDir base;
    const QString prefs = folderOpenToEveryone(base.path());
    const HeldBy lock(prefs, HeldBy::Lock::Flock, HeldBy::Who::Nobody);
    const HeldBy mark(prefs, HeldBy::Lock::Mark, HeldBy::Who::Nobody);
    ASSERT_TRUE(lock.ready() && mark.ready());
    // Each of the first start's reads lasts until the later start has ended, or three of its
    // waits: longer than the later start would wait for a mark that answers nothing.
    const pid_t test = ::getpid();
    std::atomic<bool> looking{false};
    std::atomic<bool> laterEnded{false};
    LockHolders::setEveryProcessReadHookForTests([&] {
        if (::getpid() != test)
            return;
        looking = true;
        const QDeadlineTimer pause(3 * kWaitMs);
        while (!laterEnded && !pause.hasExpired())
            QThread::msleep(5);
    });
    std::atomic<int> firstClaim{-1};
    std::thread first([&] {
        startAndServe(prefs, kWaitMs, [&](Claim claim) { firstClaim = int(claim); }, [&] { return laterEnded.load(); });
    });
    const QDeadlineTimer found(30000);
    while (!looking && !found.hasExpired())
        QThread::msleep(1);
    const bool firstLooked = looking;
    const ChildClaim later = claimInAChild(prefs, kWaitMs, Apart::Not);
    laterEnded = true;
    first.join();
    LockHolders::setEveryProcessReadHookForTests({});
    EXPECT_TRUE(firstLooked);
    EXPECT_EQ(firstClaim.load(), int(Claim::Alone));
    EXPECT_EQ(later.claim, int(Claim::HandedOver)) << "status " << later.status << ": " << later.refusal.toStdString();
}

// A process of the user's marks the folder and answers nothing; a while into a start's wait
// another takes its place and the first ends (as starts of a crowd come and go). The start
// waits the whole wait for the one there now, and names it, not the one that has gone.
TEST_F(SecondStart, TheWaitCountsFromTheHolderThereNow)
{
    constexpr int kWaitMs = 6000;
    constexpr int kSwapAfterMs = 1000;
    QTemporaryDir prefs;
    const QString real = QFileInfo(prefs.path()).canonicalFilePath();
    auto first = std::make_unique<HeldBy>(prefs.path(), HeldBy::Lock::Mark, HeldBy::Who::Me);
    ASSERT_TRUE(first->ready());
    const int looked = LockHolders::timesEveryProcessRead();
    std::atomic<bool> ended{false};
    Claim claim = Claim::Alone;
    QString refusal;
    std::thread later([&] {
        SingleInstance start(prefs.path());
        claim = start.claim(kWaitMs);
        refusal = start.refusal();
        ended = true;
    });
    // The start has found the first holder; a while later the second comes and the first goes.
    const QDeadlineTimer found(30000);
    while (LockHolders::timesEveryProcessRead() == looked && !found.hasExpired())
        QThread::msleep(1);
    QElapsedTimer sinceFound;
    sinceFound.start();
    while (sinceFound.elapsed() < kSwapAfterMs)
        QThread::msleep(10);
    const HeldBy second(prefs.path(), HeldBy::Lock::Mark, HeldBy::Who::Me);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    // The first goes once the start's look at the processes under way as the second came has
    // ended: a look lists the processes as it begins, and a process that marks the folder
    // appears to later looks only (a start that comes marks the folder before it looks, so of
    // two starts one at least sees the other; a process that just marks it, as here, is seen
    // from the next look on).
    const int lookUnderWay = LockHolders::timesEveryProcessRead();
    const QDeadlineTimer nextLook(30000);
    while (LockHolders::timesEveryProcessRead() == lookUnderWay && !ended && !nextLook.hasExpired())
        QThread::msleep(1);
    const bool endedBefore = ended;
    first.reset();
    later.join();
    EXPECT_TRUE(second.ready());
    EXPECT_FALSE(endedBefore);
    EXPECT_EQ(claim, Claim::Refused);
    EXPECT_EQ(refusal, QStringLiteral("The preference folder \"%1\" is marked as in use by a process of yours that answers "
                                      "nothing under the program's name: %2")
                           .arg(real, second.named()));
    EXPECT_GE(sinceSecond.elapsed(), kWaitMs);
}

// The locker /proc/locks names for another user's lock has gone, a child of it holding the lock
// on, and a process of this user's has taken its number: that process holds nothing, so the
// name stands for the lock and the start runs.
TEST_F(SecondStart, AnotherUsersGoneLockersNumberTakenByAProcessOfTheUsersIsNoHolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user and choose a process number";
    QTemporaryDir base;
    const QString prefs = folderOpenToEveryone(base.path());
    NobodysOrphanLock orphan(prefs);
    ASSERT_TRUE(orphan.ready());
    // A process of this user's under the gone locker's number (others may take the next number first).
    pid_t reused = -1;
    int down[2];
    ASSERT_EQ(::pipe(down), 0);
    for (int attempt = 0; attempt < 50 && reused != orphan.locker(); ++attempt) {
        if (reused > 0) {
            ::kill(reused, SIGKILL);
            ::waitpid(reused, nullptr, 0);
        }
        QFile last(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
        if (!last.open(QIODevice::WriteOnly) || last.write(QByteArray::number(orphan.locker() - 1)) <= 0)
            GTEST_SKIP() << "this machine does not let the test choose a process number";
        last.close();
        reused = ::fork();
        if (reused == 0) {
            ::close(down[1]);
            char byte;
            while (::read(down[0], &byte, 1) > 0) {}
            ::_exit(0);
        }
    }
    ::close(down[0]);
    const bool taken = reused == orphan.locker();
    if (taken) {
        SingleInstance start(prefs);
        EXPECT_EQ(start.claim(1000), Claim::Alone) << start.refusal().toStdString();
        EXPECT_TRUE(start.isListening());
    }
    ::close(down[1]);
    ::waitpid(reused, nullptr, 0);
    if (!taken)
        GTEST_SKIP() << "other processes kept taking the gone locker's number";
}

namespace {

// Two starts on one folder at once, each in a process of its own, the second in a network
// namespace of its own (the two cannot reach each other's names). The lower-numbered one starts
// first and is held at its first look at every process's open files until the other has
// decided (at most holdMs); the other starts once it is held there, or has decided. The one that
// runs keeps the folder until the object's end.
class TwoStartsAtOnce
{
public:
    TwoStartsAtOnce(const QString& folder, int waitMs, int holdMs)
    {
        const pid_t test = ::getpid();
        for (size_t i = 0; i < 2; ++i) {
            int go[2], said[2], down[2];
            if (::pipe(go) != 0 || ::pipe(said) != 0 || ::pipe(down) != 0)
                return;
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(go[1]);
                ::close(said[0]);
                ::close(down[1]);
                for (int fd : {m_children[0].go, m_children[0].said, m_children[0].down})
                    if (fd >= 0)
                        ::close(fd);   // the first start's: it sees their ends
                EndsWithTheTest::arm(test);
                if (i == 1 && ::unshare(CLONE_NEWNET) != 0)
                    ::_exit(101);
                bool lower = false;
                if (::read(go[0], &lower, sizeof lower) != sizeof lower)
                    ::_exit(102);
                bool held = false;
                LockHolders::setEveryProcessReadHookForTests([&] {
                    if (!lower || held)
                        return;
                    held = true;
                    [[maybe_unused]] const ssize_t n = ::write(said[1], "l", 1);   // looking
                    pollfd p{go[0], POLLIN, 0};   // the other has decided: go is closed
                    ::poll(&p, 1, holdMs);
                });
                SingleInstance start(folder);
                const Claim claim = start.claim(waitMs);
                const QByteArray line = QByteArray::number(int(claim)) + '\n' + start.refusal().toUtf8();
                if (::write(said[1], line.constData(), size_t(line.size())) != line.size())
                    ::_exit(103);
                ::close(said[1]);
                char byte;
                while (::read(down[0], &byte, 1) > 0) {}
                ::_exit(0);
            }
            ::close(go[0]);
            ::close(said[1]);
            ::close(down[0]);
            m_children[i] = {child, go[1], said[0], down[1], {}, false};
        }
        const size_t first = m_children[0].pid < m_children[1].pid ? 0 : 1;
        if (!tellGo(first, true))
            return;
        // Each decision as it comes: the other start goes once the first looks (or has decided),
        // and the first's look goes on once one has decided.
        bool secondGone = false;
        for (int left = 2; left > 0;) {
            std::vector<pollfd> fds;
            for (const Child& c : m_children)
                fds.push_back({c.said, short(c.done ? 0 : POLLIN), 0});
            if (::poll(fds.data(), nfds_t(fds.size()), 60000) <= 0)
                return;
            for (size_t i = 0; i < 2; ++i) {
                Child& c = m_children[i];
                if (c.done || !fds[i].revents)
                    continue;
                char bytes[512];
                const ssize_t n = ::read(c.said, bytes, sizeof bytes);
                if (n > 0)
                    c.line.append(bytes, n);
                else {
                    c.done = true;
                    --left;
                }
                if (c.line.startsWith('l')) {
                    c.line.remove(0, 1);
                } else if (!c.done) {
                    continue;
                } else {
                    for (Child& other : m_children)
                        if (other.go >= 0 && &other != &m_children[1 - first])
                            ::close(std::exchange(other.go, -1));
                }
                if (!secondGone && !tellGo(1 - first, false))
                    return;
                secondGone = true;
            }
        }
    }
    ~TwoStartsAtOnce()
    {
        for (Child& c : m_children) {
            for (int fd : {c.go, c.said, c.down})
                if (fd >= 0)
                    ::close(fd);
            if (c.pid > 0)
                ::waitpid(c.pid, nullptr, 0);
        }
    }
    // What start i decided (-1: nothing), and why it was refused.
    int claim(int i) const
    {
        const QByteArray& line = m_children[size_t(i)].line;
        return line.contains('\n') ? line.left(line.indexOf('\n')).toInt() : -1;
    }
    QString refusal(int i) const
    {
        const QByteArray& line = m_children[size_t(i)].line;
        return QString::fromUtf8(line.mid(line.indexOf('\n') + 1));
    }
    QString named(int i) const { return processNamed(m_children[size_t(i)].pid); }

private:
    struct Child
    {
        pid_t pid = -1;
        int go = -1;
        int said = -1;
        int down = -1;
        QByteArray line;
        bool done = false;
    };
    bool tellGo(size_t i, bool lower)
    {
        return ::write(m_children[i].go, &lower, sizeof lower) == sizeof lower;
    }
    std::array<Child, 2> m_children;
};

} // namespace

// Another user's process holds the lock of a folder others may read (but not write), in a shape
// that keeps the lock from deciding (its locker gone, a child of it holding on); two starts of
// the user's come at once, one in a network namespace of its own, the lower-numbered one slow to
// look at the processes. One runs; the other never runs beside it and ends saying it cannot
// reach it, naming it.
TEST_F(SecondStart, OfTwoStartsAtOnceBesideAnotherUsersLockOneRuns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    constexpr int kWaitMs = 1500;
    QTemporaryDir base;
    const QString prefs = base.filePath(QStringLiteral("prefs"));
    ASSERT_TRUE(QDir().mkpath(prefs));
    for (const QString& folder : {base.path(), prefs})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    NobodysOrphanLock lock(prefs);
    ASSERT_TRUE(lock.ready());
    const TwoStartsAtOnce starts(prefs, kWaitMs, 2 * kWaitMs);
    const int ran = starts.claim(0) == int(Claim::Alone) ? 0 : 1;
    ASSERT_EQ(starts.claim(ran), int(Claim::Alone)) << starts.refusal(ran).toStdString();
    const int other = 1 - ran;
    EXPECT_EQ(starts.claim(other), int(Claim::Refused)) << "both ran";
    EXPECT_EQ(starts.refusal(other), QStringLiteral("The preference folder \"%1\" is locked by a process of yours that this "
                                                    "start cannot reach: %2 runs in another network namespace")
                                         .arg(QFileInfo(prefs).canonicalFilePath(), starts.named(ran)));
}

namespace {

// A program of the user's that has stopped (Ctrl+Z): a process that holds the folder's locks
// and its name, and answers nothing (system calls only). Once asked, it counts the connections
// that came meanwhile.
class StoppedProgram
{
public:
    explicit StoppedProgram(const QString& folder)
    {
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray usersLock = QFile::encodeName(folder + u'/' + FolderLock::userLockName());
        const QByteArray name = SingleInstance(folder).serverName();
        if (::pipe(m_up) != 0 || ::pipe(m_down) != 0)
            return;
        const pid_t test = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_up[0]);
            ::close(m_down[1]);
            EndsWithTheTest::arm(test);
            const int folderFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
            const int lockFd = ::open(usersLock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
            const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_un address{};
            const socklen_t length = abstractAddress(name, &address);
            if (folderFd < 0 || ::flock(folderFd, LOCK_EX | LOCK_NB) != 0 || lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0
                || server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(server, 64) != 0)
                ::_exit(1);
            char byte = 'r';
            if (::write(m_up[1], &byte, 1) != 1 || ::read(m_down[0], &byte, 1) != 1)
                ::_exit(2);
            int connections = 0;
            while (::accept(server, nullptr, nullptr) >= 0)
                ++connections;
            ::_exit(::write(m_up[1], &connections, sizeof connections) == sizeof connections ? 0 : 3);
        }
        ::close(m_up[1]);
        ::close(m_down[0]);
        char byte = 0;
        m_ready = m_pid > 0 && ::read(m_up[0], &byte, 1) == 1;
    }
    ~StoppedProgram() { connections(); }
    bool ready() const { return m_ready; }
    QString named() const { return processNamed(m_pid); }
    // How many starts connected to it; it ends.
    int connections()
    {
        int count = -1;
        if (m_pid <= 0)
            return count;
        if (::write(m_down[1], "c", 1) != 1 || ::read(m_up[0], &count, sizeof count) != sizeof count)
            count = -1;
        for (int fd : {m_up[0], m_down[1]})
            ::close(fd);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return count;
    }

private:
    pid_t m_pid = -1;
    int m_up[2] = {-1, -1};
    int m_down[2] = {-1, -1};
    bool m_ready = false;
};

} // namespace

// A program of the user's that has stopped holds the folder: starts at once each ask it once,
// wait their wait for its answer and no longer, and end naming it by the connection they made.
TEST_F(SecondStart, AStoppedProgramEndsEachStartsWaitOnceNamingIt)
{
    constexpr int kWaitMs = 4000;
    constexpr int kStarts = 3;
    QTemporaryDir prefs;
    StoppedProgram stopped(prefs.path());
    ASSERT_TRUE(stopped.ready());
    std::vector<std::thread> starts;
    std::vector<QString> refusals(kStarts);
    std::vector<Claim> claims(kStarts, Claim::Alone);
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < kStarts; ++i)
        starts.emplace_back([&, i] {
            SingleInstance start(prefs.path());
            claims[size_t(i)] = start.claim(kWaitMs);
            refusals[size_t(i)] = start.refusal();
        });
    for (std::thread& t : starts)
        t.join();
    EXPECT_GE(took.elapsed(), kWaitMs);
    for (int i = 0; i < kStarts; ++i) {
        EXPECT_EQ(claims[size_t(i)], Claim::Refused);
        EXPECT_EQ(refusals[size_t(i)], QStringLiteral("The running program did not answer: ") + stopped.named());
    }
    EXPECT_EQ(stopped.connections(), kStarts) << "a start asked it more than once";
}
