/*
 * Maps the outcome of an HTTP request that did not complete to an update result code, and maps
 * each code to its localised status-line message. Every code gets a message: a code without its
 * own case gets the generic text with the number appended.
 */
#include "update/UpdateResult.h"
#include "settings/Locales.h"

namespace UpdateResult {

int codeFor(HttpOutcome outcome)
{
    switch (outcome) {
    case HttpOutcome::TimedOut:
    case HttpOutcome::DeadlineExceeded:
        return TimedOut;
    case HttpOutcome::NetworkUnavailable:
        return NetworkMissing;
    case HttpOutcome::ConnectionRefused:
        return OpenFailed;
    case HttpOutcome::HostNotFound:
        return HostNotFound;
    case HttpOutcome::ConnectionDropped:
        return ConnectionDropped;
    case HttpOutcome::TooLarge:
    case HttpOutcome::ProtocolFailure:
        return VersionFileError;
    // Completed and OtherFailure both end at OtherNetworkFailure (105). VersionCheckClass asks for
    // a code only when the outcome is not Completed.
    case HttpOutcome::Completed:
    case HttpOutcome::OtherFailure:
        break;
    }
    return OtherNetworkFailure;
}

QString message(int code)
{
    switch (code) {
    case TimedOut: return Locales::kPrefWDErrMsg1TEXT();
    case NoUpdate: return Locales::kPrefWDErrMsg2TEXT();
    case VersionFileError: return Locales::kPrefWDErrMsg3TEXT();
    case NetworkMissing: return Locales::kPrefWDErrMsg4TEXT();
    case OpenFailed: return Locales::kPrefWDErrMsg5TEXT();
    case HostNotFound: return Locales::kPrefWDErrMsg6TEXT();
    case ConnectionDropped: return Locales::kPrefWDErrMsg7TEXT();
    // For example, OtherNetworkFailure gives the generic message followed by "(105)".
    default: return Locales::kPrefWDErrMsg8TEXT() + u'(' + QString::number(code) + u')';
    }
}

} // namespace UpdateResult
