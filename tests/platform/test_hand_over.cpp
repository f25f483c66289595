// The running program's side of the hand-over, served by its own thread while the owner's
// thread (here the test's) handles events, or none at all.
#include "platform/HandOver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using HandOver::Answer;

namespace {

// A deadline for what must come, not a measure.
constexpr int kSettleMs = 30000;

QByteArray uniqueName()
{
    return QByteArrayLiteral("hand-over-test/") + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

// Asks on a thread of its own (a later start) while this thread handles events, as the
// running program's does; the answer.
Answer askWhileServing(const QByteArray& name, int waitMs)
{
    QEventLoop loop;
    Answer answer = Answer::NoServer;
    std::thread start([&] {
        answer = HandOver::ask(name, waitMs).answer;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    start.join();
    return answer;
}

// A connection to name that sends `bytes` and then nothing more, never reading.
int connectTo(const QByteArray& name, const QByteArray& bytes = {})
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return -1;
    if (!bytes.isEmpty() && ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size())
        return -1;
    return fd;
}

// The time the serving thread ("handover") of this process has run, in nanoseconds; -1 when
// it cannot be read.
long long servingThreadRunNs()
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "handover")
            continue;
        QFile schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (!schedstat.open(QIODevice::ReadOnly))
            return -1;
        bool ok = false;
        const long long ns = schedstat.readAll().split(' ').value(0).toLongLong(&ok);
        return ok ? ns : -1;
    }
    return -1;
}

// The serving thread ("handover") held right after each answer it sends while a hold is on:
// what a start can see once it has its answer is what stays until it is let go.
struct AnswerHold
{
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> on{false};
    int held = 0;   // answers sent while the hold was on
};

AnswerHold& answerHold()
{
    static AnswerHold hold;
    return hold;
}

// On while it lives; lets the held thread go when it ends.
class HoldAnswers
{
public:
    HoldAnswers() { answerHold().on = true; }
    ~HoldAnswers()
    {
        {
            std::lock_guard lock(answerHold().mutex);
            answerHold().on = false;
            answerHold().held = 0;
        }
        answerHold().changed.notify_all();
    }
    int held() const
    {
        std::lock_guard lock(answerHold().mutex);
        return answerHold().held;
    }
};

} // namespace

// Every send of this program comes here; only the serving thread's, under a hold, waits. It is
// counted before it is sent: a start that has its answer finds it counted.
extern "C" ssize_t send(int fd, const void* bytes, size_t size, int flags)
{
    using SendCall = ssize_t (*)(int, const void*, size_t, int);
    static const SendCall real = reinterpret_cast<SendCall>(::dlsym(RTLD_NEXT, "send"));
    AnswerHold& hold = answerHold();
    char thread[16] = {};
    if (!hold.on || ::pthread_getname_np(::pthread_self(), thread, sizeof thread) != 0
        || std::strcmp(thread, "handover") != 0)
        return real(fd, bytes, size, flags);
    std::unique_lock lock(hold.mutex);
    ++hold.held;
    const ssize_t sent = real(fd, bytes, size, flags);
    hold.changed.wait_for(lock, std::chrono::milliseconds(kSettleMs), [&] { return !hold.on; });
    return sent;
}

namespace {

// A server listening under a name of its own; `reopened` counts the windows brought back.
class HandOverServing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(name));
        QObject::connect(&server, &HandOverServer::requested, [this] { ++reopened; });
    }

    const QByteArray name = uniqueName();
    HandOverServer server;
    int reopened = 0;
};

} // namespace

