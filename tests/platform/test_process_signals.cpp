#include "platform/ProcessSignals.h"

#include "platform/MailCommand.h"
#include "platform/SafeFile.h"
#include "tests/EndsWithTheTest.h"
#include "tests/KernelWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// A termination signal reaches the event loop as requested(); the handler only writes to the
// pipe, so the request arrives after the signal, on this thread. The earlier handling comes
// back when the object goes.
TEST(QuitSignals, EachSignalArrivesAsARequest)
{
    for (int number : QuitSignals::defaultSignals()) {
        struct sigaction before {};
        ::sigaction(number, nullptr, &before);
        std::signal(number, SIG_DFL);   // as the program starts, whatever this test run inherited
        {
            QuitSignals watcher;
            ASSERT_TRUE(watcher.isActive()) << number;
            QList<int> requested;
            QEventLoop loop;
            QObject::connect(&watcher, &QuitSignals::requested, &loop, [&](int n) {
                requested.append(n);
                loop.quit();
            });
            bool guardEnded = false;
            QTimer::singleShot(10000, &loop, [&] {
                guardEnded = true;
                loop.quit();
            });
            ASSERT_EQ(::raise(number), 0);
            EXPECT_TRUE(requested.isEmpty()) << number;   // nothing runs inside the handler
            loop.exec();
            EXPECT_FALSE(guardEnded) << number;
            EXPECT_EQ(requested, QList<int>{number});
        }
        struct sigaction after {};
        ::sigaction(number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL) << number;
        ::sigaction(number, &before, nullptr);
    }
}

// A signal the program was started ignoring (nohup, a background job) stays ignored.
TEST(QuitSignals, ASignalIgnoredAtStartStaysIgnored)
{
    struct sigaction before {};
    ::sigaction(SIGHUP, nullptr, &before);
    std::signal(SIGHUP, SIG_IGN);
    {
        QuitSignals watcher;
        EXPECT_TRUE(watcher.isActive());
        struct sigaction now {};
        ::sigaction(SIGHUP, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        ::sigaction(SIGTERM, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_IGN);
        EXPECT_NE(now.sa_handler, SIG_DFL);
    }
    ::sigaction(SIGHUP, &before, nullptr);
}

// In a process that catches the file-size signal as the program does at start, a write beyond
// its file-size limit fails as on a full disk: the writer reports it and keeps the old file,
// and the process is not killed.
TEST(ProcessSignalsFileSize, OverLimitWriteFailsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(SafeFile::writeFile(path, "old bytes"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        ProcessSignals::catchWriteSignals();
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 100;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(10);
        QString error;
        const bool written = SafeFile::writeFile(path, QByteArray(4096, 'x'), &error);
        QFile f(path);
        const bool kept = f.open(QIODevice::ReadOnly) && f.readAll() == "old bytes";
        ::_exit(written ? 11 : error.isEmpty() ? 12 : kept ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);   // 11 written, 12 no reason, 13 old file lost
}

// In a process that catches the write signals as the program does at start, a write to a pipe
// or a socket whose reader has gone fails with EPIPE, and the process is not killed: standard
// error a pipe whose reader has ended (the toolkit's warning as the display goes) included.
TEST(ProcessSignalsBrokenPipe, AWriteWithoutReaderFailsWithEpipe)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        ProcessSignals::catchWriteSignals();
        int pipeEnds[2];
        int sockets[2];
        if (::pipe(pipeEnds) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
            ::_exit(10);
        ::close(pipeEnds[0]);
        ::close(sockets[1]);
        errno = 0;
        if (::write(pipeEnds[1], "x", 1) != -1 || errno != EPIPE)
            ::_exit(11);
        errno = 0;
        if (::send(sockets[0], "x", 1, 0) != -1 || errno != EPIPE)
            ::_exit(12);
        if (::dup2(pipeEnds[1], STDERR_FILENO) != STDERR_FILENO)
            ::_exit(13);
        std::fputs("a warning to a standard error without reader\n", stderr);
        std::fflush(stderr);
        qWarning("The X11 connection broke (a test's warning)");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);   // 11 the pipe's write, 12 the socket's send did not fail with EPIPE
}

namespace {

constexpr int kBoundMs = 30000;   // a generous bound on every wait for a state

// Waits (at most kBoundMs) until the condition holds.
bool waitUntil(const std::function<bool()>& holds)
{
    for (int waited = 0; waited < kBoundMs; waited += 10) {
        if (holds())
            return true;
        ::usleep(10000);
    }
    return holds();
}

// A child process that reports on a pipe how far it came, one mark a step.
class Child
{
public:
    // Runs body in a new process, which ends with status 0 when body returns.
    explicit Child(const std::function<void(const std::function<void(char)>& mark)>& body)
    {
        int marks[2];
        if (::pipe(marks) != 0)
            return;
        const pid_t test = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(marks[0]);
            EndsWithTheTest::arm(test);
            body([fd = marks[1]](char m) { [[maybe_unused]] const ssize_t n = ::write(fd, &m, 1); });
            ::_exit(0);
        }
        ::close(marks[1]);
        m_marks = marks[0];
    }
    ~Child()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_marks >= 0)
            ::close(m_marks);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    // Waits for the next mark; 0 when the child ended (or kBoundMs passed) without one.
    char nextMark()
    {
        pollfd p{m_marks, POLLIN, 0};
        char m = 0;
        if (::poll(&p, 1, kBoundMs) == 1 && ::read(m_marks, &m, 1) == 1) {
            m_reported.append(m);
            return m;
        }
        return 0;
    }
    // Every mark up to the child's end; its wait status, or -1 when it was still running after
    // kBoundMs (it is killed then).
    int end()
    {
        while (nextMark() != 0) {
        }
        int status = 0;
        if (!waitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }))
            return -1;
        m_ended = true;
        return status;
    }
    std::string reported() const { return m_reported.toStdString(); }

