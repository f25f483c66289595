/*
 * Contract checks and the exception-logging chain. Require and Ensure throw their own exception
 * kinds. Code run under guarded hands any escaping std::exception to LogException, which writes
 * its type and location through TellConsole when logging is on and then rethrows it. TellConsole
 * appends to the log file when one is set, otherwise sends the text to the sink or standard error.
 * reportAtBoundary ends the chain by catching everything and showing a message box. The switches,
 * file path, sink and re-entry flag are file-level globals shared by all of these.
 */
#include "windows/DBCModule.h"

#include "platform/Alerts.h"

#include <QFile>
#include <cstdio>
#include <typeinfo>

namespace {
bool g_logToConsole = false;
QString g_logFile;
std::function<void(const QByteArray&)> g_consoleSink;
bool g_logging = false;   // set while LogException writes: a failure then is not logged again

// Applies only to console messages; the log file gets the whole text.
constexpr int kConsoleMessageBytes = 255;

// Adds a newline and flushes, so each message shows at once as its own line.
void writeToStandardError(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
} // namespace

namespace DBCModule {

void Require(bool condition)
{
    if (!condition)
        throw RequireException();
}

void Ensure(bool condition)
{
    if (!condition)
        throw EnsureException();
}

void LogException(const QString& location)
{
    std::exception_ptr current = std::current_exception();
    // TellConsole runs under guarded, so a failure inside it calls LogException again; the flag
    // makes that inner call skip logging and only rethrow.
    if (g_logToConsole && !g_logging && current) {
        g_logging = true;
        // The outer handler clears the flag before a TellConsole failure goes on, so later
        // exceptions are logged again.
        try {
            try {
                // Rethrown only to learn its type. An exception not derived from std::exception
                // passes the inner handler, reaches the outer one and goes on without a Location
                // line.
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                TellConsole(QStringLiteral("Exception type: ") + ExceptionName(e));
            }
            TellConsole(QStringLiteral("Location: ") + location);
        } catch (...) {
            g_logging = false;
            throw;
        }
        g_logging = false;
    }
    if (current)
        std::rethrow_exception(current);
    // Reached only when no exception is being handled.
    std::terminate();
}

QString ExceptionName(const std::exception& e)
{
    // Subclasses first, so each kind keeps its own name.
    if (dynamic_cast<const std::bad_cast*>(&e))
        return QStringLiteral("IllegalCastException");
    // A RequireException matches neither std::bad_cast nor std::out_of_range, then matches its own
    // test; a plain std::runtime_error matches none and is named "RuntimeException".
    if (dynamic_cast<const std::out_of_range*>(&e))
        return QStringLiteral("OutOfBoundsException");
    if (dynamic_cast<const RequireException*>(&e))
        return QStringLiteral("RequireException");
    if (dynamic_cast<const EnsureException*>(&e))
        return QStringLiteral("EnsureException");
    if (dynamic_cast<const CheckException*>(&e))
        return QStringLiteral("Assertion Exception");
    return QStringLiteral("RuntimeException");
}

void TellConsole(const QString& text)
{
    guarded("DBCModule.TellConsole", [&] {
        if (!g_logFile.isEmpty()) {
            // The file is opened and closed for each message, and no line break is added between
            // messages.
            QFile file(g_logFile);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                const QByteArray bytes = text.toUtf8();
                // Counts as written only when every byte went out and the flush succeeded.
                const bool written = file.write(bytes) == bytes.size() && file.flush();
                file.close();
                if (!written)
                    Alerts::messageBox(text, QString(), 0, QString());
            } else {
                Alerts::messageBox(text, QString(), 0, QString());
            }
            return;
        }
        // A 300-byte message reaches the sink or standard error as its first 255 bytes.
        const QByteArray bytes = text.toUtf8().left(kConsoleMessageBytes);
        if (g_consoleSink)
            g_consoleSink(bytes);
        else
            writeToStandardError(bytes);
    });
}

bool SystemOSX()
{
    return guarded("DBCModule.SystemOSX", [] {
#ifdef Q_OS_MACOS
        return true;
#else
        return false;
#endif
    });
}

void setLogExceptionsToConsole(bool on) { g_logToConsole = on; }
bool LogExceptionsToConsole() { return g_logToConsole; }
void setLogFile(const QString& path) { g_logFile = path; }
QString LogFile() { return g_logFile; }
// Moving in an empty function sends later messages to standard error again.
void setConsoleSink(std::function<void(const QByteArray&)> sink) { g_consoleSink = std::move(sink); }

// Catches every exception, so it returns false instead of rethrowing; a non-std exception is
// reported as RuntimeException.
bool reportAtBoundary(const char* location, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        Alerts::messageBox(QStringLiteral("Exception type: ") + ExceptionName(e),
                           QStringLiteral("Location: ") + QString::fromLatin1(location), 0, QString());
    } catch (...) {
        Alerts::messageBox(QStringLiteral("Exception type: RuntimeException"),
                           QStringLiteral("Location: ") + QString::fromLatin1(location), 0, QString());
    }
    return false;
}

} // namespace DBCModule