// A start whose request waits for the owner's thread when the quit begins is told at once
// that the program is ending (the window is not brought back): it then waits for the end.
TEST_F(HandOverServing, ARequestWaitingWhenTheQuitBeginsIsToldEnding)
{
    server.setRunning();
    Answer answer = Answer::NoServer;
    // This thread handles no event meanwhile: the request waits for it.
    std::thread start([&] { answer = HandOver::ask(name, kSettleMs).answer; });
    const QDeadlineTimer deadline(kSettleMs);
    while (server.waitingRequests() == 0 && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_EQ(server.waitingRequests(), 1);
    server.setEnding();
    start.join();
    // Told "ending", not "busy" once the wait for the owner ran out.
    EXPECT_EQ(answer, Answer::Ending);
    EXPECT_EQ(server.timesToldEnding(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(reopened, 0);
}

// A request the owner's thread does not get to (it handles no event meanwhile) is answered
// within a bound, the start asking again within its own wait: "starting" during the program's
// start-up (a slow disk; the start waits for it), "busy" after it. The program goes on serving
// once its thread is free, and the window is brought back.
TEST_F(HandOverServing, ARequestTheOwnersThreadDoesNotGetToIsAnsweredWithinABound)
{
    auto askWhileBusy = [this] {
        Answer answer = Answer::NoServer;
        // The start would wait far longer than the bound.
        std::thread start([&] { answer = HandOver::ask(name, kSettleMs).answer; });
        start.join();
        return answer;
    };
    EXPECT_EQ(askWhileBusy(), Answer::Starting);
    EXPECT_EQ(reopened, 0);
    EXPECT_EQ(askWhileServing(name, kSettleMs), Answer::Done);
    EXPECT_GE(reopened, 1);
    server.setRunning();
    const int before = reopened;
    EXPECT_EQ(askWhileBusy(), Answer::Busy);
    EXPECT_EQ(server.waitingRequests(), 0);
    EXPECT_EQ(reopened, before);
    EXPECT_EQ(askWhileServing(name, kSettleMs), Answer::Done);
    EXPECT_GT(reopened, before);
}

// Connections that send nothing, part of a request, or a request they never read the answer
// of, more of them than are held at once: a genuine later start is still handed over within a
// few times the wait for a request, however long the idle ones stay.
TEST_F(HandOverServing, IdleConnectionsHoldNoStartUp)
{
    server.setRunning();
    std::vector<int> idle;
    for (int i = 0; i < HandOverServer::kMaxClients + 8; ++i) {
        idle.push_back(connectTo(name, i % 2 ? QByteArrayLiteral("ra") : QByteArray()));
        ASSERT_GE(idle.back(), 0) << i;
    }
    for (int i = 0; i < 4; ++i) {
        idle.push_back(connectTo(name, QByteArrayLiteral("rapp\n")));
        ASSERT_GE(idle.back(), 0) << i;
    }
    EXPECT_EQ(askWhileServing(name, 3 * HandOverServer::kRequestWaitMs), Answer::Done);
    for (int fd : idle)
        ::close(fd);
}

// Idle connections up to the limit are all held; one past it closes exactly one, the oldest
// idle, and only once that connection is there.
TEST(HandOverIdle, OneIsClosedOnlyForAConnectionThatIsThere)
{
    HandOverServer server;
    // Idle connections stay until the limit makes room: none is closed for its own wait here.
    server.setRequestWaitForTests(10 * kSettleMs);
    const QByteArray name = uniqueName();
    ASSERT_TRUE(server.listen(name));
    server.setRunning();
    // Until the serving thread has taken `count` connections in.
    auto accepted = [&](int count) {
        const QDeadlineTimer deadline(kSettleMs);
        while (server.acceptedConnections() < count && !deadline.hasExpired())
            QThread::msleep(2);
        return server.acceptedConnections() == count;
    };
    // Which of the connections the program has closed (their end reached).
    auto closed = [](const std::vector<int>& fds) {
        std::vector<size_t> gone;
        for (size_t i = 0; i < fds.size(); ++i) {
            pollfd p{fds[i], POLLIN, 0};
            if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLIN | POLLHUP))) {
                char byte;
                if (::recv(fds[i], &byte, 1, MSG_DONTWAIT) == 0)
                    gone.push_back(i);
            }
        }
        return gone;
    };
    std::vector<int> idle;
    for (int i = 0; i < HandOverServer::kMaxClients; ++i) {
        idle.push_back(connectTo(name, i % 2 ? QByteArrayLiteral("ra") : QByteArray()));
        ASSERT_GE(idle.back(), 0) << i;
    }
    ASSERT_TRUE(accepted(HandOverServer::kMaxClients));
    EXPECT_EQ(server.heldConnections(), HandOverServer::kMaxClients);
    EXPECT_EQ(closed(idle), std::vector<size_t>{});

    idle.push_back(connectTo(name));
    ASSERT_GE(idle.back(), 0);
    ASSERT_TRUE(accepted(HandOverServer::kMaxClients + 1));
    EXPECT_EQ(server.heldConnections(), HandOverServer::kMaxClients);
    // The close reaches the client at once: it was made before the count was set.
    EXPECT_EQ(closed(idle), std::vector<size_t>{0});
    for (int fd : idle)
        ::close(fd);
}

