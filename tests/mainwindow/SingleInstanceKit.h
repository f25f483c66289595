#pragma once

// What the single-instance tests share: starts on a folder on threads of their own, and the
// processes that hold a folder's locks or name as a program, another user or a start would.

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
inline QString processNamed(pid_t pid)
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
inline Claim startOn(const QString& folder, int waitMs = 5000)
{
    return SingleInstance(folder).claim(waitMs);
}

// A later start on `folder` while `running` handles events: it must be handed over, `running`
// asked to re-open once (or more, when earlier requests waited for it).
inline ::testing::AssertionResult aLaterStartIsHandedOver(SingleInstance& running, const QString& folder,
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
inline void startAndServe(const QString& folder, int waitMs, const std::function<void(Claim)>& claimed,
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

inline QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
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
inline socklen_t abstractAddress(const QByteArray& name, sockaddr_un* address)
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
inline int noLocks(int, int)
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
inline int asNobody(const std::function<int()>& body, const std::function<void()>& whileItRuns = {})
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
