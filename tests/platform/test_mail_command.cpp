#include "platform/MailCommand.h"
#include "tests/platform/HangingMail.h"
#include "tests/platform/ScriptedHttpServer.h"
#include "tests/EnvGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Sends one message and runs the event loop until the report arrives (a generous safety
// limit fails a hung send instead of hanging the test).
MailCommand::Result sendAndWait(MailCommand& mail, const QString& subject, const QString& recipient,
                                const QByteArray& body)
{
    // The callback captures these locals by reference, and they outlive the wait below. Counting
    // the calls catches a report made inside send() as well as a second report.
    int calls = 0;
    MailCommand::Result result;
    mail.send(subject, recipient, body, nullptr, [&](const MailCommand::Result& r) {
        ++calls;
        result = r;
    });
    EXPECT_EQ(calls, 0) << "the report never comes inside send()";
    QElapsedTimer t;
    t.start();
    // WaitForMoreEvents sleeps up to 50 ms a turn instead of spinning; after 30000 ms calls stays
    // 0 and the next check fails.
    while (calls == 0 && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(calls, 1);
    return result;
}

// A stand-in `mail` first on PATH: records its arguments (each ended by NUL) and its standard
// input into the folder named by MAIL_RECORD_DIR, writes a line to its error output and exits
// with MAIL_EXIT_STATUS.
class MailCommandTest : public ::testing::Test
{
protected:
    QTemporaryDir bin;
    QTemporaryDir record;
    // Held in optional so SetUp can build them once the folders' paths are known; tests later
    // change path and exitStatus through set.
    std::optional<EnvGuard> path, recordDir, exitStatus;

    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid() && record.isValid());
        QFile script(bin.filePath(QStringLiteral("mail")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // printf '%s\0' ends each argument with NUL, so arguments holding spaces or newlines split
        // back exactly. ${MAIL_EXIT_STATUS:-0} exits 0 when the variable is unset or empty.
        script.write("#!/bin/sh\n"
                     "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$MAIL_RECORD_DIR/argv\"\n"
                     "cat > \"$MAIL_RECORD_DIR/stdin\"\n"
                     "echo 'mail: stand-in says hello' >&2\n"
                     "exit ${MAIL_EXIT_STATUS:-0}\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path.emplace("PATH", bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
        recordDir.emplace("MAIL_RECORD_DIR", record.path().toLocal8Bit());
        exitStatus.emplace("MAIL_EXIT_STATUS", std::nullopt);
    }

    QByteArray recorded(const char* name) const
    {
        QFile f(record.filePath(QLatin1String(name)));
        // A missing file reads as <missing>, which tests compare against to show mail never ran.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList recordedArgs() const
    {
        QStringList args;
        for (const QByteArray& a : recorded("argv").split('\0'))
            args << QString::fromUtf8(a);
        // Splitting on NUL leaves an empty element after the final terminator: "-s\0x\0" gives -s,
        // x and an empty entry. Removing only that element keeps any empty argument that was
        // really passed. A missing argv yields the single element <missing>, so the list ends up
        // empty.
        args.removeLast(); // after the last NUL
        return args;
    }
};

TEST_F(MailCommandTest, HostileFieldsArriveVerbatim)
{
    // Each hostile field tries to create this path with touch, so it exists afterwards only if a
    // shell ran part of a field.
    const QString canary = record.filePath(QStringLiteral("ran"));
    struct Case
    {
        QString subject;
        QString recipient;
        QByteArray body;
    };
    // Cases cover CR line ends, quotes and command substitutions, a dash-led recipient, a newline
    // in the subject, non-ASCII body bytes and all-empty fields.
    const Case cases[] = {
        {QStringLiteral("Entry Suggestion for JE - American Slang"), QStringLiteral("words@example.org"),
         "line one\rline two\r\n"},
        {QStringLiteral("it's \"quoted\" $(touch %1) `touch %1`").arg(canary), QStringLiteral("-oQ/tmp/x"),
         QStringLiteral("$(touch %1)\r`touch %1`\r'; touch %1; '\r\"\\\"\n").arg(canary).toUtf8()},
        {QStringLiteral("-s\nsecond line; rm -rf ~"), QStringLiteral("a b@example.org; touch x"),
         QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\r\n")},
        {QString(), QString(), QByteArray("\n")},
    };
    for (const Case& c : cases) {
        SystemMailCommand mail;
        const MailCommand::Result r = sendAndWait(mail, c.subject, c.recipient, c.body);
        EXPECT_TRUE(r.ok()) << c.subject.toStdString();
        EXPECT_EQ(r.exitCode, 0);
        // The expected argv is exactly these four entries, with -- before the recipient so that a
        // dash-led value is not read as an option.
        EXPECT_EQ(recordedArgs(), (QStringList{QStringLiteral("-s"), c.subject, QStringLiteral("--"), c.recipient}));
        // The body must arrive byte for byte, with CR characters left as they are.
        EXPECT_EQ(recorded("stdin"), c.body);
    }
    EXPECT_FALSE(QFileInfo::exists(canary)) << "a field was run as a command";
}

TEST_F(MailCommandTest, FailingMailIsReportedWithItsStatus)
{
    exitStatus->set("3");
    SystemMailCommand mail;
    const MailCommand::Result r = sendAndWait(mail, QStringLiteral("s"), QStringLiteral("r@example.org"), "body\r\n");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, MailCommand::Result::Status::Failed);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.command, QStringLiteral("mail"));
    // Expected without the trailing newline that echo wrote.
    EXPECT_EQ(r.errorOutput, QStringLiteral("mail: stand-in says hello"));
    EXPECT_EQ(recorded("stdin"), QByteArray("body\r\n"));
}

TEST_F(MailCommandTest, MissingMailIsReportedByName)
{
    QTemporaryDir empty;
    // PATH then names only an empty folder, so no mail exists and nothing gets recorded.
    path->set(empty.path().toLocal8Bit());
    SystemMailCommand mail;
    const MailCommand::Result r = sendAndWait(mail, QStringLiteral("s"), QStringLiteral("r@example.org"), "body\n");
    EXPECT_EQ(r.status, MailCommand::Result::Status::NotFound);
    EXPECT_EQ(r.command, QStringLiteral("mail"));
    EXPECT_EQ(recorded("argv"), QByteArray("<missing>"));
}

TEST(MailCommandRun, CommandPastItsLimitIsKilledAndReported)
{
    HangingMail hanging;
    SystemMailCommand mail(hanging.program(), 1500);
    bool runningAtTheEnd = false;
    int calls = 0;
    MailCommand::Result result;
    mail.send(QStringLiteral("s"), QStringLiteral("r@example.org"), "body\n", nullptr, [&](const MailCommand::Result& r) {
        ++calls;
        result = r;
        // Sampled inside the report to show that the program was still running when TimedOut was
        // reported, so the status did not come from a normal exit.
        runningAtTheEnd = hanging.running();
    });
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    EXPECT_EQ(result.status, MailCommand::Result::Status::TimedOut);
    EXPECT_EQ(result.command, hanging.program());
    EXPECT_TRUE(runningAtTheEnd) << "the stand-in had not started";
    EXPECT_TRUE(waitUntil([&] { return hanging.gone(); })) << "the command or its child is left running";
    // Waits out 100 more with a condition that never holds, so a late duplicate report would still
    // be counted.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(calls, 1);
}

TEST(MailCommandRun, ContextGoingEndsTheCommandWithoutAReport)
{
    // The context goes once mail's start has been handled, or while it is still unhandled.
    for (const bool startHandled : {true, false}) {
        HangingMail hanging;
        SystemMailCommand mail(hanging.program());
        // Held in a unique_ptr so that reset() can destroy the context at a chosen point while
        // mail runs.
        auto context = std::make_unique<QObject>();
        int calls = 0;
        mail.send(QStringLiteral("s"), QStringLiteral("r@example.org"), "body\n", context.get(),
                  [&](const MailCommand::Result&) { ++calls; });
        if (startHandled) {
            ASSERT_TRUE(waitUntil([&] { return hanging.running(); }));
            EXPECT_EQ(calls, 0) << "the event loop runs while mail does";
        } else {
            // One turn of the event loop starts mail; then no event loop, so its start stays unhandled.
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            // Sleeps without processing events, so the process's start notification stays
            // unhandled when the context goes.
            while (!hanging.running() && t.elapsed() < 30000)
                QThread::msleep(5);
            ASSERT_TRUE(hanging.running());
        }
        // Destroying the context must kill mail at once and suppress the report.
        context.reset();
        EXPECT_TRUE(HangingMail::isGone(hanging.pid())) << "mail itself is gone at once; start handled: " << startHandled;
        EXPECT_TRUE(waitUntil([&] { return hanging.gone(); })) << "mail's child outlived the cancel; start handled: " << startHandled;
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(calls, 0);
    }
}

TEST(MailCommandRun, ChildrenLeftByMailAreKilledWhenItEnds)
{
    HangingMail leaving(HangingMail::Ends::AtOnce);
    SystemMailCommand mail(leaving.program());
    const MailCommand::Result r = sendAndWait(mail, QStringLiteral("s"), QStringLiteral("r@example.org"), "body\n");
    EXPECT_EQ(r.status, MailCommand::Result::Status::Sent);
    ASSERT_GT(leaving.childPid(), 0);
    EXPECT_TRUE(waitUntil([&] { return leaving.gone(); }, 5000)) << "mail's child outlived mail";
}

TEST_F(MailCommandTest, MailThatCannotStartIsReportedAsSuch)
{
    // One argument longer than the system takes: mail is installed but cannot start.
    SystemMailCommand mail;
    const MailCommand::Result r = sendAndWait(mail, QString(262000, u'a'), QStringLiteral("r@example.org"), "body\n");
    EXPECT_NE(r.status, MailCommand::Result::Status::NotFound) << "mail is installed";
    EXPECT_EQ(r.status, MailCommand::Result::Status::NotStarted);
    EXPECT_EQ(r.command, QStringLiteral("mail"));
    EXPECT_FALSE(r.errorOutput.isEmpty()) << "the reason is given";
    EXPECT_EQ(recorded("argv"), QByteArray("<missing>"));
}

TEST(MailCommandInstance, InstalledSenderReplacesTheSystemCommand)
{
    // A stand-in that keeps the interface: its report comes later, on the event loop.
    struct Counting : MailCommand
    {
        int calls = 0;
        void send(const QString&, const QString&, const QByteArray&, QObject* context, Completion done) override
        {
            ++calls;
            // The report goes through a zero-delay timer, so done never runs inside send(). With a
            // context, Qt drops the call if the context is destroyed first.
            auto report = [done = std::move(done)] { done({Result::Status::Sent, 0, QStringLiteral("mail"), QString()}); };
            if (context)
                QTimer::singleShot(0, context, std::move(report));
            else
                QTimer::singleShot(0, std::move(report));
        }
    } counting;
    // setInstance returns the sender it replaces; restoring it below keeps later tests on the
    // system command.
    MailCommand* previous = MailCommand::setInstance(&counting);
    const MailCommand::Result r = sendAndWait(MailCommand::instance(), QString(), QString(), QByteArray());
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(counting.calls, 1);
    MailCommand::setInstance(previous);
    EXPECT_NE(&MailCommand::instance(), static_cast<MailCommand*>(&counting));
}

} // namespace
