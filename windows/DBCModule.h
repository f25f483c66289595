#pragma once
#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>

// Contract failures of the Window menu's classes.
class RequireException : public std::runtime_error
{
public:
    RequireException() : std::runtime_error("RequireException") {}
};
class EnsureException : public std::runtime_error
{
public:
    EnsureException() : std::runtime_error("EnsureException") {}
};
// The kind for failed assertions (nothing raises it yet).
class CheckException : public std::runtime_error
{
public:
    CheckException() : std::runtime_error("Assertion Exception") {}
};

// Contract checks and their exception logger. Logging is off unless switched on; the logger
// always raises the exception again, so a failure goes on to the caller unchanged.
namespace DBCModule {

// Raises RequireException / EnsureException when the condition is false.
void Require(bool condition);
void Ensure(bool condition);

// Must be called inside a catch handler: with logging on, writes "Exception type: <name>"
// and "Location: <location>" (two messages); then rethrows the exception being handled.
[[noreturn]] void LogException(const QString& location);

// Display name of an exception ("RequireException", "Assertion Exception", "RuntimeException" ...).
QString ExceptionName(const std::exception& e);

// Writes one message: appended to the log file when one is set (a file that cannot be opened
// shows the text in a message box), otherwise to the console sink (standard error, cut to
// 255 bytes like a debugger message).
void TellConsole(const QString& text);
// This build never runs on Mac OS X.
bool SystemOSX();

// The logging switch (off at start) and the log file ("" for none).
void setLogExceptionsToConsole(bool on);
bool LogExceptionsToConsole();
void setLogFile(const QString& path);
QString LogFile();
// Where console messages go (tests record them); nullptr restores standard error.
void setConsoleSink(std::function<void(const QByteArray&)> sink);

// Runs body; an exception escaping it is passed to LogException with location.
template <typename F>
auto guarded(const char* location, F&& body) -> decltype(body())
{
    try {
        return body();
    } catch (const std::exception&) {
        LogException(QString::fromLatin1(location));
    }
}

// For the edge of a Qt slot: runs body and reports (never rethrows) any exception escaping
// it, so nothing crosses into Qt's event dispatch. True when body finished normally.
bool reportAtBoundary(const char* location, const std::function<void()>& body);

} // namespace DBCModule