// A client of the user's that keeps making idle connections, many more than are held at once
// and than the listening queue takes, re-making each one the program closes: later starts, each
// asking again within its wait as a start does, still get through.
TEST_F(HandOverServing, AFloodOfIdleConnectionsHoldsNoStartUp)
{
    server.setRunning();
    constexpr int kFlood = 200;
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        std::vector<pollfd> fds(kFlood, pollfd{-1, POLLIN, 0});
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
        while (!stop) {
            for (pollfd& p : fds) {
                if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                    ::close(p.fd);   // closed by the program: made again
                    p.fd = -1;
                }
                if (p.fd < 0) {
                    p.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                    if (p.fd >= 0 && ::connect(p.fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
                        ::close(p.fd);
                        p.fd = -1;
                    }
                }
                p.revents = 0;
            }
            ::poll(fds.data(), nfds_t(fds.size()), 1);
        }
        for (const pollfd& p : fds)
            if (p.fd >= 0)
                ::close(p.fd);
    });
    // Each start asks again until its wait has passed, as a start does.
    auto start = [&] {
        const QDeadlineTimer wait(10000);
        Answer answer = Answer::NoServer;
        while (answer != Answer::Done && !wait.hasExpired()) {
            answer = HandOver::ask(name, int(qMax<qint64>(1, wait.remainingTime()))).answer;
            if (answer != Answer::Done)
                QThread::msleep(50);
        }
        return answer;
    };
    constexpr int kStarts = 4;
    int done = 0;
    for (int i = 0; i < kStarts; ++i) {
        QEventLoop loop;
        Answer answer = Answer::NoServer;
        std::thread later([&] {
            answer = start();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        later.join();
        done += answer == Answer::Done ? 1 : 0;
    }
    stop = true;
    flood.join();
    EXPECT_EQ(done, kStarts);
}

// With no descriptor left, accepting fails while a connection waits to be accepted: the
// serving thread pauses instead of trying again at once (it would take a whole processor),
// and serves the connection once descriptors are free again.
TEST_F(HandOverServing, AFailedAcceptPausesAndTriesAgain)
{
    server.setRunning();
    const long long before = servingThreadRunNs();
    ASSERT_GE(before, 0);

    // Every descriptor number below the limit taken, then a start connects.
    const int start = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(start, 0);
    const timeval answerWait{kSettleMs / 1000, 0};
    ASSERT_EQ(::setsockopt(start, SOL_SOCKET, SO_RCVTIMEO, &answerWait, sizeof answerWait), 0);
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    lowered.rlim_cur = rlim_t(start + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::fcntl(start, F_DUPFD_CLOEXEC, 0)) >= 0;)
        fillers.push_back(fd);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    const int connected = ::connect(start, reinterpret_cast<const sockaddr*>(&address), length);
    QThread::msleep(2000);
    ::setrlimit(RLIMIT_NOFILE, &original);
    for (int fd : fillers)
        ::close(fd);
    const long long after = servingThreadRunNs();
    ASSERT_EQ(connected, 0);
    ASSERT_GE(after, 0);
    // Trying again every few milliseconds takes well under a twentieth of the two seconds.
    EXPECT_LT(after - before, 100'000'000LL);

    // The start is served once a descriptor is free.
    ASSERT_EQ(::send(start, "rapp\n", 5, MSG_NOSIGNAL), 5);
    QByteArray said;
    QEventLoop loop;
    std::thread reader([&] {
        char bytes[16];
        const ssize_t n = ::recv(start, bytes, sizeof bytes, 0);
        if (n > 0)
            said = QByteArray(bytes, int(n));
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    reader.join();
    ::close(start);
    EXPECT_EQ(said, QByteArrayLiteral("done\n"));
}

// What a start sees of the server once it has its answer: its request is no longer counted as
// waiting, and an "ending" is already counted as told. The serving thread is held right after
// it sends the answer, so a count changed after the send would still be seen unchanged.
TEST(HandOverAnswer, ComesAfterTheCountsItChanges)
{
    enum class Owner { Serves, IsBusy, BeginsItsQuitWhileItWaits, EndedBeforeTheRequest };
    struct Case
    {
        const char* what;
        bool running;
        Owner owner;
        Answer answer;
    };
    const Case cases[] = {
        {"the window brought back", true, Owner::Serves, Answer::Done},
        {"not got to during start-up", false, Owner::IsBusy, Answer::Starting},
        {"not got to after start-up", true, Owner::IsBusy, Answer::Busy},
        {"the quit begun while it waits", true, Owner::BeginsItsQuitWhileItWaits, Answer::Ending},
        {"the quit begun before it", true, Owner::EndedBeforeTheRequest, Answer::Ending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QDeadlineTimer deadline(kSettleMs);
        for (;;) {
            // A server of its own each time: whether it runs or ends is for ever.
            HandOverServer server;
            const QByteArray name = uniqueName();
            ASSERT_TRUE(server.listen(name));
            if (c.running)
                server.setRunning();
            if (c.owner == Owner::EndedBeforeTheRequest)
                server.setEnding();

            HoldAnswers hold;
            QEventLoop loop;
            std::atomic<bool> answered{false};
            Answer answer = Answer::NoServer;
            int waitingSeen = -1;
            int toldEndingSeen = -1;
            QElapsedTimer sinceAsked;
            sinceAsked.start();
            std::thread start([&] {
                answer = HandOver::ask(name, kSettleMs).answer;
                waitingSeen = server.waitingRequests();
                toldEndingSeen = server.timesToldEnding();
                answered = true;
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
            qint64 quitBeganMs = 0;
            if (c.owner == Owner::Serves) {
                loop.exec();
            } else {
                if (c.owner == Owner::BeginsItsQuitWhileItWaits) {
                    while (server.waitingRequests() == 0 && !answered)
                        QThread::msleep(5);
                    quitBeganMs = sinceAsked.elapsed();
                    server.setEnding();
                }
                while (!answered)
                    QThread::msleep(5);
            }
            start.join();
            // This thread stopped long enough for the request's wait to run out before the quit
            // began (a loaded machine): "busy" was right then, so the quit begins again.
            if (c.owner == Owner::BeginsItsQuitWhileItWaits && answer == Answer::Busy
                && quitBeganMs >= HandOverServer::kReopenWaitMs && !deadline.hasExpired())
                continue;
            EXPECT_EQ(hold.held(), 1);
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(waitingSeen, 0);
            EXPECT_EQ(toldEndingSeen, c.answer == Answer::Ending ? 1 : 0);
            break;
        }
    }
}
