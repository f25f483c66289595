/*
 * Exercises the system HTTP client end to end against a local ScriptedHttpServer that sends a
 * reply in the given pieces and then stalls, closes or keeps sending. Each test starts a GET
 * through run(), which records every completion in a shared Outcome. It then waits for the first
 * completion and, in most tests, lets pending events settle so that a second completion would be
 * counted. A parameterised table maps server behaviours to the outcome, status and body the client
 * must report, and separate tests cover a refused port, an unresolvable name, an overall deadline
 * and a destroyed context.
 */
#include "platform/HttpClient.h"
#include "tests/Settle.h"
#include "tests/platform/ScriptedHttpServer.h"
#include "tests/CaseName.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Filled by the completion callback and read by the test; calls lets a test prove the completion
// arrived exactly once, and result keeps the last one delivered.
struct Outcome
{
    int calls = 0;
    HttpResult result;
};

// Builds a GET for the version file on the loopback address. The default inactivity time-out of
// 45000 ms leaves a stalled connection open far longer than a test waits, so only the reply itself
// can end it; the end-case tests pass 300 so their stalls end quickly as TimedOut.
HttpRequest requestTo(quint16 port, int inactivityMs = 45000)
{
    HttpRequest r;
    r.host = QStringLiteral("127.0.0.1");
    r.port = port;
    r.path = QStringLiteral("/version_checking/versions.txt");
    r.userAgent = "Japanese-English Dictionary/902 (english)";
    r.inactivityTimeoutMs = inactivityMs;
    return r;
}

// The Outcome is held by a shared_ptr captured by value, so the callback and the test each keep it
// alive whichever of them lets go last.
std::shared_ptr<Outcome> run(const HttpRequest& r, QObject* context = nullptr)
{
    auto out = std::make_shared<Outcome>();
    systemHttpClient().get(r, context, [out](const HttpResult& res) {
        ++out->calls;
        out->result = res;
    });
    // get() must only start the request; a completion delivered before get() returns would already
    // show calls of 1 here.
    EXPECT_EQ(out->calls, 0) << "completion must never run inside get()";
    return out;
}

TEST(HttpClient, SplitReplyWithLowerCaseLengthCompletes)
{
    // The header name is cut mid-word, the lower-case length header is split across pieces and the
    // body arrives in three pieces; Stall keeps the socket open afterwards, so only the announced
    // length of 11 can end the reply.
    ScriptedHttpServer server({"HTTP/1.1 200 OK\r\ncontent-le", "ngth: 11\r\n", "\r\nhello", " worl", "d"}, ScriptedHttpServer::After::Stall);
    auto out = run(requestTo(server.port()));
    ASSERT_TRUE(waitUntil([&] { return out->calls > 0; }));
    // settle() runs after the first completion so that a duplicate one would raise calls to 2
    // before the check.
    settle();
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->result.outcome, HttpOutcome::Completed) << out->result.detail.toStdString();
    EXPECT_EQ(out->result.status, 200);
    EXPECT_EQ(out->result.body, QByteArray("hello world"));
    ASSERT_EQ(server.requests.size(), 1);
    // The whole request: its line, Host, User-Agent and the empty line; no other header, no body.
    EXPECT_EQ(server.requests[0].toStdString(),
              versionFileRequest(server.port(), "Japanese-English Dictionary/902 (english)"));
}

// One row of the end-case table: the server's pieces, what it does after them, and the expected
// outcome, status and body.
struct EndCase
{
    const char* name;
    QList<QByteArray> pieces;
    ScriptedHttpServer::After after;
    HttpOutcome outcome;
    int status;
    QByteArray body;
};

class HttpClientEnds : public ::testing::TestWithParam<EndCase>
{};

TEST_P(HttpClientEnds, EndsOnceWithMappedOutcome)
{
    const EndCase& c = GetParam();
    ScriptedHttpServer server(c.pieces, c.after);
    // A 300 ms inactivity time-out makes the stalled rows end quickly, and the 64 KiB body cap
    // makes the endless-body row end as TooLarge.
    HttpRequest r = requestTo(server.port(), 300);
    r.maxBodyBytes = 64 * 1024;
    auto out = run(r);
    ASSERT_TRUE(waitUntil([&] { return out->calls > 0; })) << c.name;
    settle();
    EXPECT_EQ(out->calls, 1) << c.name;
    // Comparing httpOutcomeName strings makes a mismatch report readable outcome names rather than
    // enum numbers.
    EXPECT_STREQ(httpOutcomeName(out->result.outcome), httpOutcomeName(c.outcome)) << c.name;
    EXPECT_EQ(out->result.status, c.status) << c.name;
    EXPECT_EQ(out->result.body, c.body) << c.name;
}

