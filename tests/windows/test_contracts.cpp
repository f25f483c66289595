/*
 * Tests DBCModule. Require and Ensure throw distinct exception types. guarded passes the caught
 * exception on as the same object, writing its type and location to a console sink when logging is
 * on. TellConsole cuts text to 255 bytes, or appends it to a log file and raises an alert when
 * that file cannot be opened. reportAtBoundary turns an exception into an alert. ExceptionName
 * maps exception types to names. The LoggingOn fixture switches logging on into messages and
 * resets every static setting afterwards, so nothing carries into later tests.
 */
#include "platform/Alerts.h"
#include "platform/RecordingAlertSink.h"
#include "windows/DBCModule.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <typeinfo>

namespace {
// Logging switched on into a recording console for the length of a test.
class LoggingOn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DBCModule::setLogExceptionsToConsole(true);
        DBCModule::setConsoleSink([this](const QByteArray& b) { messages.append(b); });
    }
    void TearDown() override
    {
        // All three settings are static, so each is put back: logging off, no console sink, no log
        // file.
        DBCModule::setLogExceptionsToConsole(false);
        DBCModule::setConsoleSink(nullptr);
        DBCModule::setLogFile(QString());
    }
    QList<QByteArray> messages;
};

// Throws e from inside a guarded operation; returns the address of what reached the caller.
template <typename E>
const void* throughGuard(E e, const void** thrownAt)
{
    // The inner handler records the exception object's address and rethrows it with `throw;`,
    // which keeps the same object. The outer address equals it only if guarded rethrew that object
    // rather than a copy or a new exception. Returns nullptr when nothing reached the caller.
    try {
        DBCModule::guarded("Test.Operation", [&]() -> void {
            try {
                throw e;
            } catch (const std::exception& inner) {
                *thrownAt = &inner;
                throw;
            }
        });
    } catch (const std::exception& outer) {
        return &outer;
    }
    return nullptr;
}
} // namespace

// The catch order matters: EnsureException is tried first, so a Require failure catchable as an
// EnsureException is reported.
TEST(Contracts, RequireAndEnsureRaiseOnlyOnFalse)
{
    EXPECT_NO_THROW(DBCModule::Require(true));
    EXPECT_NO_THROW(DBCModule::Ensure(true));
    EXPECT_THROW(DBCModule::Require(false), RequireException);
    EXPECT_THROW(DBCModule::Ensure(false), EnsureException);
    // Distinct kinds: a failed precondition is not a failed postcondition.
    try {
        DBCModule::Require(false);
    } catch (const EnsureException&) {
        ADD_FAILURE() << "Require raised an EnsureException";
    } catch (const RequireException&) {
    }
}

// Logging is not switched on here, so the attached sink must stay empty while the same object
// still passes through.
TEST(Contracts, LogExceptionPassesTheSameObjectOnWithoutWritingWhenOff)
{
    QList<QByteArray> messages;
    DBCModule::setConsoleSink([&](const QByteArray& b) { messages.append(b); });
    const void* thrown = nullptr;
    const void* caught = throughGuard(RequireException(), &thrown);
    EXPECT_NE(caught, nullptr);
    EXPECT_EQ(caught, thrown);
    EXPECT_TRUE(messages.isEmpty());
    DBCModule::setConsoleSink(nullptr);
}

// Type and location arrive as two separate sink writes, in that order; the location is the name
// given to guarded.
TEST_F(LoggingOn, OneLoggedExceptionGivesTypeThenLocation)
{
    const void* thrown = nullptr;
    const void* caught = throughGuard(EnsureException(), &thrown);
    EXPECT_EQ(caught, thrown);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QByteArray("Exception type: EnsureException"));
    EXPECT_EQ(messages[1], QByteArray("Location: Test.Operation"));
}