private:
    pid_t m_pid = -1;
    int m_marks = -1;
    bool m_ended = false;
    QByteArray m_reported;
};

bool endedBy(int status, int number)
{
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == number;
}

bool endedOfItself(int status)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The entries of a folder, hidden ones too.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// While alive, SafeFile makes its new files through create.
class CreateCall
{
public:
    explicit CreateCall(std::function<int(const char*, int, mode_t)> create)
    {
        SafeFile::setFileCallsForTests({std::move(create), {}});
    }
    ~CreateCall() { SafeFile::setFileCallsForTests({}); }
    CreateCall(const CreateCall&) = delete;
    CreateCall& operator=(const CreateCall&) = delete;
};

} // namespace

// Once the program's end has come, a termination signal is let pass within the limit of the
// beginning of the end's writes (or, before they begin, of the end's coming), so that they
// finish, also once the instance has gone (the process's last steps); any other ends the
// process at once, even in the middle of a write: the old file then stays whole, and the
// write's new file beside it is removed as a leftover. Each case runs in a child that reports
// how far it came.
TEST(QuitSignals, AtTheEndASignalLetsTheWritesFinishWithinTheLimit)
{
    enum class Step { WithinTheLimit, WithinTheLimitOfTheWrites, AfterTheInstanceWent, BeforeTheWritesAfterTheLimit,
                      InTheMiddleOfAWrite };
    const struct
    {
        const char* name;
        int number;
        Step step;
        const char* reported;   // the child's marks before it ended
        QByteArray file;        // what the file holds then
        bool leftover;          // a new file beside it
    } cases[] = {
        {"SIGHUP within the limit", SIGHUP, Step::WithinTheLimit, "ab", "page", false},
        {"SIGINT within the limit", SIGINT, Step::WithinTheLimit, "ab", "page", false},
        {"SIGTERM within the limit", SIGTERM, Step::WithinTheLimit, "ab", "page", false},
        {"SIGTERM within the limit of the writes, long after the end came", SIGTERM, Step::WithinTheLimitOfTheWrites,
         "ab", "page", false},
        {"SIGINT within the limit, the instance gone", SIGINT, Step::AfterTheInstanceWent, "ab", "page", false},
        {"SIGHUP within the limit, the instance gone", SIGHUP, Step::AfterTheInstanceWent, "ab", "page", false},
        {"SIGTERM after the limit, before the writes", SIGTERM, Step::BeforeTheWritesAfterTheLimit, "", "old", false},
        {"SIGHUP after the limit, in the middle of a write", SIGHUP, Step::InTheMiddleOfAWrite, "a", "old", true},
        {"SIGINT after the limit, in the middle of a write", SIGINT, Step::InTheMiddleOfAWrite, "a", "old", true},
    };
    constexpr int kShortLimitMs = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        ASSERT_TRUE(SafeFile::writeFile(path, "old"));
        Child child([&](const std::function<void(char)>& mark) {
            std::signal(c.number, SIG_DFL);
            std::optional<QuitSignals> watcher;
            watcher.emplace();
            if (!watcher->isActive())
                ::_exit(10);
            switch (c.step) {
            case Step::WithinTheLimit:
            case Step::AfterTheInstanceWent:
                QuitSignals::endAtNext(600000);
                QuitSignals::endWritesBegin();
                if (c.step == Step::AfterTheInstanceWent)
                    watcher.reset();
                break;
            case Step::WithinTheLimitOfTheWrites:
                QuitSignals::endAtNext(kShortLimitMs);
                ::usleep(3 * kShortLimitMs * 1000 / 2);   // the end came long before its writes
                QuitSignals::endWritesBegin();
                break;
            case Step::BeforeTheWritesAfterTheLimit:
            case Step::InTheMiddleOfAWrite:
                QuitSignals::endAtNext(0);
                break;
            }
            if (c.step == Step::InTheMiddleOfAWrite) {
                QuitSignals::endWritesBegin();
                mark('a');
                // The signal comes once the new file is made, before anything is in it.
                const CreateCall create([&](const char* p, int flags, mode_t mode) {
                    const int fd = ::open(p, flags, mode);
                    ::raise(c.number);
                    mark('x');   // never
                    return fd;
                });
                SafeFile::writeFile(path, "page");
                mark('y');   // never
                return;
            }
            ::raise(c.number);
            mark('a');
            mark(SafeFile::writeFile(path, "page") ? 'b' : 'x');
        });
        ASSERT_GT(child.pid(), 0);
        const int status = child.end();
        EXPECT_EQ(child.reported(), std::string(c.reported));
        if (c.file == "page")
            EXPECT_TRUE(endedOfItself(status)) << status;
        else
            EXPECT_TRUE(endedBy(status, c.number)) << status;
        QFile written(path);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly) && written.readAll() == c.file);
        EXPECT_EQ(entriesOf(dir.path()).size(), c.leftover ? 2 : 1) << entriesOf(dir.path()).join(u' ').toStdString();
        EXPECT_EQ(SafeFile::removeLeftovers(path), c.leftover ? 1 : 0);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("file")});
    }
}

