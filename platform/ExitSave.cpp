#include "platform/ExitSave.h"
#include "platform/ProcessSignals.h"

#include <cstdlib>
#include <utility>

namespace {

// Never destroyed: it must outlive every object that the exit destroys before it runs.
std::function<void()>& armedSave()
{
    static auto* save = new std::function<void()>;
    return *save;
}

extern "C" void saveAtExit()
{
    const std::function<void()> save = std::exchange(armedSave(), nullptr);
    if (!save)
        return;
    QuitSignals::endWritesBegin();
    save();
}

} // namespace

void ExitSave::arm(std::function<void()> save)
{
    static const bool registered = std::atexit(saveAtExit) == 0;
    if (registered)
        armedSave() = std::move(save);
}

void ExitSave::disarm()
{
    armedSave() = nullptr;
}

bool ExitSave::isArmed()
{
    return bool(armedSave());
}
