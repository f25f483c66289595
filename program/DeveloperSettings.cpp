/*
 * Reads millisecond settings from the environment, keeping a fallback whenever a value is unset,
 * malformed or below its floor.
 */
#include "program/DeveloperSettings.h"
#include "platform/ProcessSignals.h"

#include <QtGlobal>

namespace DeveloperSettings {

int milliseconds(const char* name, int least, int fallback)
{
    bool ok = false;
    const int ms = qEnvironmentVariable(name).toInt(&ok);
    // With DICT_UPDATE_TICK_MS=500 the result is 60000, because 500 is below the 1000 floor.
    return ok && ms >= least ? ms : fallback;
}

int updateTimerMs()
{
    constexpr int kMinute = 60000;
    return milliseconds("DICT_UPDATE_TICK_MS", 1000, kMinute);
}

int endWritesLimitMs()
{
    return milliseconds("DICT_END_WRITES_LIMIT_MS", QuitSignals::kEndWritesLimitMs, QuitSignals::kEndWritesLimitMs);
}

} // namespace DeveloperSettings
