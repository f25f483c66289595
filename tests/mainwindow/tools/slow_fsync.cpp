// Preloaded into the program by the desktop tests: a slow or a hung disk.
// DICT_TEST_FSYNC_DELAY_MS: fsync and fdatasync take that many milliseconds longer, whatever
// signals arrive meanwhile.
// DICT_TEST_FSYNC_HANG_FILE: while a file exists at that path, fsync and fdatasync never return:
// the thread waits in the kernel as for a hung network disk, where only a signal that ends the
// process ends the wait. Each such call first appends a line "hung" to that file.
// DICT_TEST_FSYNC_HOLD_FILE: a gate the test holds: while a file exists at that path, fsync and
// fdatasync wait, for at most 4 s in all from the first held call (within the 5 s the program
// lets the end's writes take); the first held call appends a line "held" to that file.
#include "tests/KernelWait.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

void delay()
{
    const char* ms = std::getenv("DICT_TEST_FSYNC_DELAY_MS");
    const long n = ms ? std::atol(ms) : 0;
    if (n <= 0)
        return;
    timespec left{n / 1000, (n % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void hangWhileAsked()
{
    const char* path = std::getenv("DICT_TEST_FSYNC_HANG_FILE");
    if (!path || !*path)
        return;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t n = ::write(fd, "hung\n", 5);
    ::close(fd);
    KernelWait::untilTheProcessEnds();
}

void holdWhileAsked()
{
    static bool held = false;
    static timespec since{};
    const char* path = std::getenv("DICT_TEST_FSYNC_HOLD_FILE");
    if (!path || !*path || ::access(path, F_OK) != 0)
        return;
    if (!held) {
        held = true;
        ::clock_gettime(CLOCK_MONOTONIC, &since);
        const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, "held\n", 5);
            ::close(fd);
        }
    }
    constexpr long kLimitMs = 4000;
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsedMs = (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
        if (elapsedMs >= kLimitMs || ::access(path, F_OK) != 0)
            return;
        timespec step{0, 10 * 1000000L};
        ::nanosleep(&step, nullptr);
    }
}

using SyncCall = int (*)(int);

// The real call `name` on fd, after the delay.
int delayed(SyncCall& real, const char* name, int fd)
{
    if (!real)
        real = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name));
    const int saved = errno;
    hangWhileAsked();
    holdWhileAsked();
    delay();
    errno = saved;
    return real(fd);
}

} // namespace

extern "C" int fsync(int fd)
{
    static SyncCall real = nullptr;
    return delayed(real, "fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    static SyncCall real = nullptr;
    return delayed(real, "fdatasync", fd);
}
