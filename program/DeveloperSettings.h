#pragma once
// Times the environment sets for trials and test runs (the README's settings for developers).

namespace DeveloperSettings {

// The whole number of milliseconds in the environment variable name; fallback where it is unset,
// not a whole number, or under least.
int milliseconds(const char* name, int least, int fallback);

// The update timer's period: a minute, or DICT_UPDATE_TICK_MS (a second at least).
int updateTimerMs();

// How long the end's writes are let finish whatever signals arrive: QuitSignals'
// kEndWritesLimitMs, or DICT_END_WRITES_LIMIT_MS where it is longer (a sanitizer's leak scan at
// the process's end outlasts it on a busy machine).
int endWritesLimitMs();

} // namespace DeveloperSettings
