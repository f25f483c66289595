/*
 * Checks the incremental HTTP reply parser. Each case's bytes are fed in many different
 * splittings, then end() is called when the server is meant to close, and the reader's state,
 * failure, status and taken body must match the expected Result every time. The cases cover
 * announced lengths, chunked bodies, close-delimited bodies, interim replies, header and line
 * limits, body caps and malformed replies. Printers make gtest show cases by name and results in
 * readable form.
 */
#include "platform/HttpReplyReader.h"
#include "tests/CaseName.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using State = HttpReplyReader::State;

// Where the reader stands after a reply: its state, how it failed, the status and the body.
struct Result
{
    State state = State::Head;
    HttpOutcome failure = HttpOutcome::OtherFailure;
    int status = 0;
    QByteArray body;

    // failure is compared only when the state is Failed, since the expected rows put the filler
    // OtherFailure there for the other states.
    bool operator==(const Result& o) const
    {
        return state == o.state && (state != State::Failed || failure == o.failure) && status == o.status && body == o.body;
    }
};

// Lets gtest print a Result on mismatch. The names are indexed by the state's value in the order
// Head, Body, Done, Failed, and only the first 40 body bytes are shown.
void PrintTo(const Result& r, std::ostream* os)
{
    static const char* const states[] = {"Head", "Body", "Done", "Failed"};
    *os << states[int(r.state)];
    if (r.state == State::Failed)
        *os << " (" << httpOutcomeName(r.failure) << ")";
    *os << " status " << r.status << " body " << r.body.size() << " bytes \"" << r.body.left(40).toStdString() << "\"";
}

struct ReplyCase
{
    const char* name;
    QByteArray reply;
    // When true, read() calls end() after the last piece.
    bool closed;     // the server closes the connection after the reply's bytes
    Result expected;
    // Cases that pass 10 shrink the cap so that a 20-byte or 16-byte body exceeds it.
    qint64 maxBody = 64 * 1024;
};

// Feeds the reply in the given pieces (sizes), then the close when the case has one.
Result read(const ReplyCase& c, const std::vector<qsizetype>& pieces)
{
    // A fresh reader per call keeps one splitting from carrying state into the next.
    HttpReplyReader reader(c.maxBody);
    qsizetype at = 0;
    for (const qsizetype n : pieces) {
        reader.feed(c.reply.mid(at, n));
        at += n;
    }
    if (c.closed)
        reader.end();
    Result r{reader.state(), reader.failure(), reader.status(), {}};
    // The state, failure and status are captured before takeBody() empties the reader.
    r.body = reader.takeBody();
    return r;
}

// Grows the header by whole 6-byte lines while it still fits, so its size never exceeds bytes. For
// example, 57 bytes gives 17 + 6 × 6 = 53, because a seventh line would reach 59.
QByteArray headerOfShortLines(qsizetype bytes)
{
    // "HTTP/1.1 200 OK" and its line end count 17 bytes; each "X: y" line 6.
    QByteArray head = "HTTP/1.1 200 OK\r\n";
    while (head.size() + 6 <= bytes)
        head += "X: y\r\n";
    return head;
}

// OtherFailure is only filler here, since operator== ignores failure unless the state is Failed.
const Result done200(QByteArray body) { return {State::Done, HttpOutcome::OtherFailure, 200, std::move(body)}; }
const Result failed(HttpOutcome outcome, int status) { return {State::Failed, outcome, status, {}}; }

