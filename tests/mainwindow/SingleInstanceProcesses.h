#pragma once

// Starts and programs in processes of their own for the single-instance tests: apart from the
// test's in a network or PID namespace of their own, other users' locks, a stopped program.

#include "SingleInstanceKit.h"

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
inline ChildClaim claimInAChild(const QString& folder, int waitMs, Apart apart)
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
inline QString folderOpenToEveryone(const QString& base)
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
