#pragma once
// Inside the platform layer only (tests aside): the file layer under read-only connections, which
// lets a stop flag end the engine's file reads. The cipher's page check reads every page of the
// file in one engine call that consults neither sqlite3_interrupt nor the progress handler; with
// the flag raised, each of its reads fails at once and the check ends in a moment.

#include <atomic>

struct sqlite3;

namespace DatabaseStopVfs {

// The name of the file layer to open connections with (registered on first use), or nullptr
// when the engine has no default file layer to build on.
const char* name();

// Makes the reads of db's main file fail while *stop is raised (nullptr: never). False when
// the file was not opened through this layer.
bool setStopFlag(sqlite3* db, const std::atomic<bool>* stop);

// Whether db's main file has a stop flag through this layer and it is raised.
bool stopRaised(sqlite3* db);

// For tests: observer(context) runs on the reading thread before each read through this layer
// that the stop flag lets through (nullptr: none).
void setReadObserver(void (*observer)(void* context), void* context);

} // namespace DatabaseStopVfs