namespace {

// The process's state letter in /proc ('D': a wait in the kernel that no handled signal ends).
char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(") ");
    return afterName < 0 || afterName + 2 >= line.size() ? '?' : line.at(afterName + 2);
}

// Whether the process has a handler for the signal (its caught signals in /proc).
bool catches(pid_t pid, int number)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
    return false;
}

// Each thread's state and signal masks (pending, shared pending, blocked, caught) and what it
// waits for in the kernel: what a process that a signal did not end stood in.
std::string signalStatesOf(pid_t pid)
{
    std::string states;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        states += "thread " + task.toStdString() + ":";
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("State:") || line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")
                    || line.startsWith("SigBlk:") || line.startsWith("SigCgt:"))
                    states += " " + line.simplified().toStdString();
        QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
        if (wchan.open(QIODevice::ReadOnly))
            states += " wchan: " + wchan.readAll().toStdString();
        states += "\n";
    }
    return states;
}

} // namespace

// A write that never returns, its thread waiting in the kernel as for a hung network disk (where
// a handled signal waits for the write): once the limit is over, the signals take their default
// action and the next one ends the process, even when one let pass within the limit still waits
// to be handled (one that is waiting swallows later ones of its number).
TEST(QuitSignals, AfterTheLimitASignalEndsAWriteThatNeverReturns)
{
    const struct
    {
        const char* name;
        int number;
        bool oneWithinTheLimit;
    } cases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGTERM, one within the limit", SIGTERM, true},
        {"SIGHUP, one within the limit", SIGHUP, true},
        {"SIGINT, one within the limit", SIGINT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Child child([&](const std::function<void(char)>& mark) {
            std::signal(c.number, SIG_DFL);
            QuitSignals watcher;
            if (!watcher.isActive())
                ::_exit(10);
            QuitSignals::endAtNext(c.oneWithinTheLimit ? 1000 : 0);
            QuitSignals::endWritesBegin();
            mark('a');
            KernelWait::untilTheProcessEnds();
        });
        ASSERT_GT(child.pid(), 0);
        ASSERT_EQ(child.nextMark(), 'a');
        ASSERT_TRUE(waitUntil([&] { return stateOf(child.pid()) == 'D'; })) << stateOf(child.pid());
        if (c.oneWithinTheLimit) {
            ASSERT_TRUE(catches(child.pid(), c.number));
            ::kill(child.pid(), c.number);
        }
        // The limit is over once the signal is no longer handled.
        EXPECT_TRUE(waitUntil([&] { return !catches(child.pid(), c.number); }));
        ::kill(child.pid(), c.number);
        const int status = child.end();
        EXPECT_TRUE(endedBy(status, c.number))
            << (status == -1 ? "still running after 30 s:\n" + signalStatesOf(child.pid()) : "ended otherwise");
    }
}

