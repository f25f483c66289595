#include "platform/ProcessSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <map>

namespace {

// The pipe's ends; the writing end is used by the handler, so it is a plain global.
int g_readEnd = -1;
volatile sig_atomic_t g_writeEnd = -1;
// Shared with the handler, which may run on any thread: lock-free atomics.
std::atomic<bool> g_endAtNext{false};
std::atomic<long long> g_letPassUntilNs{0};   // CLOCK_MONOTONIC
std::atomic<int> g_unbrokenWrites{0};
std::atomic<int> g_endPending{0};             // a signal waiting for a file to be in place
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<long long>::is_always_lock_free
              && std::atomic<int>::is_always_lock_free);
std::map<int, struct sigaction> g_previous;

long long monotonicNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);   // async-signal-safe
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The signal's default action: the end of the process (on return from a handler, where the
// signal is blocked until then).
void endWith(int number)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    ::raise(number);
}

extern "C" void onQuitSignal(int number)
{
    if (g_endAtNext) {
        if (monotonicNs() < g_letPassUntilNs)
            return;   // the end's writes are finishing
        // Marked first, then checked: the writer, which unmarks first and then looks, or this
        // handler ends the process once the file is in place.
        g_endPending = number;
        if (g_unbrokenWrites == 0)
            endWith(number);
        return;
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
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction previous {};
        if (::sigaction(number, &action, &previous) != 0) {
            m_active = false;
            continue;
        }
        g_previous[number] = previous;
        m_signals.append(number);
    }
}

ProcessSignals::UnbrokenWrite::UnbrokenWrite()
{
    ++g_unbrokenWrites;
}

ProcessSignals::UnbrokenWrite::~UnbrokenWrite()
{
    if (--g_unbrokenWrites == 0 && g_endAtNext)
        if (const int number = g_endPending)
            endWith(number);
}

void QuitSignals::endAtNext(int afterMs)
{
    if (g_readEnd < 0)
        return;
    g_letPassUntilNs = monotonicNs() + static_cast<long long>(afterMs) * 1000000LL;
    g_endAtNext = true;
}

QuitSignals::~QuitSignals()
{
    g_endAtNext = false;
    g_endPending = 0;
    for (int number : std::as_const(m_signals)) {
        ::sigaction(number, &g_previous[number], nullptr);
        g_previous.erase(number);
    }
    if (!m_notifier)
        return;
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
