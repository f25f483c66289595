#pragma once

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// For a child the test forked that may outlive a step of the test: it is killed when the test
// process ends, however that ends (the runner's time limit among them), so it never keeps the
// runner waiting on the output it inherited.
namespace EndsWithTheTest {

// In the child, after any change of its user (which clears the setting); parent is the test's
// process id taken before the fork.
inline void arm(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(125);   // the test ended before the setting took
}

} // namespace EndsWithTheTest
