/*
 * Maps each HttpOutcome to the short name used in logs and test messages.
 */
#include "platform/HttpClient.h"

const char* httpOutcomeName(HttpOutcome outcome)
{
    switch (outcome) {
    case HttpOutcome::Completed: return "Completed";
    case HttpOutcome::TimedOut: return "TimedOut";
    case HttpOutcome::DeadlineExceeded: return "DeadlineExceeded";
    case HttpOutcome::HostNotFound: return "HostNotFound";
    case HttpOutcome::ConnectionRefused: return "ConnectionRefused";
    case HttpOutcome::ConnectionDropped: return "ConnectionDropped";
    case HttpOutcome::NetworkUnavailable: return "NetworkUnavailable";
    case HttpOutcome::TooLarge: return "TooLarge";
    case HttpOutcome::ProtocolFailure: return "ProtocolFailure";
    case HttpOutcome::OtherFailure: return "OtherFailure";
    }
    // Reached only for a value outside the ten named enumerators, such as one cast from an
    // integer, since the switch has a case for each of them.
    return "?";
}
