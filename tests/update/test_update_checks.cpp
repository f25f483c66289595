/*
 * Tests UpdateChecks, which decides when a version check is due, runs it through an HTTP client,
 * and answers with an update offer or an alert. The fixture builds an UpdateContext from a
 * RecordingHttpClient, a FakeClock, preferences in a temporary directory, a shared inProgress flag
 * and a RecordingAlertSink. Its showUpdate callback records each offer along with the flag's value
 * at that moment. A request stays pending until the test calls http.finishLast with a canned
 * HttpResult, so each test picks when and how an exchange ends. Checks started from the menu and
 * by the timer are compared, along with stopping and deleting a check.
 */
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/RecordingAlertSink.h"
#include "platform/RecordingHttpClient.h"
#include "platform/RepeatingTimer.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefDate.h"
#include "settings/PrefKeys.h"
#include "update/UpdateChecks.h"
#include "update/UpdateResult.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Key of the last-check stamp that stampLast writes and lastStampAge reads.
const QString kLast = QString::fromLatin1(PrefKeys::LastUpdateCheck);

// A 200 answer with one english section holding the given version. The context's product version
// is "902", so "903" is newer and yields an offer while "902" is up to date.
HttpResult completed(const QByteArray& version)
{
    HttpResult r;
    r.outcome = HttpOutcome::Completed;
    r.status = 200;
    r.body = "<jedictionary><english><lastversion>" + version + "</lastversion><downloadurl>https://x.test/d</downloadurl>"
             "<titletext>T</titletext><infotext>I</infotext></english></jedictionary>";
    return r;
}

// Renaming the section leaves no english section, which the checks report as a version file error.
HttpResult failedParse()
{
    HttpResult r = completed("903");
    r.body.replace("english", "german");
    return r;
}

// Only an outcome, with no status or body, to stand for a network failure.
HttpResult failed(HttpOutcome outcome)
{
    HttpResult r;
    r.outcome = outcome;
    return r;
}

class UpdateChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Preferences live in a file inside the temporary directory, so every test starts with
        // none stored.
        prefs = std::make_unique<NuvrikPrefs>(dir.filePath(QStringLiteral("Preferences_02")), QStringLiteral("685"));
        previousSink = Alerts::setSink(&alerts);
        // Built last because the context points at the preferences and relies on the sink being in
        // place.
        checks = std::make_unique<UpdateChecks>(context());
    }
    // Each call points a new context at the same fixture members, so a test can replace checks and
    // keep sharing the client, clock, preferences and flag.
    UpdateContext context()
    {
        UpdateContext ctx;
        ctx.http = &http;
        ctx.clock = &clock;
        ctx.prefs = prefs.get();
        ctx.inProgress = &inProgress;
        ctx.site = {QStringLiteral("www.publisher.test"), 80};
        ctx.productName = QStringLiteral("Japanese-English Dictionary");
        ctx.productVersion = QStringLiteral("902");
        ctx.productTag = QStringLiteral("jedictionary");
        ctx.showUpdate = [this](const QString& url, const QString& title, const QString& text, bool asked) {
            shown.append({url, title, text, asked ? QStringLiteral("asked") : QStringLiteral("by itself")});
            // Recording the flag here shows whether it is still set while the window is being
            // shown.
            flagWhileShown = inProgress;
        };
        return ctx;
    }
    void TearDown() override { Alerts::setSink(previousSink); }

    // The stamp is now minus secondsAgo; a negative value puts it in the future.
    void stampLast(qint64 secondsAgo) { prefs->setValue(kLast, PrefDate::fromDateTime(clock.now().addSecs(-secondsAgo))); }
    // Seconds from the stamp to the fake clock's now; 0 right after a check, since the clock does
    // not move on its own.
    qint64 lastStampAge() const { return prefs->getPrefDateValue(kLast).toDateTime().secsTo(clock.now()); }
    // Runs deferred deletions and other pending events, so objects the checks dispose of later are
    // gone before the next case.
    void flush()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<NuvrikPrefs> prefs;
    RecordingHttpClient http;
    FakeClock clock;
    RecordingAlertSink alerts;
    AlertSink* previousSink = nullptr;
    bool inProgress = false;
    bool flagWhileShown = false;
    QList<QStringList> shown;
    std::unique_ptr<UpdateChecks> checks;
};