// 300 'x' characters come out as 255 bytes, and a short text is untouched.
TEST_F(LoggingOn, ConsoleMessageIsCutTo255Bytes)
{
    DBCModule::TellConsole(QString(300, QLatin1Char('x')));
    DBCModule::TellConsole(QStringLiteral("short"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QByteArray(255, 'x'));
    EXPECT_EQ(messages[1], QByteArray("short"));
}

// With a log file set, the console sink gets nothing, and texts are appended exactly as given:
// "one" then "two" reads "onetwo". A path inside a missing folder cannot be opened, and the text
// shows as a single alert's heading. The previous alert sink is restored before the checks,
// because the recording sink is local to this test.
TEST_F(LoggingOn, LogFileGetsTheTextAppendedAndAnUnopenableOneShowsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    DBCModule::setLogFile(path);
    DBCModule::TellConsole(QStringLiteral("one"));
    DBCModule::TellConsole(QStringLiteral("two"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("onetwo"));   // no line ends added
    EXPECT_TRUE(messages.isEmpty());

    RecordingAlertSink sink;
    AlertSink* previous = Alerts::setSink(&sink);
    DBCModule::setLogFile(dir.filePath(QStringLiteral("missing/folder/log.txt")));
    DBCModule::TellConsole(QStringLiteral("three"));
    Alerts::setSink(previous);
    ASSERT_EQ(sink.alerts.size(), 1);
    EXPECT_EQ(sink.alerts[0].heading, QStringLiteral("three"));
}

// The sink throws on its first write, so the exception reaching the caller is the sink's own, not
// the thrown one. The single call shows that failure is not sent to the console again. The two
// messages afterwards show that logging works normally once the sink is replaced.
TEST_F(LoggingOn, AFailingConsoleIsNotLoggedAgain)
{
    int calls = 0;
    DBCModule::setConsoleSink([&](const QByteArray&) {
        ++calls;
        throw std::runtime_error("console broke");
    });
    const void* thrown = nullptr;
    const void* caught = throughGuard(RequireException(), &thrown);
    // The console's own failure goes on to the caller, written nowhere.
    EXPECT_NE(caught, nullptr);
    EXPECT_NE(caught, thrown);
    EXPECT_EQ(calls, 1);
    // The next failure is logged normally again.
    DBCModule::setConsoleSink([this](const QByteArray& b) { messages.append(b); });
    throughGuard(RequireException(), &thrown);
    EXPECT_EQ(messages.size(), 2);
}

// bad_cast and out_of_range get their own names, CheckException is named "Assertion Exception"
// with a space, and runtime_error and logic_error both fall back to "RuntimeException".
TEST(Contracts, ExceptionNames)
{
    struct Case
    {
        std::exception_ptr e;
        const char* name;
    } cases[] = {
        {std::make_exception_ptr(std::bad_cast()), "IllegalCastException"},
        {std::make_exception_ptr(std::out_of_range("i")), "OutOfBoundsException"},
        {std::make_exception_ptr(RequireException()), "RequireException"},
        {std::make_exception_ptr(EnsureException()), "EnsureException"},
        {std::make_exception_ptr(CheckException()), "Assertion Exception"},
        {std::make_exception_ptr(std::runtime_error("x")), "RuntimeException"},
        {std::make_exception_ptr(std::logic_error("x")), "RuntimeException"},
    };
    for (const Case& c : cases) {
        try {
            std::rethrow_exception(c.e);
        } catch (const std::exception& e) {
            EXPECT_EQ(DBCModule::ExceptionName(e), QLatin1String(c.name)) << c.name;
        }
    }
}

// It returns true when the function completes and raises no alert. When the function throws, it
// returns false without rethrowing and raises one alert, with the exception type as heading and
// the location as explanation.
TEST(Contracts, ReportAtBoundaryStopsAndReportsTheException)
{
    RecordingAlertSink sink;
    AlertSink* previous = Alerts::setSink(&sink);
    EXPECT_TRUE(DBCModule::reportAtBoundary("Slot.Fine", [] {}));
    EXPECT_TRUE(sink.alerts.isEmpty());
    bool ok = true;
    EXPECT_NO_THROW(ok = DBCModule::reportAtBoundary("Slot.Broken", [] { DBCModule::Require(false); }));
    EXPECT_FALSE(ok);
    Alerts::setSink(previous);
    ASSERT_EQ(sink.alerts.size(), 1);
    EXPECT_EQ(sink.alerts[0].heading, QStringLiteral("Exception type: RequireException"));
    EXPECT_EQ(sink.alerts[0].explanation, QStringLiteral("Location: Slot.Broken"));
}
