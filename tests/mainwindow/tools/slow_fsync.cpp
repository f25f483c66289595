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

template <class F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    const int saved = errno;
    delay();
    errno = saved;
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    const int saved = errno;
    delay();
    errno = saved;
    return real(fd);
}
