/*
 * Runs VersionCheckClass against a ScriptedHttpServer on the loopback address. The server plays
 * back scripted reply bytes, then stalls, closes or sends without end, and the tests check that
 * each check ends in exactly one signal: CallUpdateAvailable with the offer fields filled in, or
 * CallError with an UpdateResult code. watch feeds both signals into a Report, and fill sets the
 * product fields that the request and the section lookup depend on. Further tests cover the
 * request sent, keeping earlier results after a bad file, refused and unknown hosts, overriding
 * the site from the environment, and the mapping from HttpOutcome to codes and messages.
 */
#include "platform/HttpClient.h"
#include "tests/platform/ScriptedHttpServer.h"
#include "update/UpdateResult.h"
#include "update/VersionCheckClass.h"
#include "tests/CaseName.h"
#include "tests/EnvGuard.h"
#include <gtest/gtest.h>

namespace {

using After = ScriptedHttpServer::After;

// versionFile replaces each %V. The tabs around the version and the carriage return inside
// infotext let the cases expect the tabs dropped ("903") while "News\rMore" reaches updateText
// unchanged.
const QByteArray kFile = "<jedictionary>\n\t<english>\n\t\t<lastversion>\t%V\t</lastversion>\n"
                         "\t\t<downloadurl>https://example.test/dl</downloadurl>\n"
                         "\t\t<titletext>Version %V</titletext>\n\t\t<infotext>News\rMore</infotext>\n"
                         "\t</english>\n</jedictionary>\n";

QByteArray versionFile(const QByteArray& version)
{
    // The copy is needed because replace works in place and kFile is const.
    return QByteArray(kFile).replace("%V", version);
}

QByteArray reply(const QByteArray& body)
{
    // The content-length lets the client find the end of the body even when the server stalls
    // afterwards; a 9-byte body gives "content-length: 9". The header name is lower-case here, yet
    // the cases built on it still expect success.
    return "HTTP/1.1 200 OK\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The reply cut into pieces of n bytes, each sent in its own turn of the event loop.
QList<QByteArray> pieces(const QByteArray& data, int n)
{
    // The last piece may be shorter: 20 bytes with n = 7 gives pieces of 7, 7 and 6 bytes. Empty
    // data gives an empty list, which the server sends as nothing.
    QList<QByteArray> out;
    for (qsizetype i = 0; i < data.size(); i += n)
        out.append(data.mid(i, n));
    return out;
}

// Counts both kinds of outcome, so count() sees any signal at all, and a second signal of either
// kind pushes it to 2.
struct Report
{
    QList<int> errors;
    int updates = 0;
    int count() const { return int(errors.size()) + updates; }
};

// The lambdas hold r by reference, so r must stay alive for as long as the checker can emit.
void watch(VersionCheckClass& c, Report& r)
{
    QObject::connect(&c, &VersionCheckClass::CallError, [&r](int code) { r.errors.append(code); });
    QObject::connect(&c, &VersionCheckClass::CallUpdateAvailable, [&r] { ++r.updates; });
}

// "902" is the running version that offers are compared to. "english" and "jedictionary" pick the
// section that is read. Name, version and localization appear in the request as "Japanese-English
// Dictionary/902 (english)".
void fill(VersionCheckClass& c)
{
    c.productName = QStringLiteral("Japanese-English Dictionary");
    c.productVersion = QStringLiteral("902");
    c.productLocalization = QStringLiteral("english");
    c.productTag = QStringLiteral("jedictionary");
}

// Runs the event loop for up to five rounds of 20 ms each, so a second signal arriving late still
// fails the count == 1 check that follows.
void letLateEventsThrough()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// after is what the server does once every piece has been sent; code is read only when updates is
// 0.
struct ExchangeCase
{
    const char* name;
    QList<QByteArray> pieces;
    After after;
    int updates;   // 1: update reported
    int code;      // else this error code
};

class VersionExchange : public ::testing::TestWithParam<ExchangeCase>
{};

TEST_P(VersionExchange, ReportsOnce)
{
    const ExchangeCase& c = GetParam();
    ScriptedHttpServer server(c.pieces, c.after);
    VersionCheckClass checker(systemHttpClient(), UpdateSite{QStringLiteral("127.0.0.1"), server.port()});
    fill(checker);
    // Short where the time-out is the outcome; else long enough that a loaded machine, too slow
    // to fill an endless body up to its limit within a short one, still reaches the outcome.
    checker.siteTimeout = c.code == UpdateResult::TimedOut ? 400 : 20000;
    Report r;
    watch(checker, r);
    checker.CallCheckForUpdate();
    // No signal may be emitted from inside CallCheckForUpdate itself; the outcome must come later,
    // through the event loop.
    EXPECT_EQ(r.count(), 0);
    // This is an ASSERT, so a case that never reports stops here instead of reading an empty
    // Report.
    ASSERT_TRUE(waitUntil([&] { return r.count() > 0; })) << c.name;
    letLateEventsThrough();
    ASSERT_EQ(r.count(), 1) << c.name;
    EXPECT_EQ(r.updates, c.updates) << c.name;
    if (c.updates) {
        // These are kFile's values with %V = 903 and the tabs dropped.
        EXPECT_EQ(checker.updateVersion, QStringLiteral("903"));
        EXPECT_EQ(checker.updateURL, QStringLiteral("https://example.test/dl"));
        EXPECT_EQ(checker.updateTitle, QStringLiteral("Version 903"));
        EXPECT_EQ(checker.updateText, QStringLiteral("News\rMore"));
    } else {
        EXPECT_EQ(r.errors.value(0), c.code) << c.name;
    }
}

// "1000" against "902" compares as text: '1' sorts before '9', so no update. "stalled server"
// sends 14 of 500 promised body bytes and goes quiet, giving TimedOut. The same bytes followed by
// a close give ConnectionDropped. A 404 page, a cut-off file or a renamed section all give
// VersionFileError, as does a body that never ends.
const ExchangeCase kExchangeCases[] = {
    {"newer version", {reply(versionFile("903"))}, After::Stall, 1, 0},
    {"same version", {reply(versionFile("902"))}, After::Stall, 0, UpdateResult::NoUpdate},
    {"wider number is less as text", {reply(versionFile("1000"))}, After::Stall, 0, UpdateResult::NoUpdate},
    {"split reply across many reads", pieces(reply(versionFile("903")), 7), After::Stall, 1, 0},
    {"reply then closed", {reply(versionFile("903"))}, After::Close, 1, 0},
    {"unparsable file", {reply("<jedictionary><english>garbage")}, After::Stall, 0, UpdateResult::VersionFileError},
    {"missing section", {reply(QByteArray(versionFile("903")).replace("english", "german"))}, After::Stall, 0,
     UpdateResult::VersionFileError},
    {"error status page", {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}, After::Stall, 0,
     UpdateResult::VersionFileError},
    {"stalled server", {"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<jedictionary>"}, After::Stall, 0,
     UpdateResult::TimedOut},
    {"silent server", {}, After::Stall, 0, UpdateResult::TimedOut},
    {"closed before the body is whole", {"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<jedictionary>"}, After::Close, 0,
     UpdateResult::ConnectionDropped},
    {"endless body", {"HTTP/1.1 200 OK\r\n\r\n"}, After::Endless, 0, UpdateResult::VersionFileError},
};

INSTANTIATE_TEST_SUITE_P(Cases, VersionExchange, ::testing::ValuesIn(kExchangeCases), CaseName());

// The reply carries the running version only so that the exchange ends with a signal; the test
// then checks the default address and time-out, and that exactly one request went out.
TEST(VersionExchange, SendsTheRequestOfTheProduct)
{
    ScriptedHttpServer server({reply(versionFile("902"))}, After::Stall);
    VersionCheckClass checker(systemHttpClient(), UpdateSite{QStringLiteral("127.0.0.1"), server.port()});
    fill(checker);
    Report r;
    watch(checker, r);
    checker.CallCheckForUpdate();
    ASSERT_TRUE(waitUntil([&] { return r.count() > 0; }));
    EXPECT_EQ(checker.siteAddress, QStringLiteral("version_checking/versions.txt"));
    EXPECT_EQ(checker.siteTimeout, VersionCheckClass::kDefaultTimeoutMs);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].toStdString(),
              versionFileRequest(server.port(), "Japanese-English Dictionary/902 (english)"));
}

