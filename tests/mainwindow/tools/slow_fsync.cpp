// Preloaded into the program by the desktop tests: fsync and fdatasync take
// DICT_TEST_FSYNC_DELAY_MS milliseconds longer (a slow disk), whatever signals arrive meanwhile.
#include <dlfcn.h>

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

using SyncCall = int (*)(int);

// The real call `name` on fd, after the delay.
int delayed(SyncCall& real, const char* name, int fd)
{
    if (!real)
        real = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name));
    const int saved = errno;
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
