// Preloaded into the program by the one-program table: a file system that locks less, or a start
// held before its lock.
// DICT_TEST_FLOCK=none: every flock fails with ENOLCK, as on a network file system without a
// lock service; DICT_TEST_FLOCK=files: a folder's flock fails with EBADF, as on a file system
// that locks only files (opened for writing).
// DICT_TEST_FLOCK_HOLD_FILE: a gate the test holds: the process's first flock waits while a file
// exists at that path (at most 8 s, within the 10 s a start waits for an answer), after appending
// a line "held" to it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void holdFirstCall()
{
    static bool done = false;
    const char* path = std::getenv("DICT_TEST_FLOCK_HOLD_FILE");
    if (done || !path || !*path)
        return;
    done = true;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t n = ::write(fd, "held\n", 5);
    ::close(fd);
    for (int i = 0; i < 800 && ::access(path, F_OK) == 0; ++i) {
        timespec step{0, 10 * 1000000L};
        ::nanosleep(&step, nullptr);
    }
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    using LockCall = int (*)(int, int);
    static const LockCall real = reinterpret_cast<LockCall>(::dlsym(RTLD_NEXT, "flock"));
    const int saved = errno;
    holdFirstCall();
    errno = saved;
    const char* mode = std::getenv("DICT_TEST_FLOCK");
    if (mode && std::strcmp(mode, "none") == 0) {
        errno = ENOLCK;
        return -1;
    }
    struct stat st{};
    if (mode && std::strcmp(mode, "files") == 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EBADF;
        return -1;
    }
    return real(fd, operation);
}
