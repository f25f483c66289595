/*
 * Checks how the mail recipient's local part is fetched from the publisher's version file over
 * HTTP and read out of it. Some tests make a real request from `VersionFileRecipients` to a
 * `ScriptedHttpServer` on the local host. That server sends scripted reply chunks and records the
 * requests it gets. The others call the static `readRecipient`, `resultFor` and `isPlainLocalPart`
 * directly to pin the XML rules (root element, product section, trimmed text) and the local-part
 * rules (characters, leading hyphen, length).
 */
#include "suggestions/VersionFileRecipients.h"
#include "tests/platform/ScriptedHttpServer.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using Status = RecipientResult::Status;

// A well-formed file with a tab before the value, which must be trimmed away.
const QByteArray kFile = "<jedictionary>\n"
                         "\t<english>\n"
                         "\t\t<lastversion>902</lastversion>\n"
                         "\t\t<senditem>\twords.je+2</senditem>\n"
                         "\t</english>\n"
                         "</jedictionary>\n";

// Content-Length is computed from the body, so the client can tell where the reply ends even when
// it arrives in several chunks.
QByteArray reply(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

// Root element, product section and the user agent that the request must carry verbatim.
RecipientRequest request()
{
    return {QStringLiteral("jedictionary"), QStringLiteral("english"),
            QStringLiteral("Japanese-English Dictionary/902 (Japanese)")};
}

// `calls` lets a test prove the callback ran exactly once, not once per chunk or error.
struct Outcome
{
    int calls = 0;
    RecipientResult result;
};

// Points the source at the local host and the given port and starts the lookup; it returns at
// once, so callers wait with `waitUntil`. The callback captures the shared `Outcome` by value,
// keeping it alive for as long as the callback can write into it.
std::shared_ptr<Outcome> lookUp(quint16 port, QObject* context)
{
    PublisherSettings site;
    site.host = QStringLiteral("127.0.0.1");
    site.port = port;
    VersionFileRecipients source(systemHttpClient(), site);
    auto out = std::make_shared<Outcome>();
    source.lookUp(request(), context, [out](const RecipientResult& r) {
        ++out->calls;
        out->result = r;
    });
    return out;
}

TEST(RecipientLookup, ReplySplitAcrossReadsIsReadWhole)
{
    const QByteArray whole = reply(kFile);
    // Split inside the product section and inside the element.
    const qsizetype a = whole.indexOf("<english>") + 3;
    const qsizetype b = whole.indexOf("words.") + 2;
    ScriptedHttpServer server({whole.left(a), whole.mid(a, b - a), whole.mid(b)});
    QObject context;
    auto out = lookUp(server.port(), &context);
    ASSERT_TRUE(waitUntil([&] { return out->calls > 0; }));
    // Several reads must still produce a single result.
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->result.status, Status::Found);
    EXPECT_EQ(out->result.localPart, QStringLiteral("words.je+2"));
    ASSERT_EQ(server.requests.size(), 1);
    // The whole request text, user agent included, must equal what `versionFileRequest` builds.
    EXPECT_EQ(server.requests[0].toStdString(),
              versionFileRequest(server.port(), "Japanese-English Dictionary/902 (Japanese)"));
}

TEST(RecipientLookup, BadLocalPartIsRefused)
{
    // A value holding a comma, an at sign and a space is not a plain local part.
    ScriptedHttpServer server({reply("<jedictionary><english><senditem>x@evil.example, y</senditem></english></jedictionary>")});
    QObject context;
    auto out = lookUp(server.port(), &context);
    ASSERT_TRUE(waitUntil([&] { return out->calls > 0; }));
    EXPECT_EQ(out->result.status, Status::BadLocalPart);
    // A refused value is not passed on, even in part.
    EXPECT_TRUE(out->result.localPart.isEmpty());
}

TEST(RecipientLookup, NoConnectionIsReported)
{
    QObject context;
    // A port with nothing listening gives NoConnection, delivered through the callback once.
    auto out = lookUp(ScriptedHttpServer::closedPort(), &context);
    ASSERT_TRUE(waitUntil([&] { return out->calls > 0; }));
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->result.status, Status::NoConnection);
}

