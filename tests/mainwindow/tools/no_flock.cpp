// Preloaded into the program by the one-program table: a file system that locks less.
// DICT_TEST_FLOCK=none: every flock fails with ENOLCK, as on a network file system without a
// lock service; DICT_TEST_FLOCK=files: a folder's flock fails with EBADF, as on a file system
// that locks only files (opened for writing).
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int flock(int fd, int operation)
{
    using LockCall = int (*)(int, int);
    static const LockCall real = reinterpret_cast<LockCall>(::dlsym(RTLD_NEXT, "flock"));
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