// Rows that fail before the header is complete expect status 0; rows that fail after it keep its
// status but expect an empty body. An endless header ends as ProtocolFailure rather than TimedOut
// because bytes keep arriving, and "bytes after the announced body ignored" completes with only
// the two announced bytes.
const EndCase kEndCases[] = {
    {"error status is a whole reply", {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"},
     ScriptedHttpServer::After::Stall, HttpOutcome::Completed, 404, "nope"},
    {"redirect not followed", {"HTTP/1.1 302 Found\r\nLocation: http://elsewhere.invalid/\r\nContent-Length: 0\r\n\r\n"},
     ScriptedHttpServer::After::Stall, HttpOutcome::Completed, 302, ""},
    {"stalled before the header", {}, ScriptedHttpServer::After::Stall, HttpOutcome::TimedOut, 0, ""},
    {"stalled inside the body", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart"},
     ScriptedHttpServer::After::Stall, HttpOutcome::TimedOut, 200, ""},
    {"closed inside the body", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart"},
     ScriptedHttpServer::After::Close, HttpOutcome::ConnectionDropped, 200, ""},
    {"chunked reply", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "5\r\nhello\r\n", "1\r\n!\r\n0\r\n\r\n"},
     ScriptedHttpServer::After::Stall, HttpOutcome::Completed, 200, "hello!"},
    {"endless plain body", {"HTTP/1.1 200 OK\r\n\r\n"}, ScriptedHttpServer::After::Endless, HttpOutcome::TooLarge, 200, ""},
    {"announced body over the cap", {"HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n"},
     ScriptedHttpServer::After::Stall, HttpOutcome::TooLarge, 200, ""},
    {"not HTTP", {"hello\r\n\r\n"}, ScriptedHttpServer::After::Stall, HttpOutcome::ProtocolFailure, 0, ""},
    {"closed before the header", {"HTTP/1.1 200 OK\r\nContent-Le"}, ScriptedHttpServer::After::Close,
     HttpOutcome::ConnectionDropped, 0, ""},
    {"body until the server closes", {"HTTP/1.0 200 OK\r\n\r\nall", " of it"}, ScriptedHttpServer::After::Close,
     HttpOutcome::Completed, 200, "all of it"},
    {"interim reply before the real one", {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
     ScriptedHttpServer::After::Stall, HttpOutcome::Completed, 200, "ok"},
    {"bytes after the announced body ignored", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA"},
     ScriptedHttpServer::After::Stall, HttpOutcome::Completed, 200, "ok"},
    {"conflicting lengths", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok"},
     ScriptedHttpServer::After::Stall, HttpOutcome::ProtocolFailure, 200, ""},
    {"compressed body", {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\nok"},
     ScriptedHttpServer::After::Stall, HttpOutcome::ProtocolFailure, 200, ""},
    {"chunked body over the cap", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFF\r\n"},
     ScriptedHttpServer::After::Stall, HttpOutcome::TooLarge, 200, ""},
    {"chunk longer than announced", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokay\r\n0\r\n\r\n"},
     ScriptedHttpServer::After::Stall, HttpOutcome::ProtocolFailure, 200, ""},
    {"chunked reply closed before its last chunk", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n"},
     ScriptedHttpServer::After::Close, HttpOutcome::ConnectionDropped, 200, ""},
    {"endless header", {"HTTP/1.1 200 OK\r\nX: "}, ScriptedHttpServer::After::Endless, HttpOutcome::ProtocolFailure, 0, ""},
};

// CaseName() gives each instance its name, which failure messages also repeat through c.name.
INSTANTIATE_TEST_SUITE_P(Cases, HttpClientEnds, ::testing::ValuesIn(kEndCases), CaseName());

TEST(HttpClient, RefusedConnection)
{
    // Sends the request to ScriptedHttpServer::closedPort(), and the client must report
    // ConnectionRefused exactly once.
    auto out = run(requestTo(ScriptedHttpServer::closedPort()));
    ASSERT_TRUE(waitUntil([&] { return out->calls > 0; }));
    settle();
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->result.outcome, HttpOutcome::ConnectionRefused);
}

// The .invalid top-level name is reserved and never resolves, and the trailing dot makes the name
// fully qualified so no search domain is appended. Name lookup can be slow, so the wait allows
// 5000 ms, and no settle() follows.
TEST(HttpClient, ReservedInvalidNameNeverResolves)
{
    HttpRequest r = requestTo(80);
    r.host = QStringLiteral("nonexistent.INVALID.");
    auto out = run(r);
    ASSERT_TRUE(waitUntil([&] { return out->calls > 0; }, 5000));
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->result.outcome, HttpOutcome::HostNotFound);
}

TEST(HttpClient, DeadlineEndsATrickle)
{
    // Data keeps arriving (never silent long enough for the inactivity time-out).
    ScriptedHttpServer server({"HTTP/1.1 200 OK\r\n\r\n"}, ScriptedHttpServer::After::Endless);
    // Inactivity of 60000 ms and a cap of 2^40 bytes keep the time-out and the size cap from
    // ending the trickle first, so only the 300 ms deadline can end it, as DeadlineExceeded.
    HttpRequest r = requestTo(server.port(), 60000);
    r.maxBodyBytes = qint64(1) << 40;
    r.deadlineMs = 300;
    auto out = run(r);
    ASSERT_TRUE(waitUntil([&] { return out->calls > 0; }));
    settle();
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->result.outcome, HttpOutcome::DeadlineExceeded);
}

// The context is destroyed right after get(). The test then waits up to 2000 ms for the server to
// see the request, ignoring whether it did, and settles; the callback must never have run.
TEST(HttpClient, DestroyedContextCancelsSilently)
{
    ScriptedHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, ScriptedHttpServer::After::Stall);
    auto context = std::make_unique<QObject>();
    auto out = run(requestTo(server.port()), context.get());
    context.reset();
    waitUntil([&] { return !server.requests.isEmpty(); }, 2000);
    settle();
    EXPECT_EQ(out->calls, 0);
}

} // namespace
