#include "app/startup/StartupHooks.h"

namespace {

qint64 defaultEngineStart(qint64 cacheBytes)
{
    // The engine is linked in and needs no start of its own; each connection sizes its cache.
    return cacheBytes;
}

} // namespace

std::function<qint64(qint64)>& StartupHooks::startEngine()
{
    static std::function<qint64(qint64)> hook = defaultEngineStart;
    return hook;
}

bool& StartupHooks::showSplash()
{
    static bool show = true;
    return show;
}

void StartupHooks::reset()
{
    startEngine() = defaultEngineStart;
    showSplash() = true;
}