TEST(RecipientLookup, ReadingTheVersionFile)
{
    struct Case
    {
        const char* file;
        Status status;
        const char* localPart;
    };
    const Case cases[] = {
        {"<jedictionary><english><senditem>\tsugg\t</senditem></english></jedictionary>", Status::Found, "sugg"},
        {"<jedictionary><english><senditem></senditem></english></jedictionary>", Status::NotFound, ""},
        {"<jedictionary><english></english><italian><senditem>a</senditem></italian></jedictionary>", Status::NotFound, ""},
        {"<jedictionary><english>x</english></jedictionary><senditem>a</senditem>", Status::NotFound, ""},
        {"<english><senditem>a</senditem></english>", Status::NotFound, ""},
        {"<jedictionary><english><senditem>a b</senditem></english></jedictionary>", Status::BadLocalPart, ""},
        {"<jedictionary><english><senditem>a\rb</senditem></english></jedictionary>", Status::BadLocalPart, ""},
        {"<jedictionary><english><senditem>a_b.c+d-e</senditem></english></jedictionary>", Status::Found, "a_b.c+d-e"},
        {"<jedictionary><english><senditem>-t</senditem></english></jedictionary>", Status::BadLocalPart, ""},
        {"<jedictionary><english><senditem>\t-a_b.c+d</senditem></english></jedictionary>", Status::BadLocalPart, ""},
        {"<jedictionary><english><senditem>\xC3\xA9t\xC3\xA9</senditem></english></jedictionary>", Status::BadLocalPart, ""},
        // A local part has at most 64 letters.
        {"<jedictionary><english><senditem>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</senditem></english></jedictionary>",
         Status::Found, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"<jedictionary><english><senditem>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</senditem></english></jedictionary>",
         Status::BadLocalPart, ""},
    };
    // A 262000-letter value is refused as BadLocalPart instead of being reported as missing.
    const QByteArray huge = "<jedictionary><english><senditem>" + QByteArray(262000, 'a') + "</senditem></english></jedictionary>";
    EXPECT_EQ(VersionFileRecipients::readRecipient(huge, QStringLiteral("jedictionary"), QStringLiteral("english")).status,
              Status::BadLocalPart);
    for (const Case& c : cases) {
        const RecipientResult r =
            VersionFileRecipients::readRecipient(QByteArray(c.file), QStringLiteral("jedictionary"), QStringLiteral("english"));
        EXPECT_EQ(r.status, c.status) << c.file;
        EXPECT_EQ(r.localPart, QString::fromUtf8(c.localPart)) << c.file;
    }
}

TEST(RecipientLookup, PlainLocalParts)
{
    // A leading "-" would read as an option of the mail command.
    const struct
    {
        const char* localPart;
        bool plain;
    } cases[] = {
        {"suggestions", true}, {"words.je+2", true}, {"a-b", true},   {"a-", true},  {"_x", true},
        {"-t", false},         {"-", false},         {"--", false},   {"-oQ/x", false}, {"", false},
        {"a b", false},        {"a@b", false},       {"a\nb", false}, {"a;b", false},
    };
    // The rule is a static of `RecipientSource`, so every source checks local parts the same way.
    // Letters, digits and _ . + - are allowed, and a hyphen only after the first character; empty,
    // "-" and "--" are refused.
    for (const auto& c : cases)
        EXPECT_EQ(RecipientSource::isPlainLocalPart(QString::fromUtf8(c.localPart)), c.plain) << c.localPart;
}

// Timeouts and an exceeded deadline give TimedOut, unreachable hosts give NoConnection, and an
// oversized or malformed reply gives NotFound.
TEST(RecipientLookup, FailedRequestsMapOntoFailures)
{
    const struct
    {
        HttpOutcome outcome;
        Status status;
    } cases[] = {
        {HttpOutcome::TimedOut, Status::TimedOut},           {HttpOutcome::DeadlineExceeded, Status::TimedOut},
        {HttpOutcome::HostNotFound, Status::NoConnection},   {HttpOutcome::ConnectionRefused, Status::NoConnection},
        {HttpOutcome::TooLarge, Status::NotFound},           {HttpOutcome::ProtocolFailure, Status::NotFound},
    };
    for (const auto& c : cases) {
        HttpResult r;
        r.outcome = c.outcome;
        r.body = kFile; // a body of a failed request is never read
        EXPECT_EQ(VersionFileRecipients::resultFor(r, request()).status, c.status) << httpOutcomeName(c.outcome);
    }
}

} // namespace
