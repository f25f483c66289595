#pragma once
#include "platform/HttpClient.h"
#include <QString>

// Result codes of one version-file exchange, and their status-line messages.
namespace UpdateResult {

constexpr int TimedOut = -1;          // a wait lasted longer than the time-out
constexpr int NoUpdate = 0;           // nothing newer offered
constexpr int VersionFileError = 1;   // sections or elements missing, or no readable reply
constexpr int NetworkMissing = 100;   // no network access at all
constexpr int OpenFailed = 101;       // the connection could not be opened
constexpr int HostNotFound = 103;     // the host name did not resolve
constexpr int ConnectionDropped = 104;
constexpr int OtherNetworkFailure = 105;

// The code of an HTTP request that did not complete. Completed itself has no code here: the
// reply is read first. Never -1's neighbours 0 and 1 for a network failure.
int codeFor(HttpOutcome outcome);

// The message of a code ("error during connection.", ... , "unknown error. (code)").
QString message(int code);

} // namespace UpdateResult