// From a signal on, the process ends within the limit unless it goes on: the instance's thread
// reads the request within the limit, then keeps turning until the end comes, and the end's
// writes finish within their limit. Otherwise the latest signal takes its default action,
// whatever the thread does: it waits in the kernel for a write that never returns (where the
// signal may wait to be handled on it), before or after it read the request (a quit taken up
// in start-up's loop, then a write of start-up that hangs), or it runs without reading. The
// process ends, killed by the signal. A thread that reads the request and turns its event loop
// (a quit held by a send) goes on past the limit, and ends of itself.
TEST(QuitSignals, AQuitThatDoesNotGoOnWithinTheLimitEndsTheProcess)
{
    enum class Thread { WaitsInTheKernel, NeverReads, ReadsThenWaitsInTheKernel, ReadsThenItsEndHangs, ReadsAndTurns };
    const struct
    {
        const char* name;
        int number;
        Thread thread;
    } cases[] = {
        {"SIGTERM, the thread waiting in the kernel", SIGTERM, Thread::WaitsInTheKernel},
        {"SIGHUP, the thread waiting in the kernel", SIGHUP, Thread::WaitsInTheKernel},
        {"SIGINT, the thread running without reading", SIGINT, Thread::NeverReads},
        {"SIGTERM read, then the thread waiting in the kernel", SIGTERM, Thread::ReadsThenWaitsInTheKernel},
        {"SIGINT read, then the thread waiting in the kernel", SIGINT, Thread::ReadsThenWaitsInTheKernel},
        {"SIGHUP read, then the end's write never returning", SIGHUP, Thread::ReadsThenItsEndHangs},
        {"SIGTERM read, the event loop turning", SIGTERM, Thread::ReadsAndTurns},
    };
    constexpr int kShortLimitMs = 2000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool reads = c.thread != Thread::WaitsInTheKernel && c.thread != Thread::NeverReads;
        Child child([&](const std::function<void(char)>& mark) {
            std::signal(c.number, SIG_DFL);
            QuitSignals watcher(QuitSignals::defaultSignals(), kShortLimitMs);
            if (!watcher.isActive())
                ::_exit(10);
            if (c.thread == Thread::NeverReads) {
                mark('a');
                for (;;)
                    ::pause();
            }
            if (reads) {
                QEventLoop loop;
                QObject::connect(&watcher, &QuitSignals::requested, &loop, &QEventLoop::quit);
                mark('a');
                loop.exec();
                mark('r');
            } else {
                mark('a');
            }
            switch (c.thread) {
            case Thread::ReadsAndTurns: {
                // Past the limit, the event loop turning: nothing more happens.
                QEventLoop turning;
                QTimer::singleShot(3 * kShortLimitMs, &turning, &QEventLoop::quit);
                turning.exec();
                return;
            }
            case Thread::ReadsThenItsEndHangs:
                QuitSignals::endAtNext(kShortLimitMs);
                QuitSignals::endWritesBegin();
                [[fallthrough]];
            default:
                mark('k');
                KernelWait::untilTheProcessEnds();
            }
        });
        ASSERT_GT(child.pid(), 0);
        ASSERT_EQ(child.nextMark(), 'a');
        if (c.thread == Thread::WaitsInTheKernel)
            ASSERT_TRUE(waitUntil([&] { return stateOf(child.pid()) == 'D'; })) << stateOf(child.pid());
        ::kill(child.pid(), c.number);
        const int status = child.end();
        if (c.thread == Thread::ReadsAndTurns) {
            EXPECT_EQ(child.reported(), "ar");
            EXPECT_TRUE(endedOfItself(status)) << status;
        } else {
            EXPECT_EQ(child.reported(), reads ? "ark" : c.thread == Thread::WaitsInTheKernel ? "ak" : "a");
            EXPECT_TRUE(endedBy(status, c.number)) << (status == -1 ? "still running after 30 s" : "ended otherwise");
        }
    }
}

