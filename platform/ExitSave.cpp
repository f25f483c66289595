#include "platform/ExitSave.h"
#include "platform/ProcessSignals.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace {

std::atomic<bool> g_armed{false};

// Never destroyed: it must outlive every object that the exit destroys before it runs.
std::function<void()>& armedSave()
{
    static auto* save = new std::function<void()>;
    return *save;
}

extern "C" void endAtExit(int status, void*)
{
    if (!g_armed.exchange(false))
        return;   // the program's own end (or the end is already under way)
    if (const std::function<void()> save = std::exchange(armedSave(), nullptr)) {
        QuitSignals::endWritesBegin();
        save();
    }
    std::fflush(nullptr);
    ::_exit(status);
}

// The first step of an exit() on the thread that armed: glibc runs the calling thread's
// thread_local destructors before any exit handler. The handler registered here runs before every
// one registered earlier (the clean-up of a library first used after arm()).
struct FirstAtExit
{
    bool held = false;
    ~FirstAtExit()
    {
        if (held && g_armed)
            ::on_exit(endAtExit, nullptr);
    }
};
thread_local FirstAtExit t_firstAtExit;

} // namespace

void ExitSave::arm(std::function<void()> save)
{
    armedSave() = std::move(save);
    if (!g_armed.exchange(true))
        ::on_exit(endAtExit, nullptr);   // an exit() on another thread
    t_firstAtExit.held = true;
}

void ExitSave::disarm()
{
    g_armed = false;
    armedSave() = nullptr;
}

bool ExitSave::isArmed()
{
    return g_armed;
}
