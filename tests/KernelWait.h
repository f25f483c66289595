#pragma once

#include <csignal>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

// For tests: a thread that waits in the kernel as one does for a write to a hung network disk.
// A signal the process handles does not end such a wait (it waits to be handled until the wait
// is over); only a signal that ends the process does.
namespace KernelWait {

namespace detail {
// The child that the calling thread waits for: it shares the thread's memory and pauses until
// the thread's process ends (and it with it).
inline int pauseUntilTheParentEnds(void* parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != *static_cast<pid_t*>(parent))
        ::_exit(0);   // the parent ended before the line above
    for (;;)
        ::pause();
}
} // namespace detail

// Never returns: the calling thread waits, as a vfork's parent does, for a child that never
// ends. Where no such child can be made, it sleeps instead (a handled signal then interrupts
// the sleep, which goes on).
[[noreturn]] inline void untilTheProcessEnds()
{
    pid_t self = ::getpid();
    // The child's stack: the thread does not run while it waits.
    alignas(16) char stack[64 * 1024];
    ::clone(detail::pauseUntilTheParentEnds, stack + sizeof stack, CLONE_VM | CLONE_VFORK, &self);
    for (;;) {
        timespec day{86400, 0};
        ::nanosleep(&day, nullptr);
    }
}

} // namespace KernelWait
