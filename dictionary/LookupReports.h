#pragma once
#include <QString>

// What the user is told when the lookup cannot do its work; through Alerts, so tests record it.
namespace LookupReports {

// The dictionary file failed its page check: once per run, naming the file.
void damagedDatabase(const QString& path, const QString& detail);
// A lookup failed inside the engine: a beep and a message with the engine's words.
void failedLookup(const QString& query, const QString& error);

} // namespace LookupReports