// The status appears only once the whole head is read, so a line or head over its limit fails with
// status 0. The row within the limit stays below kMaxHead: at most kMaxHead − 40 bytes of short
// lines plus 21 bytes for the length and blank line. The waiting rows end in Body, with the bytes
// read so far still taken as the body.
const ReplyCase kCases[] = {
    {"length", "HTTP/1.1 200 OK\r\ncontent-length: 11\r\n\r\nhello world", false, done200("hello world")},
    {"lf line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, done200("ok")},
    {"error status is a whole reply", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", false,
     {State::Done, HttpOutcome::OtherFailure, 404, "nope"}},
    {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, {State::Done, HttpOutcome::OtherFailure, 204, ""}},
    {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1\r\n!\r\n0\r\n\r\n", false, done200("hello!")},
    {"chunked with extensions and a trailer",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n00000A;name=value\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n", false,
     done200("0123456789")},
    {"chunked in many small chunks", [] {
         // Forty 3-byte chunks make a body of 120 bytes spread over many small size lines.
         QByteArray r = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
         for (int i = 0; i < 40; ++i)
             r += "3\r\nabc\r\n";
         return r + "0\r\n\r\n";
     }(), false, done200(QByteArray("abc").repeated(40))},
    {"body until the server closes", "HTTP/1.0 200 OK\r\n\r\nall of it", true, done200("all of it")},
    {"interim reply before the real one", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
     done200("ok")},
    {"bytes after the announced body ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", false, done200("ok")},
    {"header of short lines within the limit",
     headerOfShortLines(HttpReplyReader::kMaxHead - 40) + "Content-Length: 2\r\n\r\nok", false, done200("ok")},
    {"64 KiB header of short lines", headerOfShortLines(HttpReplyReader::kMaxHead + 6) + "\r\n", false,
     failed(HttpOutcome::ProtocolFailure, 0)},
    {"header line too long", "HTTP/1.1 200 OK\r\nX: " + QByteArray(HttpReplyReader::kMaxLine, 'y') + "\r\nContent-Length: 2\r\n\r\nok",
     false, failed(HttpOutcome::ProtocolFailure, 0)},
    {"chunk size line too long",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + QByteArray(HttpReplyReader::kMaxLine, 'e') + "\r\nx\r\n0\r\n\r\n",
     false, failed(HttpOutcome::ProtocolFailure, 200)},
    {"closed before the header", "HTTP/1.1 200 OK\r\nContent-Le", true, failed(HttpOutcome::ConnectionDropped, 0)},
    {"closed inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", true,
     failed(HttpOutcome::ConnectionDropped, 200)},
    {"chunked reply closed before its last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n", true,
     failed(HttpOutcome::ConnectionDropped, 200)},
    {"waiting inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", false,
     {State::Body, HttpOutcome::OtherFailure, 200, "part"}},
    {"waiting for a chunk's line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r", false,
     {State::Body, HttpOutcome::OtherFailure, 200, "ok"}},
    {"announced body over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n", false,
     failed(HttpOutcome::TooLarge, 200)},
    {"plain body over the cap", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(20, 'x'), true, failed(HttpOutcome::TooLarge, 200), 10},
    {"chunked body over the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n8\r\n12345678\r\n0\r\n\r\n",
     false, failed(HttpOutcome::TooLarge, 200), 10},
    {"not HTTP", "hello\r\n\r\n", false, failed(HttpOutcome::ProtocolFailure, 0)},
    {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok", false,
     failed(HttpOutcome::ProtocolFailure, 200)},
    {"compressed body", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\nok", false,
     failed(HttpOutcome::ProtocolFailure, 200)},
    {"chunk longer than announced", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokay\r\n0\r\n\r\n", false,
     failed(HttpOutcome::ProtocolFailure, 200)},
    {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, failed(HttpOutcome::ProtocolFailure, 200)},
    {"protocol switch", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, failed(HttpOutcome::ProtocolFailure, 0)},
};

// Prints only the case name, so gtest's parameter output stays short.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpReplyReaderSplits : public ::testing::TestWithParam<ReplyCase>
{};

// The same reply gives the same result however the bytes arrive: at once, byte by byte, in
// two pieces cut anywhere, and in random pieces.
TEST_P(HttpReplyReaderSplits, SameResultHoweverTheBytesAreSplit)
{
    const ReplyCase& c = GetParam();
    const qsizetype size = c.reply.size();
    EXPECT_EQ(read(c, {size}), c.expected) << "at once";
    // Byte-by-byte feeding makes every internal boundary, such as a line end split between \r and
    // \n, fall between two feeds.
    EXPECT_EQ(read(c, std::vector<qsizetype>(size_t(size), 1)), c.expected) << "byte by byte";
    // Two pieces, cut at every place of a short reply and at spread places of a long one.
    const qsizetype step = std::max<qsizetype>(1, size / 100);
    for (qsizetype cut = 1; cut < size; cut += step)
        ASSERT_EQ(read(c, {cut, size - cut}), c.expected) << "cut at " << cut;
    // A fixed seed makes the random splittings the same on every run, so a failing round can be
    // repeated.
    std::mt19937 random(20261213);
    for (int round = 0; round < 20; ++round) {
        std::vector<qsizetype> pieces;
        // Odd rounds use pieces of 1 to 7 bytes and even rounds pieces of up to 300, mixing fine
        // and coarse splits.
        std::uniform_int_distribution<qsizetype> piece(1, round % 2 ? 7 : 300);
        for (qsizetype left = size; left > 0;) {
            // The last piece is clipped to what is left, so the pieces always add up to the
            // reply's size.
            pieces.push_back(std::min(left, piece(random)));
            left -= pieces.back();
        }
        ASSERT_EQ(read(c, pieces), c.expected) << "random pieces, round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, HttpReplyReaderSplits, ::testing::ValuesIn(kCases), CaseName());

} // namespace