TEST_F(UpdateChecksTest, DueTable)
{
    const QDateTime now = clock.now();
    struct C { qint64 secondsAgo; bool due; };
    // 86400 seconds ago is not due and 86401 is, so a full day must be exceeded. A stamp in the
    // future, even by one second, is due.
    const C cases[] = {
        {0, false}, {60, false}, {86399, false}, {86400, false}, {86401, true},
        {10LL * 365 * 86400, true}, {-1, true}, {-86400 * 3, true},
    };
    for (const C& c : cases)
        EXPECT_EQ(UpdateChecks::isDue(now, now.addSecs(-c.secondsAgo)), c.due) << c.secondsAgo;
}

TEST_F(UpdateChecksTest, TickStartsABackgroundCheckOnlyWhenDueAndIdle)
{
    struct C { const char* name; std::optional<qint64> lastAgo; bool busy; bool starts; };
    // A missing key counts as checked just now, so a first run does not check at once; a busy flag
    // blocks even a due check.
    const C cases[] = {
        {"never checked (first run)", std::nullopt, false, false},  // key missing: now
        {"a day to the second", 86400, false, false},
        {"a day and a second", 86401, false, true},
        {"stamp in the future", -3600, false, true},
        {"other check running", 86401, true, false},
    };
    for (const C& c : cases) {
        prefs->removeValue(kLast);
        if (c.lastAgo)
            stampLast(*c.lastAgo);
        inProgress = c.busy;
        const qsizetype before = http.calls.size();
        EXPECT_EQ(checks->onTimerTick(), c.starts) << c.name;
        EXPECT_EQ(http.calls.size() - before, c.starts ? 1 : 0) << c.name;
        if (c.starts) {
            EXPECT_TRUE(inProgress) << c.name;
            // A failed background check still clears the flag and restamps; the checks after the
            // loop show it neither alerts nor beeps.
            http.finishLast(failed(HttpOutcome::HostNotFound));
            EXPECT_FALSE(inProgress) << c.name;
            EXPECT_EQ(lastStampAge(), 0) << c.name;
        }
        flush();
    }
    EXPECT_TRUE(alerts.alerts.isEmpty());
    EXPECT_EQ(alerts.beeps, 0);
}

TEST_F(UpdateChecksTest, FirstRunDateIsDue)
{
    // A stored zero date is due, unlike a missing key.
    prefs->setValue(kLast, PrefDate(0.0));
    EXPECT_TRUE(checks->onTimerTick());
}

TEST_F(UpdateChecksTest, TimerTicksDriveTheCheck)
{
    // ManualTimer fires only when the test calls fire. Until its mode is set to Repeating a fire
    // returns false and starts nothing.
    ManualTimer timer(60000);
    checks->attachTimer(&timer);
    stampLast(86401);
    EXPECT_FALSE(timer.fire());  // off
    EXPECT_TRUE(http.calls.isEmpty());
    timer.setMode(RepeatingTimer::Repeating);
    timer.fire();
    ASSERT_EQ(http.calls.size(), 1);
    timer.fire();  // still running: no second check
    EXPECT_EQ(http.calls.size(), 1);
    http.finishLast(failed(HttpOutcome::TimedOut));
    timer.fire();  // stamped just now: not due
    EXPECT_EQ(http.calls.size(), 1);
    // Moving the clock past a day makes the check due again.
    clock.advanceSeconds(86401);
    timer.fire();
    EXPECT_EQ(http.calls.size(), 2);
}