// The file has lastversion but no downloadurl, titletext or infotext, so it fails to parse, and
// updateVersion keeps the "earlier" value set before the check.
TEST(VersionExchange, UnreadableFileKeepsEarlierResults)
{
    ScriptedHttpServer server({reply("<jedictionary><english><lastversion>903</lastversion></english></jedictionary>")}, After::Stall);
    VersionCheckClass checker(systemHttpClient(), UpdateSite{QStringLiteral("127.0.0.1"), server.port()});
    fill(checker);
    checker.updateVersion = QStringLiteral("earlier");
    Report r;
    watch(checker, r);
    checker.CallCheckForUpdate();
    ASSERT_TRUE(waitUntil([&] { return r.count() > 0; }));
    EXPECT_EQ(r.errors, QList<int>{UpdateResult::VersionFileError});
    EXPECT_EQ(checker.updateVersion, QStringLiteral("earlier"));
}

// The first case expects a connection refused on a port with nothing listening to give OpenFailed.
// The ".invalid" top-level domain is reserved and never resolves, which gives HostNotFound.
TEST(VersionExchange, ConnectionRefusedAndUnknownHost)
{
    struct C { QString host; quint16 port; int code; };
    const C cases[] = {
        {QStringLiteral("127.0.0.1"), ScriptedHttpServer::closedPort(), UpdateResult::OpenFailed},
        {QStringLiteral("nonexistent.invalid"), 80, UpdateResult::HostNotFound},
    };
    for (const C& c : cases) {
        VersionCheckClass checker(systemHttpClient(), UpdateSite{c.host, c.port});
        fill(checker);
        Report r;
        watch(checker, r);
        checker.CallCheckForUpdate();
        ASSERT_TRUE(waitUntil([&] { return r.count() > 0; })) << c.host.toStdString();
        letLateEventsThrough();
        EXPECT_EQ(r.errors, QList<int>{c.code}) << c.host.toStdString();
        EXPECT_EQ(r.updates, 0);
    }
}

