#include "StartupFixture.h"
#include "app/Menu.h"
#include "settings/PrefDate.h"
#include "tests/platform/ScriptedHttpServer.h"
#include "update/UpdateChecks.h"

namespace {

QByteArray versionReply(const QByteArray& version)
{
    const QByteArray body = "<jedictionary><english><lastversion>" + version + "</lastversion>"
                            "<downloadurl>https://x.test/d</downloadurl><titletext>T</titletext>"
                            "<infotext>I</infotext></english></jedictionary>";
    // The content-length is counted from the body built above, so the client reads exactly that
    // body and no more.
    return "HTTP/1.1 200 OK\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The program's update checks talk to a scripted server on 127.0.0.1.
class UpdateCheck : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        // The server needs the application object's event loop, so it comes after it.
        server = std::make_unique<ScriptedHttpServer>(QList<QByteArray>{versionReply("902")}, ScriptedHttpServer::After::Stall);
        // Kept in optionals so each guard is made only here, after the server exists and its port
        // is known.
        host.emplace("DICT_UPDATE_HOST", "127.0.0.1");
        port.emplace("DICT_UPDATE_PORT", QByteArray::number(server->port()));
        buildDatabase();
    }
    void TearDown() override
    {
        server.reset();
        StartupFixture::TearDown();
    }
    qint64 secondsSinceLastCheck() const
    {
        // Seconds from the stored last-check date to now. The tests take a value under 120 to mean
        // the date was stamped during the test.
        return app->prefs->getPrefDateValue(QString::fromLatin1(PrefKeys::LastUpdateCheck)).toDateTime().secsTo(QDateTime::currentDateTime());
    }

    std::unique_ptr<ScriptedHttpServer> server;
    std::optional<EnvGuard> host, port;
};

TEST_F(UpdateCheck, MenuItemRunsTheExchangeAndReports)
{
    ASSERT_TRUE(open());
    Menu* m = Menu::instance();
    m->refresh();
    EXPECT_TRUE(m->isItemEnabled(QStringLiteral("MenuFileCheckUpdates")));
    m->choose(QStringLiteral("MenuFileCheckUpdates"));
    EXPECT_TRUE(app->updateCheckInProgress);
    // The item's enabled state is read only after a refresh, so the menu is refreshed again to see
    // it disabled while the check runs.
    m->refresh();
    EXPECT_FALSE(m->isItemEnabled(QStringLiteral("MenuFileCheckUpdates")));

    ASSERT_TRUE(waitUntil([&] { return !app->updateCheckInProgress; }));
    ASSERT_EQ(server->requests.size(), 1);
    EXPECT_EQ(server->requests[0].toStdString(),
              versionFileRequest(server->port(), "Japanese-English Dictionary/902 (english)"));
    EXPECT_EQ(alerts.beeps, 1);
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].heading, QStringLiteral("Your software is up to date."));
    EXPECT_EQ(alerts.alerts[0].explanation,
              QStringLiteral("There is no update available. You have the latest version of Japanese-English Dictionary."));
    EXPECT_LT(secondsSinceLastCheck(), 120);
    m->refresh();
    EXPECT_TRUE(m->isItemEnabled(QStringLiteral("MenuFileCheckUpdates")));
}

TEST_F(UpdateCheck, FirstRunTickStartsASilentCheck)
{
    ASSERT_TRUE(open());
    ASSERT_NE(app->updateChecks, nullptr);
    // The first run stored a date of 0 total seconds: the first tick is due.
    EXPECT_TRUE(app->updateChecks->onTimerTick());
    EXPECT_TRUE(app->updateCheckInProgress);
    ASSERT_TRUE(waitUntil([&] { return !app->updateCheckInProgress; }));
    // A silent check still makes exactly one request, but it neither beeps nor shows an alert.
    EXPECT_EQ(server->requests.size(), 1);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    EXPECT_EQ(alerts.beeps, 0);
    EXPECT_LT(secondsSinceLastCheck(), 120);
    EXPECT_FALSE(app->updateChecks->onTimerTick());  // stamped now: a day to wait
}

} // namespace