TEST_F(UpdateChecksTest, BackgroundOfferShowsTheWindowWithTheFlagSet)
{
    stampLast(86401);
    ASSERT_TRUE(checks->onTimerTick());
    // The user agent joins product name, version and the language of the section read.
    EXPECT_EQ(http.calls[0].request.userAgent, QByteArray("Japanese-English Dictionary/902 (english)"));
    EXPECT_EQ(http.calls[0].request.host, QStringLiteral("www.publisher.test"));
    http.finishLast(completed("903"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], (QStringList{QStringLiteral("https://x.test/d"), QStringLiteral("T"), QStringLiteral("I"),
                                     QStringLiteral("by itself")}));
    // The flag is still set while the offer is shown and cleared only afterwards.
    EXPECT_TRUE(flagWhileShown);
    EXPECT_FALSE(inProgress);
    EXPECT_EQ(lastStampAge(), 0);
    EXPECT_EQ(alerts.beeps, 0);
}

// One menu check's expected report; a null heading means an offer is shown instead of an alert.
struct MenuCase
{
    const char* name;
    HttpResult result;
    bool beep;
    const char* heading;     // nullptr: no alert
    const char* explanation;
    int type;
};

TEST_F(UpdateChecksTest, MenuOutcomes)
{
    // Every outcome but the offer beeps once and shows one alert. Time-out, unknown host and
    // refusal share the not-connected message as a question whose button reads "OK".
    const MenuCase cases[] = {
        {"same version", completed("902"), true, "Your software is up to date.",
         "There is no update available. You have the latest version of Japanese-English Dictionary.", 1},
        {"unreadable file", failedParse(),
         true, "Un error occured.", "version file error.", 1},
        {"time-out", failed(HttpOutcome::TimedOut), true, "You are not connected to the Internet.",
         "This operation cannot be accomplished because your computer isn\u2019t connected to the Internet.", Alerts::kQuestion},
        {"unknown host", failed(HttpOutcome::HostNotFound), true, "You are not connected to the Internet.",
         "This operation cannot be accomplished because your computer isn\u2019t connected to the Internet.", Alerts::kQuestion},
        {"refused", failed(HttpOutcome::ConnectionRefused), true, "You are not connected to the Internet.",
         "This operation cannot be accomplished because your computer isn\u2019t connected to the Internet.", Alerts::kQuestion},
        {"offer", completed("903"), false, nullptr, nullptr, 0},
    };
    for (const MenuCase& c : cases) {
        alerts.alerts.clear();
        alerts.beeps = 0;
        shown.clear();
        // The stamp is only 5000 seconds old and not due, yet the menu check runs and restamps, so
        // a menu check does not wait for isDue.
        stampLast(5000);
        checks->startMenuCheck();
        EXPECT_TRUE(inProgress) << c.name;
        http.finishLast(c.result);
        EXPECT_FALSE(inProgress) << c.name;
        EXPECT_EQ(lastStampAge(), 0) << c.name;
        EXPECT_EQ(alerts.beeps, c.beep ? 1 : 0) << c.name;
        if (!c.heading) {
            EXPECT_TRUE(alerts.alerts.isEmpty()) << c.name;
            ASSERT_EQ(shown.size(), 1) << c.name;
            // The fourth recorded field tells a menu offer ("asked") from a background one.
            EXPECT_EQ(shown[0].value(3), QStringLiteral("asked")) << c.name;
            continue;
        }
        ASSERT_EQ(alerts.alerts.size(), 1) << c.name;
        EXPECT_EQ(alerts.alerts[0].heading, QString::fromUtf8(c.heading)) << c.name;
        EXPECT_EQ(alerts.alerts[0].explanation, QString::fromUtf8(c.explanation)) << c.name;
        EXPECT_EQ(alerts.alerts[0].type, c.type) << c.name;
        if (c.type == Alerts::kQuestion)
            EXPECT_EQ(alerts.alerts[0].caption, QStringLiteral("OK"));
        EXPECT_TRUE(shown.isEmpty()) << c.name;
        flush();
    }
}

