#include "platform/Alerts.h"
#include "platform/RecordingAlertSink.h"

#include <gtest/gtest.h>

// Without the application object nothing shows a dialog: the default sink only logs, so an
// alert never waits for a click that cannot come.
TEST(Alerts, DefaultWithoutWindowsLogsAndReturns)
{
    AlertSink* def = Alerts::sink();
    ASSERT_NE(def, nullptr);
    Alerts::messageBox(QStringLiteral("heading"), QStringLiteral("text"), 0, QString());
    Alerts::messageDialog(1, QStringLiteral("message"), QStringLiteral("OK"));
    Alerts::beep();
    EXPECT_EQ(Alerts::sink(), def);
}

TEST(Alerts, InstalledSinkGoesBeforeTheDefaultAndNullRestoresIt)
{
    RecordingAlertSink shown;     // stands for the sink that shows dialogs
    RecordingAlertSink recorded;  // a test's own sink
    AlertSink* log = Alerts::setDefaultSink(&shown);
    EXPECT_EQ(Alerts::sink(), &shown);

    AlertSink* previous = Alerts::setSink(&recorded);
    EXPECT_EQ(previous, nullptr);
    Alerts::messageBox(QStringLiteral("h"), QStringLiteral("e"), 2, QStringLiteral("Quit"));
    Alerts::beep();
    ASSERT_EQ(recorded.alerts.size(), 1);
    EXPECT_EQ(recorded.alerts[0].heading, QStringLiteral("h"));
    EXPECT_EQ(recorded.alerts[0].type, 2);
    EXPECT_EQ(recorded.beeps, 1);
    EXPECT_TRUE(shown.alerts.isEmpty());

    Alerts::setSink(nullptr);
    Alerts::messageDialog(1, QStringLiteral("m"), QString());
    ASSERT_EQ(shown.alerts.size(), 1);
    EXPECT_EQ(shown.alerts[0].kind, QStringLiteral("messageDialog"));

    // Removing the default brings the log back, not a dangling sink.
    EXPECT_EQ(Alerts::setDefaultSink(nullptr), &shown);
    EXPECT_EQ(Alerts::sink(), log);
}