// However the time-limit thread stands when the object goes (woken by a signal just before,
// say), the object's end does not wait for it for ever: a program's end never hangs there.
TEST(QuitSignals, ItsEndNeverWaitsForEverForItsThread)
{
    // A mark every hundred ends: a loaded machine may take long over them all, but an end that
    // hangs leaves the next mark unwritten.
    constexpr int kEnds = 4000;
    constexpr int kEndsAMark = 100;
    Child child([](const std::function<void(char)>& mark) {
        std::signal(SIGTERM, SIG_DFL);
        for (int i = 0; i < kEnds; ++i) {
            {
                QuitSignals watcher;
                if (i % 2 == 1)
                    ::raise(SIGTERM);   // a request: the thread wakes just as the object goes
            }
            if ((i + 1) % kEndsAMark == 0)
                mark('p');
        }
        mark('e');
    });
    const int status = child.end();
    EXPECT_EQ(child.reported(), std::string(kEnds / kEndsAMark, 'p') + "e");
    EXPECT_TRUE(endedOfItself(status)) << (status == -1 ? "still waiting after 30 s" : "ended otherwise");
}

namespace {

// The signal's bit in a mask line of /proc/<pid>/status ("SigIgn:", "SigBlk:").
bool maskHas(const QByteArray& status, const char* field, int number)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(field))
            return (line.mid(qsizetype(std::strlen(field))).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
    return true;   // no such line: taken as set
}

// The pipes among the process's open descriptors, by number, with what each is.
QMap<int, QString> openPipes()
{
    QMap<int, QString> pipes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(fds.filePath(name)).symLinkTarget();
        if (target.contains(QStringLiteral("pipe:")))
            pipes.insert(name.toInt(), target);
    }
    return pipes;
}

} // namespace