// The program's end begins while a check is under way: its answer, whatever it is, shows
// nothing, the flag is cleared at once, and neither a tick nor the menu starts another check.
TEST_F(UpdateChecksTest, StopDropsTheCheckUnderWayAndStartsNoOther)
{
    const struct
    {
        const char* name;
        bool fromMenu;
        HttpResult answer;
    } cases[] = {
        {"menu check, offer", true, completed("903")},
        {"menu check, up to date", true, completed("902")},
        {"menu check, offline", true, failed(HttpOutcome::HostNotFound)},
        {"daily check, offer", false, completed("903")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http.calls.clear();
        // A new UpdateChecks for each case, because a stopped one starts no more checks.
        checks = std::make_unique<UpdateChecks>(context());
        stampLast(86401);
        if (c.fromMenu)
            checks->startMenuCheck();
        else
            ASSERT_TRUE(checks->onTimerTick());
        ASSERT_TRUE(inProgress);
        // stop clears the flag at once, before the pending answer arrives.
        checks->stop();
        EXPECT_FALSE(inProgress);
        http.finishLast(c.answer);
        flush();
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_TRUE(alerts.alerts.isEmpty());
        EXPECT_EQ(alerts.beeps, 0);
        // Neither a due tick nor the menu starts another exchange: the call count stays at one.
        EXPECT_FALSE(checks->onTimerTick());
        checks->startMenuCheck();
        EXPECT_EQ(http.calls.size(), 1);
        EXPECT_FALSE(inProgress);
    }
}

TEST_F(UpdateChecksTest, MenuReportOfOtherCodes)
{
    // Code 2 gives the generic error with the code in its text; 99 and -7 both give the
    // not-connected heading.
    UpdateChecks::menuReport(2, QStringLiteral("App"));
    UpdateChecks::menuReport(99, QStringLiteral("App"));
    UpdateChecks::menuReport(-7, QStringLiteral("App"));
    ASSERT_EQ(alerts.alerts.size(), 3);
    EXPECT_EQ(alerts.alerts[0].heading, QStringLiteral("Un error occured."));
    EXPECT_EQ(alerts.alerts[0].explanation, QStringLiteral("unknown error. (2)"));
    EXPECT_EQ(alerts.alerts[1].heading, QStringLiteral("You are not connected to the Internet."));
    EXPECT_EQ(alerts.alerts[2].heading, QStringLiteral("You are not connected to the Internet."));
}

TEST_F(UpdateChecksTest, CheckerForAnotherStarterReadsItsLanguage)
{
    // A standalone checker for the german section that the test owns and deletes itself. Its
    // CallError with code 1 is counted as a version file error.
    std::unique_ptr<VersionCheckClass> c(checks->newChecker(QStringLiteral("german")));
    int errors = 0;
    QObject::connect(c.get(), &VersionCheckClass::CallError, [&](int code) { errors += code == 1; });
    c->CallCheckForUpdate();
    ASSERT_EQ(http.calls.size(), 1);
    EXPECT_EQ(http.calls[0].request.path, QStringLiteral("/version_checking/versions.txt"));
    // All exchanges fetch one versions file and give up after 45000 ms of inactivity.
    EXPECT_EQ(http.calls[0].request.inactivityTimeoutMs, 45000);
    http.finishLast(completed("903"));  // no german section
    EXPECT_EQ(errors, 1);
    c.reset();
}

TEST_F(UpdateChecksTest, DeletedCheckerNeverReports)
{
    checks->startMenuCheck();
    checks.reset();  // the checks (and their checker) go away with the exchange running
    // The answer arrives after the checker is gone and must reach neither the offer callback nor
    // the alert sink.
    http.finishLast(completed("903"));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

} // namespace
