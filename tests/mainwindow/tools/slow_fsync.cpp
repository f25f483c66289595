// Preloaded into the program by the desktop tests: a slow or a hung disk.
// DICT_TEST_FSYNC_DELAY_MS: fsync and fdatasync take that many milliseconds longer, whatever
// signals arrive meanwhile.
// DICT_TEST_FSYNC_HANG_FILE: while a file exists at that path, fsync and fdatasync never return:
// the thread waits in the kernel as for a hung network disk, where only a signal that ends the
// process ends the wait. Each such call first appends a line "hung" to that file.
// DICT_TEST_FSYNC_HOLD_FILE: a gate the test holds: while a file exists at that path, fsync and
// fdatasync wait, for at most 4 s in all from the first held call (within the 5 s the program
// lets the end's writes take); the first held call appends a line "held" to that file.
// DICT_TEST_OPEN_HOLD_FILE with DICT_TEST_OPEN_HOLD_NAME: while a file exists at that path, a
// new file whose name begins with that name (open or openat with O_CREAT) waits to be made, for
// at most 4 s in all; the first held call appends a line "held" to that file.
#include "tests/KernelWait.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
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

// Waits while the gate file named by the variable gate exists: for at most 4 s from the first
// held call, which appends a line "held" to it.
void holdAtGate(const char* gate, bool& held, timespec& since)
{
    const char* path = std::getenv(gate);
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

void holdWhileAsked()
{
    static bool held = false;
    static timespec since{};
    holdAtGate("DICT_TEST_FSYNC_HOLD_FILE", held, since);
}

// Holds the making of a new file named as DICT_TEST_OPEN_HOLD_NAME asks.
void holdOpen(const char* file, int flags)
{
    static bool held = false;
    static timespec since{};
    const char* name = std::getenv("DICT_TEST_OPEN_HOLD_NAME");
    if (!(flags & O_CREAT) || !name || !*name || !file)
        return;
    const char* slash = std::strrchr(file, '/');
    const char* base = slash ? slash + 1 : file;
    if (std::strncmp(base, name, std::strlen(name)) == 0)
        holdAtGate("DICT_TEST_OPEN_HOLD_FILE", held, since);
}

// The mode argument of an open call that makes a file.
#define OPEN_MODE(flags)                                                                          \
    mode_t mode = 0;                                                                               \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                         \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode = mode_t(va_arg(args, int));                                                          \
        va_end(args);                                                                              \
    }

using OpenCall = int (*)(const char*, int, ...);
using OpenAtCall = int (*)(int, const char*, int, ...);

template <typename Call>
Call realCall(Call& real, const char* name)
{
    if (!real)
        real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
    return real;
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

extern "C" int open(const char* file, int flags, ...)
{
    static OpenCall real = nullptr;
    OPEN_MODE(flags)
    holdOpen(file, flags);
    return realCall(real, "open")(file, flags, mode);
}

extern "C" int open64(const char* file, int flags, ...)
{
    static OpenCall real = nullptr;
    OPEN_MODE(flags)
    holdOpen(file, flags);
    return realCall(real, "open64")(file, flags, mode);
}

extern "C" int openat(int folder, const char* file, int flags, ...)
{
    static OpenAtCall real = nullptr;
    OPEN_MODE(flags)
    holdOpen(file, flags);
    return realCall(real, "openat")(folder, file, flags, mode);
}

extern "C" int openat64(int folder, const char* file, int flags, ...)
{
    static OpenAtCall real = nullptr;
    OPEN_MODE(flags)
    holdOpen(file, flags);
    return realCall(real, "openat64")(folder, file, flags, mode);
}