// Both variables set replace host and port. Then 99999 is above quint16's maximum of 65535 and is
// not taken, so the default port 80 stays, and with the host variable unset the default host
// returns.
TEST(VersionExchange, SiteFromEnvironment)
{
    EnvGuard host("DICT_UPDATE_HOST", "127.0.0.1");
    EnvGuard port("DICT_UPDATE_PORT", "8080");
    UpdateSite s = UpdateSite::withEnvironment({QStringLiteral("www.publisher.test"), 80});
    EXPECT_EQ(s.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.port, 8080);
    port.set("99999");
    host.set(std::nullopt);
    s = UpdateSite::withEnvironment({QStringLiteral("www.publisher.test"), 80});
    EXPECT_EQ(s.host, QStringLiteral("www.publisher.test"));
    EXPECT_EQ(s.port, 80);
}

// Several outcomes share a code: TimedOut and DeadlineExceeded both give -1, and TooLarge and
// ProtocolFailure both give 1. Code 0 is the no-update message. Code 2, like 105, has no text of
// its own and falls back to "unknown error." with the number in parentheses.
TEST(UpdateResult, CodesAndMessages)
{
    struct C { HttpOutcome outcome; int code; const char* message; };
    const C cases[] = {
        {HttpOutcome::TimedOut, -1, "error during connection."},
        {HttpOutcome::DeadlineExceeded, -1, "error during connection."},
        {HttpOutcome::TooLarge, 1, "version file error."},
        {HttpOutcome::ProtocolFailure, 1, "version file error."},
        {HttpOutcome::NetworkUnavailable, 100, "Open Transport not installed."},
        {HttpOutcome::ConnectionRefused, 101, "error opening connection."},
        {HttpOutcome::HostNotFound, 103, "site address not found."},
        {HttpOutcome::ConnectionDropped, 104, "connection dropped."},
        {HttpOutcome::OtherFailure, 105, "unknown error. (105)"},
    };
    for (const C& c : cases) {
        EXPECT_EQ(UpdateResult::codeFor(c.outcome), c.code) << httpOutcomeName(c.outcome);
        EXPECT_EQ(UpdateResult::message(c.code), QString::fromUtf8(c.message)) << c.code;
    }
    EXPECT_EQ(UpdateResult::message(0), QStringLiteral("no updates available."));
    EXPECT_EQ(UpdateResult::message(2), QStringLiteral("unknown error. (2)"));
}

} // namespace
