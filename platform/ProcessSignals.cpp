#include "platform/ProcessSignals.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <ctime>
#include <mutex>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The requests' pipe and the time-limit thread's wake-up pipe, made with the first instance and
// never closed: the handler, which may load a descriptor just before an instance goes, never
// writes into a file that has taken its number. -1 until made.
int g_readEnd = -1;
volatile sig_atomic_t g_writeEnd = -1;
int g_wakeRead = -1;
volatile sig_atomic_t g_wakeEnd = -1;
// An instance holds the signals (on its thread).
bool g_instance = false;
// Shared with the handler, which may run on any thread: lock-free atomics.
std::atomic<bool> g_endAtNext{false};
std::atomic<long long> g_letPassUntilNs{0};   // CLOCK_MONOTONIC
// The requests written to the pipe, and read from it by the instance's thread (acted on).
std::atomic<unsigned> g_requested{0};
std::atomic<unsigned> g_actedOn{0};
// The latest signal taken, before the end or within its let-pass time (0: none): from then on
// the process ends within the limits, by that signal's default action unless it ends first.
std::atomic<int> g_lastSignal{0};
// When the instance's thread last showed that it goes on (a request read, a turn of its event
// loop since then).
std::atomic<long long> g_turnNs{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<long long>::is_always_lock_free
              && std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
// The signals held, with their earlier handling. Plain data, which no exit() destroys: the
// handler and the time-limit thread read it until the process has ended.
struct Held
{
    int number;
    struct sigaction previous;
};
Held g_held[8];
int g_heldCount = 0;
// The end's let-pass time, and whether its writes have begun (on the instance's thread).
long long g_limitNs = 0;
// The let-pass time of an end that names none.
std::atomic<int> g_endWritesLimitMs{QuitSignals::kEndWritesLimitMs};
bool g_writesBegun = false;

extern "C" void onQuitSignal(int number);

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

sigset_t heldSet()
{
    sigset_t held;
    sigemptyset(&held);
    for (int i = 0; i < g_heldCount; ++i)
        sigaddset(&held, g_held[i].number);
    return held;
}

// The signal's default action: the end of the process (in a handler, on its return, where the
// signal is blocked until then; elsewhere at once, on a thread that does not block it).
void endWith(int number)
{
    handleWith(number, SIG_DFL);
    ::raise(number);
}

// Both pipes, once for the process. False when they cannot be made.
bool makePipes()
{
    if (g_readEnd >= 0)
        return true;
    int requests[2], wake[2];
    if (::pipe2(requests, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(requests[0]);
        ::close(requests[1]);
        return false;
    }
    g_readEnd = requests[0];
    g_writeEnd = requests[1];
    g_wakeRead = wake[0];
    g_wakeEnd = wake[1];
    return true;
}

// What a pipe holds (a request or a wake-up written while no one read it).
void drain(int fd)
{
    char bytes[64];
    for (;;) {
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            return;
    }
}

void wakeKeeper()
{
    const char byte = 0;
    // A full pipe already holds a wake-up; without the time-limit thread the next one drains it.
    [[maybe_unused]] const ssize_t n = ::write(g_wakeEnd, &byte, 1);
}

// A signal taken, by the handler on whichever thread the system chose or by the time-limit
// thread: async-signal-safe. Before the end it asks for the quit; from the end on it is let
// pass within the limit, and ends the process after it. Either way the time-limit thread now
// sees to it that the process ends within the limits.
void take(int number)
{
    const int saved = errno;
    if (g_endAtNext) {
        if (monotonicNs() >= g_letPassUntilNs)
            endWith(number);
        g_lastSignal = number;   // let pass: the end's writes are finishing
        wakeKeeper();
        errno = saved;
        return;
    }
    g_lastSignal = number;
    const unsigned char byte = static_cast<unsigned char>(number);
    const int fd = g_writeEnd;
    // A full pipe already holds a request: nothing is lost by dropping this byte.
    if (fd >= 0 && ::write(fd, &byte, 1) == 1)
        ++g_requested;
    wakeKeeper();
    errno = saved;
}

extern "C" void onQuitSignal(int number)
{
    take(number);
}

// Keeps the time limits whatever the other threads do. From the first signal on, the process
// ends within them: before the end, the instance's thread reads each request within the limit
// and, once it has read one, goes on turning (its quit under way: a send that holds the end,
// the rest of start-up) without standing still for the limit; from the end on, its writes have
// the let-pass time. Past a limit the latest signal takes its default action: the process ends,
// killed by it. A handled signal does not end a thread's wait in the kernel for a write that
// never returns: the system may give it to that thread, where it waits to be handled until the
// write is over (and stops later ones of its number from being delivered); a signal whose
// action is the end of the process ends that wait too. So this thread takes the signals that
// wait (through a signalfd, which wakes it when one arrives). An end that no signal asked for
// (the Quit item) whose let-pass time is over leaves the signals their default action: the
// next one ends the process at once.
class LimitKeeper
{
public:
    explicit LimitKeeper(int actLimitMs)
        : m_actLimitNs(static_cast<long long>(actLimitMs) * 1000000LL)
    {
        const sigset_t held = heldSet();
        m_waiting = ::signalfd(-1, &held, SFD_CLOEXEC | SFD_NONBLOCK);   // none: the handler alone
        try {
            m_thread = std::thread([this] { run(); });
        } catch (...) {
            closeWaiting();
            throw;
        }
    }
    // Once the end has come, never: the thread keeps the limits until the process has ended.
    ~LimitKeeper()
    {
        m_stop = true;
        wakeKeeper();
        m_thread.join();
        closeWaiting();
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
            for (int i = 0; i < g_heldCount; ++i)
                handleWith(g_held[i].number, onQuitSignal);
            m_defaulted = false;
        }
        wakeKeeper();
    }

    void wake() { wakeKeeper(); }

private:
    void closeWaiting()
    {
        if (m_waiting >= 0)
            ::close(m_waiting);
    }

    void run()
    {
        // The oldest request not read: the count it completes and when it came; the time of the
        // latest one, for those after it.
        bool watching = false;
        unsigned watched = 0;
        long long watchedSince = 0, latestNs = monotonicNs();
        unsigned seen = g_requested;
        for (;;) {
            // The wake-ups are read before the stop is looked at: one written after the stop was
            // asked for is never read unseen, so the wait below always ends for the stop.
            drainWakeUps();
            if (m_stop)
                break;
            takeWaitingSignals();
            const long long now = monotonicNs();
            const unsigned requested = g_requested;
            if (requested != seen) {
                seen = requested;
                latestNs = now;
            }
            const auto unread = [](unsigned upTo) { return static_cast<int>(upTo - g_actedOn) > 0; };
            long long deadline = LLONG_MAX;
            if (g_endAtNext) {
                watching = false;   // the end has come: its let-pass time counts
                const std::lock_guard lock(m_mutex);
                if (now < g_letPassUntilNs)
                    deadline = g_letPassUntilNs;
                else if (g_lastSignal != 0)
                    endWith(g_lastSignal);
                else if (!m_defaulted)
                    takeDefaultActions();
            } else {
                if (watching && !unread(watched))
                    watching = false;
                if (!watching && unread(requested)) {
                    watching = true;
                    watched = requested;
                    watchedSince = latestNs;
                }
                if (watching)
                    deadline = watchedSince + m_actLimitNs;
                if (g_actedOn != 0)
                    deadline = std::min(deadline, g_turnNs + m_actLimitNs);
                if (now >= deadline)
                    endWith(g_lastSignal);
            }
            pollfd fds[] = {{g_wakeRead, POLLIN, 0}, {m_waiting, POLLIN, 0}};   // -1: not watched
            const long long leftMs = deadline == LLONG_MAX ? -1 : (deadline - now) / 1000000 + 1;
            ::poll(fds, 2, static_cast<int>(std::min(leftMs, 3600000LL)));
        }
    }

    void takeWaitingSignals()
    {
        if (m_waiting < 0)
            return;
        signalfd_siginfo info {};
        while (::read(m_waiting, &info, sizeof info) == ssize_t(sizeof info))
            take(static_cast<int>(info.ssi_signo));
    }

    void drainWakeUps() { drain(g_wakeRead); }

    void takeDefaultActions()
    {
        const sigset_t held = heldSet();
        ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
        for (int i = 0; i < g_heldCount; ++i)
            handleWith(g_held[i].number, SIG_DFL);
        // One that came meanwhile ends the process.
        const timespec now {};
        int came = 0;
        for (int number; (number = ::sigtimedwait(&held, nullptr, &now)) > 0;)
            came = number;
        ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
        m_defaulted = true;
        if (came != 0)
            endWith(came);
    }

    const long long m_actLimitNs;
    int m_waiting = -1;   // the signalfd
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    bool m_defaulted = false;
    std::thread m_thread;
};

// While an instance holds the signals, and from the end on until the process has ended; never
// destroyed by the process's exit (an end through exit() may still be writing, and its last
// steps may hang). Without it (no thread could be made) the handler alone keeps the end's limit.
LimitKeeper* g_keeper = nullptr;

void letPassUntil(long long untilNs)
{
    if (g_keeper)
        g_keeper->letPassUntil(untilNs);
    else
        g_letPassUntilNs = untilNs;
}

} // namespace

