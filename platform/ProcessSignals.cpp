#include "platform/ProcessSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The pipe's ends; the writing end is used by the handler, so it is a plain global.
int g_readEnd = -1;
volatile sig_atomic_t g_writeEnd = -1;
// Shared with the handler, which may run on any thread: lock-free atomics.
std::atomic<bool> g_endAtNext{false};
std::atomic<long long> g_letPassUntilNs{0};   // CLOCK_MONOTONIC
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);
// The signals the instance holds, with their earlier handling.
std::map<int, struct sigaction> g_previous;
// The end's let-pass time, and whether its writes have begun (on the instance's thread).
long long g_limitNs = 0;
bool g_writesBegun = false;

long long monotonicNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);   // async-signal-safe
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool handleWith(int number, void (*handler)(int), struct sigaction* previous = nullptr)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
    return ::sigaction(number, &action, previous) == 0;   // async-signal-safe
}

// The signal's default action: the end of the process (on return from a handler, where the
// signal is blocked until then).
void endWith(int number)
{
    handleWith(number, SIG_DFL);
    ::raise(number);
}

extern "C" void onQuitSignal(int number)
{
    if (g_endAtNext) {
        if (monotonicNs() >= g_letPassUntilNs)
            endWith(number);
        return;   // let pass: the end's writes are finishing
    }
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    const int fd = g_writeEnd;
    if (fd >= 0) {
        // A full pipe already holds a request: nothing is lost by dropping this byte.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// Ends the let-pass time on time, whatever the other threads do: then the held signals take
// their default action. A handled signal does not end a thread's wait in the kernel for a write
// that never returns (it waits to be handled until the write is over, and one that comes
// meanwhile stops later ones of its number from being delivered); a signal whose action is the
// end of the process ends that wait too. So the signals let pass and still waiting are dropped,
// and this thread, which waits with the signals unblocked, takes the next one when every other
// thread is stuck.
class LimitKeeper
{
public:
    LimitKeeper()
        : m_thread([this] { run(); })
    {
    }
    ~LimitKeeper()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    LimitKeeper(const LimitKeeper&) = delete;
    LimitKeeper& operator=(const LimitKeeper&) = delete;

    // The let-pass time now ends at untilNs; signals that took their default action are handled
    // again.
    void letPassUntil(long long untilNs)
    {
        const std::lock_guard lock(m_mutex);
        g_letPassUntilNs = untilNs;
        if (m_defaulted) {
            for (const auto& held : g_previous)
                handleWith(held.first, onQuitSignal);
            m_defaulted = false;
        }
        m_changed.notify_all();
    }

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;   // CLOCK_MONOTONIC
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            const Clock::time_point until{std::chrono::nanoseconds(g_letPassUntilNs.load())};
            if (m_defaulted)
                m_changed.wait(lock);
            else if (Clock::now() < until)
                m_changed.wait_until(lock, until);
            else
                takeDefaultActions();
        }
    }

    void takeDefaultActions()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const auto& h : g_previous)
            sigaddset(&held, h.first);
        ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
        for (const auto& h : g_previous)
            handleWith(h.first, SIG_DFL);
        const timespec now {};
        while (::sigtimedwait(&held, nullptr, &now) > 0) {
        }
        ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
        m_defaulted = true;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_defaulted = false;
    std::thread m_thread;   // last: it runs on the members above
};

// While the end has come; never destroyed by the process's exit (an end through exit() may
// still be writing). Without it (no thread could be made) the handler alone keeps the limit.
LimitKeeper* g_keeper = nullptr;

void letPassUntil(long long untilNs)
{
    if (g_keeper)
        g_keeper->letPassUntil(untilNs);
    else
        g_letPassUntilNs = untilNs;
}

} // namespace

void ProcessSignals::ignoreFileSizeLimit()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

QList<int> QuitSignals::defaultSignals()
{
    return {SIGTERM, SIGHUP, SIGINT};
}

QuitSignals::QuitSignals(const QList<int>& signalNumbers, QObject* parent)
    : QObject(parent)
{
    if (g_readEnd >= 0)
        return;   // another instance holds the signals
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_readEnd = fds[0];
    g_writeEnd = fds[1];
    m_notifier = new QSocketNotifier(qintptr(g_readEnd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPending);

    m_active = true;
    for (int number : signalNumbers) {
        // A signal ignored when the program started stays ignored (nohup, a background job).
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction previous {};
        if (!handleWith(number, onQuitSignal, &previous)) {
            m_active = false;
            continue;
        }
        g_previous[number] = previous;
        m_signals.append(number);
    }
}

void QuitSignals::endAtNext(int limitMs)
{
    if (g_readEnd < 0 || g_endAtNext)
        return;
    g_limitNs = static_cast<long long>(limitMs) * 1000000LL;
    g_letPassUntilNs = monotonicNs() + g_limitNs;
    g_endAtNext = true;
    try {
        g_keeper = new LimitKeeper;
    } catch (const std::system_error&) {
    }
}

void QuitSignals::endWritesBegin()
{
    if (g_readEnd < 0 || g_writesBegun)
        return;
    endAtNext();
    g_writesBegun = true;
    letPassUntil(monotonicNs() + g_limitNs);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;   // another instance held the signals
    delete g_keeper;
    g_keeper = nullptr;
    g_endAtNext = false;
    g_writesBegun = false;
    for (int number : std::as_const(m_signals)) {
        ::sigaction(number, &g_previous[number], nullptr);
        g_previous.erase(number);
    }
    delete m_notifier;
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    ::close(writeEnd);
    ::close(g_readEnd);
    g_readEnd = -1;
}

void QuitSignals::readPending()
{
    unsigned char bytes[64];
    ssize_t n;
    int last = 0;
    while ((n = ::read(g_readEnd, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            last = bytes[n - 1];
    }
    if (last != 0)
        emit requested(last);
}