// Every program this one starts, the browser as `mail`, starts with the signals' default
// actions and none of them blocked: a command killed by a broken pipe or a file-size limit, or
// by a termination signal, ends as it would anywhere else. Each is started in a child set up as
// the program is (write signals caught, termination signals held): the browser as the desktop's
// services start it under X11 (xdg-open, detached: the offscreen platform opens no URL), `mail`
// by the program's own mail command. A stand-in first on PATH becomes the reader of its own
// status: the shell execs `cat`, which keeps the ignored signals and the blocked mask it was
// started with (no fork between, whose masks would be the shell's), then writes an end line.
TEST(ProcessSignalsChildren, EveryProgramStartedGetsTheDefaultSignalActions)
{
    enum class How { Browser, Mail };
    const struct
    {
        const char* name;
        How how;
    } cases[] = {{"the browser", How::Browser}, {"mail", How::Mail}};
    const int signalsChecked[] = {SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP, SIGINT};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bin;
        ASSERT_TRUE(bin.isValid());
        const QString report = bin.filePath(QStringLiteral("report"));
        const QString end = bin.filePath(QStringLiteral("end"));
        const QByteArray endLine = "End of the report\n";
        {
            QFile endFile(end);
            ASSERT_TRUE(endFile.open(QIODevice::WriteOnly));
            ASSERT_EQ(endFile.write(endLine), endLine.size());
        }
        for (const char* command : {"xdg-open", "mail"}) {
            QFile script(bin.filePath(QLatin1String(command)));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexec cat /proc/self/status \"" + end.toLocal8Bit() + "\" > \"" + report.toLocal8Bit()
                         + "\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const auto reportEnded = [&] {
            QFile reported(report);
            return reported.open(QIODevice::ReadOnly) && reported.readAll().endsWith(endLine);
        };
        Child child([&](const std::function<void(char)>& mark) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int number : signalsChecked)
                std::signal(number, SIG_DFL);
            ProcessSignals::catchWriteSignals();
            QuitSignals watcher;
            if (!watcher.isActive())
                ::_exit(10);
            ::setenv("PATH", (bin.path().toLocal8Bit() + ':' + qgetenv("PATH")).constData(), 1);
            QObject context;
            if (c.how == How::Browser) {
                if (!QProcess::startDetached(QStringLiteral("xdg-open"), {QStringLiteral("http://example.invalid/download/")})) {
                    mark('x');
                    return;
                }
                mark('s');
            } else {
                MailCommand::instance().send(QStringLiteral("subject"), QStringLiteral("someone@example.invalid"),
                                             "body", &context, [](const MailCommand::Result&) {});
            }
            // The event loop runs until the stand-in has reported (mail starts from it).
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (reportEnded())
                    loop.quit();
            });
            poll.start(10);
            QTimer::singleShot(kBoundMs, &loop, &QEventLoop::quit);
            loop.exec();
            mark(reportEnded() ? 'r' : 'n');
        });
        ASSERT_GT(child.pid(), 0);
        const int status = child.end();
        EXPECT_TRUE(endedOfItself(status)) << status;
        EXPECT_EQ(child.reported(), c.how == How::Browser ? "sr" : "r");
        ASSERT_TRUE(reportEnded()) << "the stand-in did not report";
        QFile reported(report);
        ASSERT_TRUE(reported.open(QIODevice::ReadOnly));
        const QByteArray masks = reported.readAll();
        EXPECT_TRUE(masks.startsWith("Name:\tcat\n"))
            << "not the stand-in's own status:\n" << masks.toStdString();
        for (const int number : signalsChecked) {
            EXPECT_FALSE(maskHas(masks, "SigIgn:", number)) << "signal " << number << " ignored:\n" << masks.toStdString();
            EXPECT_FALSE(maskHas(masks, "SigBlk:", number)) << "signal " << number << " blocked:\n" << masks.toStdString();
        }
    }
}