namespace {
constexpr int kWriteSignals[] = {SIGXFSZ, SIGPIPE};
} // namespace

// Nothing: the write that raised the signal fails with its error (EPIPE, EFBIG) as under an
// ignored signal, the handler running only once the call has returned; one sent by another
// process restarts the calls it interrupts (SA_RESTART), and the event loop's wait goes on.
extern "C" void onWriteSignal(int)
{
}

void ProcessSignals::catchWriteSignals()
{
    for (int number : kWriteSignals)
        handleWith(number, onWriteSignal);
}

QList<int> QuitSignals::defaultSignals()
{
    return {SIGTERM, SIGHUP, SIGINT};
}

QuitSignals::QuitSignals(const QList<int>& signalNumbers, int actLimitMs, QObject* parent)
    : QObject(parent)
{
    if (g_instance)
        return;   // another instance holds the signals
    if (!makePipes())
        return;
    // The time limits of an earlier instance whose end came are over.
    delete std::exchange(g_keeper, nullptr);
    drain(g_readEnd);
    g_instance = true;
    g_endAtNext = false;
    g_writesBegun = false;
    g_requested = 0;
    g_actedOn = 0;
    g_lastSignal = 0;
    m_notifier = new QSocketNotifier(qintptr(g_readEnd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPending);
    // Once a request is read, the turns of the event loop show that the quit goes on.
    m_turns = new QTimer(this);
    m_turns->setInterval(std::max(1, actLimitMs / kTurnsPerLimit));
    connect(m_turns, &QTimer::timeout, this, [] { g_turnNs = monotonicNs(); });

    // An earlier instance whose end came left its handler in place; its earlier handling counts.
    Held ended[std::size(g_held)];
    const int endedCount = std::exchange(g_heldCount, 0);
    std::copy(g_held, g_held + endedCount, ended);
    m_active = true;
    for (int number : signalNumbers) {
        const Held* endedOne = std::find_if(ended, ended + endedCount, [&](const Held& h) { return h.number == number; });
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;   // a signal ignored when the program started stays ignored (nohup, a background job)
        Held held{number, {}};
        if (g_heldCount == int(std::size(g_held)) || !handleWith(number, onQuitSignal, &held.previous)) {
            m_active = false;
            continue;
        }
        if (endedOne != ended + endedCount && held.previous.sa_handler == onQuitSignal)
            held.previous = endedOne->previous;
        g_held[g_heldCount++] = held;
    }
    try {
        g_keeper = new LimitKeeper(actLimitMs);
    } catch (const std::system_error&) {
    }
}

void QuitSignals::endAtNext(int limitMs)
{
    if (!g_instance || g_endAtNext)
        return;
    if (limitMs == kTheEndsLimit)
        limitMs = g_endWritesLimitMs;
    g_limitNs = static_cast<long long>(limitMs) * 1000000LL;
    g_letPassUntilNs = monotonicNs() + g_limitNs;
    g_endAtNext = true;
    if (g_keeper)
        g_keeper->wake();
}

void QuitSignals::setEndWritesLimit(int limitMs)
{
    g_endWritesLimitMs = limitMs;
}

void QuitSignals::endWritesBegin()
{
    if (!g_instance || g_writesBegun)
        return;
    endAtNext();
    g_writesBegun = true;
    letPassUntil(monotonicNs() + g_limitNs);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;   // another instance held the signals
    delete m_notifier;
    g_instance = false;
    // Once the end has come the handler and the time-limit thread stay until the process has
    // ended: a signal is still let pass within the limit, and ends the process after it, however
    // long the process's last steps take.
    if (g_endAtNext)
        return;
    delete std::exchange(g_keeper, nullptr);
    for (int i = 0; i < g_heldCount; ++i)
        ::sigaction(g_held[i].number, &g_held[i].previous, nullptr);
    g_heldCount = 0;
}

void QuitSignals::readPending()
{
    unsigned char bytes[64];
    ssize_t n;
    int last = 0;
    while ((n = ::read(g_readEnd, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            g_turnNs = monotonicNs();   // before the count: a request read is never seen with an older turn
            g_actedOn += static_cast<unsigned>(n);
            last = bytes[n - 1];
        }
    }
    if (last == 0)
        return;
    if (!m_turns->isActive())
        m_turns->start();
    emit requested(last);
}