// From the end on, the time limits hold up to the process's very end, the instance gone: the
// process's last steps may wait in the kernel for ever (a lock released on a hung network
// disk). A signal within the limit (before or after the instance went) ends the process once
// the limit is over; an end no signal asked for leaves the signals their default action after
// it, and the next one ends the process.
TEST(QuitSignals, AfterTheInstanceWentTheLimitsHoldUntilTheProcessEnds)
{
    enum class When { WithinTheLimitBeforeItWent, WithinTheLimitAfterItWent, AfterTheLimit };
    const struct
    {
        const char* name;
        int number;
        When when;
    } cases[] = {
        {"SIGTERM within the limit, before the instance went", SIGTERM, When::WithinTheLimitBeforeItWent},
        {"SIGHUP within the limit, after the instance went", SIGHUP, When::WithinTheLimitAfterItWent},
        {"SIGINT after the limit, the end asked for by no signal", SIGINT, When::AfterTheLimit},
    };
    constexpr int kShortLimitMs = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Child child([&](const std::function<void(char)>& mark) {
            std::signal(c.number, SIG_DFL);
            std::optional<QuitSignals> watcher;
            watcher.emplace();
            if (!watcher->isActive())
                ::_exit(10);
            QuitSignals::endAtNext(kShortLimitMs);
            QuitSignals::endWritesBegin();
            if (c.when == When::WithinTheLimitBeforeItWent)
                ::raise(c.number);
            watcher.reset();
            mark('a');
            KernelWait::untilTheProcessEnds();
        });
        ASSERT_GT(child.pid(), 0);
        ASSERT_EQ(child.nextMark(), 'a');
        ASSERT_TRUE(waitUntil([&] { return stateOf(child.pid()) == 'D'; })) << stateOf(child.pid());
        if (c.when == When::WithinTheLimitAfterItWent)
            ::kill(child.pid(), c.number);   // on a loaded machine perhaps after the limit: it ends the process too
        if (c.when == When::AfterTheLimit) {
            EXPECT_TRUE(waitUntil([&] { return !catches(child.pid(), c.number); }))
                << "still handled after 30 s:\n" << signalStatesOf(child.pid());
            ::kill(child.pid(), c.number);
        }
        const int status = child.end();
        EXPECT_TRUE(endedBy(status, c.number))
            << (status == -1 ? "still running after 30 s:\n" + signalStatesOf(child.pid()) : "ended otherwise");
    }
}

// The pipes a signal's handler writes to stay open while the process lives, once an instance has
// made them: a handler that took a descriptor's number just as an instance went never writes
// into a file that has taken that number since. Whether the end came or not, every pipe open
// while an instance held the signals is still open, the same pipe, once it has gone; a file
// opened then takes none of their numbers; a later instance opens no other pipe.
TEST(QuitSignals, ThePipesItWritesToStayOpenOnceItWent)
{
    Child child([](const std::function<void(char)>& mark) {
        std::signal(SIGTERM, SIG_DFL);
        QMap<int, QString> earlier;
        for (const bool endCame : {false, true, false}) {
            QMap<int, QString> during;
            {
                QuitSignals watcher;
                if (!watcher.isActive())
                    ::_exit(10);
                during = openPipes();
                if (endCame)
                    QuitSignals::endAtNext(600000);
            }
            const QMap<int, QString> after = openPipes();
            for (auto it = during.cbegin(); it != during.cend(); ++it)
                if (after.value(it.key()) != it.value())
                    mark('c');   // closed, or another pipe at its number
            const int file = ::open("/dev/null", O_RDONLY);
            if (during.contains(file))
                mark('t');   // the new file took a pipe's number
            ::close(file);
            if (!earlier.isEmpty() && during != earlier)
                mark('n');   // another pipe
            earlier = during;
        }
        mark('e');
    });
    const int status = child.end();
    EXPECT_EQ(child.reported(), "e") << "c: a pipe closed; t: a new file took its number; n: a later instance made another";
    EXPECT_TRUE(endedOfItself(status)) << status;
}
