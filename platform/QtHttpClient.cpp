/*
 * A plain HTTP/1.x GET client over a raw TCP socket, on Qt's event loop. systemHttpClient hands
 * out one TcpHttpClient, whose get makes a Transfer for each request. The Transfer connects with
 * no proxy, writes the bytes from requestBytes once connected, and feeds what arrives to a
 * ReplyReader, which parses the status line, the header and the body step by step. The reader, the
 * two single-shot timers (inactivity and overall deadline) and the socket's errors race, and
 * settle takes the first outcome, stops everything and runs the completion at most once, unless a
 * given context object is gone.
 */
#include "platform/HttpClient.h"
#include <QCoreApplication>
#include <QList>
#include <QNetworkProxy>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// Names under the reserved top-level domain "invalid" never resolve, so they are answered
// here without asking any name server.
bool isReservedInvalidName(QString host)
{
    // Lowercasing and dropping trailing dots make "Host.INVALID." match, while "xinvalid" does
    // not, because only the whole name or a ".invalid" ending counts.
    host = host.toLower();
    while (host.endsWith(u'.'))
        host.chop(1);
    return host == u"invalid" || host.endsWith(u".invalid");
}

// A header value without the bytes that could end its line or the header block.
QByteArray headerValue(const QByteArray& value)
{
    // Bytes from 0x20 up, except 0x7F, are kept; a tab becomes a space and CR, LF and the other
    // control bytes are dropped, so "a\r\nb" becomes "ab".
    QByteArray out;
    out.reserve(value.size());
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F)
            out += c;
        else if (u == '\t')
            out += ' ';
    }
    return out;
}

// The request's bytes: request line, Host, User-Agent and the empty line. HTTP/1.1 as the
// version file's server expects it; the reply reader delimits the body itself (length,
// chunks or the server's close) and the socket is closed once the reply is whole, so no
// Connection header is needed. Empty when host or path cannot be written.
QByteArray requestBytes(const HttpRequest& request)
{
    // An empty result makes the Transfer settle with "invalid address" without connecting.
    if (request.host.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(request.host);
    // Port 80 is left out so that Host carries the bare name; another port shows in the authority,
    // as in "example.org:8080".
    url.setPort(request.port == 80 ? -1 : request.port);
    // A path without a leading slash gets one, so "v.txt" is sent as "/v.txt".
    url.setPath(request.path.startsWith(u'/') ? request.path : u'/' + request.path);
    // A host that QUrl does not accept leaves the URL invalid or its host empty, and nothing is
    // sent.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QByteArray r = "GET " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\n";
    r += "Host: " + url.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    if (!request.userAgent.isEmpty())
        r += "User-Agent: " + headerValue(request.userAgent) + "\r\n";
    r += "\r\n";
    return r;
}

// Reads one HTTP/1.x reply from the bytes as they arrive: the status line and header, then a
// body delimited by Content-Length, by chunked coding or by the end of the connection.
class ReplyReader
{
public:
    // Head lasts until the final reply's header ends and Body while the body is collected. Done
    // and Failed are final: feed still appends bytes but parses no further.
    enum class State { Head, Body, Done, Failed };

    explicit ReplyReader(qint64 maxBody) : m_maxBody(maxBody) {}

    State state() const { return m_state; }
    // The status once the whole header has arrived; 0 before.
    int status() const { return m_headDone ? m_status : 0; }
    HttpOutcome failure() const { return m_failure; }
    const QString& detail() const { return m_detail; }
    // The body is moved out; Transfer takes it only for a completed reply.
    QByteArray takeBody() { return std::move(m_body); }

    void feed(const QByteArray& data)
    {
        m_buf += data;
        // Each step reports whether parsing can go on. readHead goes on after an interim reply or
        // into the body, and readChunked goes on after each whole chunk, so one feed can hold
        // several of these.
        while (m_state == State::Head || m_state == State::Body) {
            const bool progressed = m_state == State::Head ? readHead() : readBody();
            if (!progressed)
                break;
        }
        // What is left unread here is part of one line (of the header, a chunk size or a trailer).
        const bool inLine = m_state == State::Head ||
                            (m_state == State::Body && m_framing == Framing::Chunked && m_chunkLeft <= 0);
        if (inLine && m_buf.size() > kMaxLine)
            fail(HttpOutcome::ProtocolFailure, QStringLiteral("line too long"));
    }

    // The server closed the connection.
    void end()
    {
        // Without a length or chunks, the close is the normal end of the body; in Done or Failed a
        // close changes nothing.
        if (m_state == State::Body && m_framing == Framing::UntilClose) {
            m_state = State::Done;
            return;
        }
        if (m_state == State::Head || m_state == State::Body)
            fail(HttpOutcome::ConnectionDropped, m_state == State::Head ? QStringLiteral("closed before the reply's header")
                                                                        : QStringLiteral("closed inside the body"));
    }

private:
    enum class Framing { Length, Chunked, UntilClose };
    // kMaxLine bounds one unfinished line; kMaxHead bounds one reply's whole header, counted in
    // readHead.
    static constexpr qsizetype kMaxLine = 16 * 1024;
    static constexpr qsizetype kMaxHead = 64 * 1024;

    void fail(HttpOutcome outcome, const QString& detail)
    {
        m_state = State::Failed;
        m_failure = outcome;
        m_detail = detail;
        m_body.clear();
    }

    // One line from the buffer without its line end (LF, or CR LF); false when none is whole.
    bool takeLine(QByteArray& line)
    {
        // A bare LF ends a line as well as CR LF; a CR is removed only right before the LF.
        const qsizetype lf = m_buf.indexOf('\n');
        if (lf < 0)
            return false;
        line = m_buf.left(lf);
        if (line.endsWith('\r'))
            line.chop(1);
        m_buf.remove(0, lf + 1);
        return true;
    }

    bool readHead()
    {
        QByteArray line;
        while (takeLine(line)) {
            // Each line counts two bytes for its end even when it ended with a bare LF, so a
            // 10-byte line adds 12.
            m_headSize += line.size() + 2;
            if (m_headSize > kMaxHead) {
                fail(HttpOutcome::ProtocolFailure, QStringLiteral("header too long"));
                return false;
            }
            // m_status is 0 until the status line is read, and again after an interim reply, so
            // the next reply's status line is read here.
            if (m_status == 0) {
                if (line.isEmpty())
                    continue; // empty lines before the status line are ignored
                if (!readStatusLine(line)) {
                    fail(HttpOutcome::ProtocolFailure, QStringLiteral("not an HTTP reply"));
                    return false;
                }
                continue;
            }
            if (!line.isEmpty()) {
                // Lines with no colon, or one at the very start, are skipped. Names are
                // lowercased, values trimmed, and repeated fields are all kept in order.
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    m_fields.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
                continue;
            }
            // The empty line ends the header; startBody's result decides whether feed goes on into
            // the body.
            return startBody();
        }
        return false;
    }

    bool readStatusLine(const QByteArray& line)
    {
        // "HTTP/1.x" SP three digits [SP reason]
        if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ')
            return false;
        int code = 0;
        for (int i = 9; i < 12; ++i) {
            if (line[i] < '0' || line[i] > '9')
                return false;
            code = code * 10 + (line[i] - '0');
        }
        if (line.size() > 12 && line[12] != ' ')
            return false;
        m_status = code;
        // A code below 100, such as "099", makes the line count as not an HTTP reply.
        return code >= 100;
    }

    // Values are gathered over every field of the name and split at commas, so "Transfer-Encoding:
    // Gzip, chunked" gives {"gzip", "chunked"}.
    QList<QByteArray> fieldValues(const char* name) const
    {
        QList<QByteArray> values;
        for (const auto& [n, v] : m_fields)
            if (n == name)
                for (const QByteArray& part : v.split(','))
                    values.append(part.trimmed().toLower());
        return values;
    }

    // The header has ended: how the body is framed.
    bool startBody()
    {
        // An interim reply such as 100 Continue is dropped and the state reset, so the next status
        // line is read; true keeps feed parsing. 101 fails, because no protocol switch was asked
        // for.
        if (m_status < 200) {
            // An interim reply; the real one follows.
            if (m_status == 101) {
                fail(HttpOutcome::ProtocolFailure, QStringLiteral("unasked protocol switch"));
                return false;
            }
            m_status = 0;
            m_fields.clear();
            m_headSize = 0;
            return true;
        }
        // From here status() reports the code.
        m_headDone = true;
        // The reader does not decode bodies, so any content coding but identity fails the reply.
        for (const QByteArray& coding : fieldValues("content-encoding")) {
            if (!coding.isEmpty() && coding != "identity") {
                fail(HttpOutcome::ProtocolFailure, QStringLiteral("content coding ") + QString::fromLatin1(coding));
                return false;
            }
        }
        m_state = State::Body;
        // 204 and 304 carry no body, so the reply is done with the header.
        if (m_status == 204 || m_status == 304) {
            m_state = State::Done;
            return false;
        }
        const QList<QByteArray> transfer = fieldValues("transfer-encoding");
        // Only a single "chunked" is taken; "gzip, chunked" fails. A transfer coding is chosen
        // before any Content-Length.
        if (!transfer.isEmpty()) {
            if (transfer != QList<QByteArray>{"chunked"}) {
                fail(HttpOutcome::ProtocolFailure, QStringLiteral("transfer coding ") + QString::fromLatin1(transfer.join(',')));
                return false;
            }
            m_framing = Framing::Chunked;
            m_chunkLeft = -1;
            return true;
        }
        const QList<QByteArray> lengths = fieldValues("content-length");
        // With neither chunks nor a length, the body runs until the server closes, which end()
        // turns into Done.
        if (lengths.isEmpty()) {
            m_framing = Framing::UntilClose;
            return true;
        }
        qint64 length = 0;
        // Every Content-Length value, from repeated fields or a comma list, must be the same and
        // not empty: "10, 10" passes, "10, 12" fails.
        for (const QByteArray& l : lengths) {
            if (l != lengths.first() || l.isEmpty()) {
                fail(HttpOutcome::ProtocolFailure, QStringLiteral("bad Content-Length"));
                return false;
            }
        }
        // Parsing stops once the number passes m_maxBody, so a very long number cannot overflow:
        // with a limit of 1000, "123456" reaches 1234 and stops as TooLarge, and digits after that
        // point are not checked.
        for (const char c : lengths.first()) {
            if (c < '0' || c > '9') {
                fail(HttpOutcome::ProtocolFailure, QStringLiteral("bad Content-Length"));
                return false;
            }
            if (length > m_maxBody) // larger than allowed, however long the number goes on
                break;
            length = length * 10 + (c - '0');
        }
        if (length > m_maxBody) {
            fail(HttpOutcome::TooLarge, QStringLiteral("announced body too large"));
            return false;
        }
        m_framing = Framing::Length;
        m_lengthLeft = length;
        // A zero length is Done at once; false tells feed there is nothing more to parse.
        if (length == 0)
            m_state = State::Done;
        return length > 0;
    }

    // Takes up to `n` body bytes from the buffer; false when the body outgrew its limit.
    bool takeBody(qint64 n)
    {
        // With a limit of 100 and 90 bytes kept, 20 more fail the whole reply as TooLarge.
        const qint64 room = m_maxBody - m_body.size();
        if (n > room) {
            fail(HttpOutcome::TooLarge, QStringLiteral("body too large"));
            return false;
        }
        m_body += m_buf.left(n);
        m_buf.remove(0, n);
        return true;
    }

    bool readBody()
    {
        switch (m_framing) {
        case Framing::UntilClose:
            // The result needs no check: a failure sets Failed, which ends feed's loop.
            takeBody(m_buf.size());
            return false;
        case Framing::Length: {
            // At most the bytes still owed are taken; anything after the body is dropped when it
            // ends.
            const qint64 n = std::min<qint64>(m_lengthLeft, m_buf.size());
            if (!takeBody(n))
                return false;
            m_lengthLeft -= n;
            if (m_lengthLeft == 0) {
                m_state = State::Done;
                m_buf.clear();
            }
            return false;
        }
        case Framing::Chunked:
            return readChunked();
        }
        return false;
    }

    bool readChunked()
    {
        QByteArray line;
        // Trailer lines are read and ignored until the empty line that ends the reply.
        if (m_inTrailer) {
            while (takeLine(line)) {
                if (line.isEmpty()) {
                    m_state = State::Done;
                    m_buf.clear();
                    return false;
                }
            }
            return false;
        }
        if (m_chunkLeft < 0) {
            // The size line: hex digits, then extensions after ";".
            if (!takeLine(line))
                return false;
            // Extensions after ";" are dropped, so "1A;x=1" gives the digits "1A", which is 26.
            const QByteArray digits = line.split(';').first().trimmed();
            if (digits.isEmpty()) {
                fail(HttpOutcome::ProtocolFailure, QStringLiteral("bad chunk size"));
                return false;
            }
            qint64 size = 0;
            for (const char c : digits) {
                const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                if (v < 0) {
                    fail(HttpOutcome::ProtocolFailure, QStringLiteral("bad chunk size"));
                    return false;
                }
                // The same bound as for Content-Length: stopping once past the limit keeps the
                // number from overflowing.
                if (size > m_maxBody)
                    break;
                size = size * 16 + v;
            }
            // The size is checked against the room left before its data arrives, so a chunk that
            // cannot fit fails at once.
            if (size > m_maxBody - m_body.size()) {
                fail(HttpOutcome::TooLarge, QStringLiteral("body too large"));
                return false;
            }
            // The last chunk, size 0, leads to the trailer; true lets feed go on to read it.
            if (size == 0) {
                m_inTrailer = true;
                return true;
            }
            m_chunkLeft = size;
            // m_chunkEndPending remembers, across feeds, that the line end after this chunk's data
            // is still due.
            m_chunkEndPending = true;
        }
        if (m_chunkLeft > 0) {
            const qint64 n = std::min<qint64>(m_chunkLeft, m_buf.size());
            if (!takeBody(n))
                return false;
            m_chunkLeft -= n;
            // Part of the chunk is still to come; the next feed goes on with it.
            if (m_chunkLeft > 0)
                return false;
        }
        // The line end after the chunk's data.
        if (m_chunkEndPending) {
            if (!takeLine(line))
                return false;
            // Anything before that line end means the chunk held more data than its size line
            // said.
            if (!line.isEmpty()) {
                fail(HttpOutcome::ProtocolFailure, QStringLiteral("chunk longer than announced"));
                return false;
            }
            m_chunkEndPending = false;
        }
        // -1 sends the next call back to a size line; true keeps feed parsing.
        m_chunkLeft = -1;
        return true;
    }

    qint64 m_maxBody;
    State m_state = State::Head;
    HttpOutcome m_failure = HttpOutcome::OtherFailure;
    QString m_detail;
    QByteArray m_buf;
    qsizetype m_headSize = 0;
    int m_status = 0;
    bool m_headDone = false;
    QList<QPair<QByteArray, QByteArray>> m_fields;
    Framing m_framing = Framing::UntilClose;
    qint64 m_lengthLeft = 0;
    qint64 m_chunkLeft = -1; // -1: a size line comes next
    bool m_chunkEndPending = false;
    bool m_inTrailer = false;
    QByteArray m_body;
};

// A NetworkError counts as a dropped connection once connected and as no network before; errors
// not listed become OtherFailure.
HttpOutcome outcomeOfSocketError(QAbstractSocket::SocketError error, bool wasConnected)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return HttpOutcome::HostNotFound;
    case QAbstractSocket::ConnectionRefusedError:
        return HttpOutcome::ConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return HttpOutcome::ConnectionDropped;
    case QAbstractSocket::SocketTimeoutError:
        return HttpOutcome::TimedOut;
    case QAbstractSocket::NetworkError:
        return wasConnected ? HttpOutcome::ConnectionDropped : HttpOutcome::NetworkUnavailable;
    default:
        return HttpOutcome::OtherFailure;
    }
}

// One request in flight: the socket, the two timers, the reply reader and the completion,
// deleted when settled.
class Transfer : public QObject
{
public:
    Transfer(QObject* owner, const HttpRequest& request, QObject* context, HttpClient::Completion done)
        : QObject(owner), m_context(context), m_hasContext(context != nullptr), m_done(std::move(done)),
          m_reader(request.maxBodyBytes)
    {
        // When the context is destroyed, the transfer stops with no call to the completion.
        if (context)
            connect(context, &QObject::destroyed, this, [this] { cancelSilently(); });

        // Failures known before connecting are settled from a zero-time timer, so the completion
        // never runs inside get.
        if (isReservedInvalidName(request.host)) {
            settleLater(HttpOutcome::HostNotFound, QStringLiteral("reserved name"));
            return;
        }
        m_requestBytes = requestBytes(request);
        if (m_requestBytes.isEmpty()) {
            settleLater(HttpOutcome::OtherFailure, QStringLiteral("invalid address"));
            return;
        }

        m_inactivity.setSingleShot(true);
        // A zero or negative timeout still gives a 1 ms timer.
        m_inactivity.setInterval(std::max(1, request.inactivityTimeoutMs));
        connect(&m_inactivity, &QTimer::timeout, this,
                [this] { settle(HttpOutcome::TimedOut, QStringLiteral("no data in time")); });
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(std::max(1, request.deadlineMs));
        connect(&m_deadline, &QTimer::timeout, this,
                [this] { settle(HttpOutcome::DeadlineExceeded, QStringLiteral("deadline passed")); });

        // The bytes written are the bytes the server reads: no proxy in between.
        m_socket.setProxy(QNetworkProxy::NoProxy);
        // The read buffer bounds what the socket holds between reads; the reader bounds the body
        // as a whole.
        m_socket.setReadBufferSize(64 * 1024);
        connect(&m_socket, &QTcpSocket::connected, this, &Transfer::onConnected);
        connect(&m_socket, &QTcpSocket::readyRead, this, &Transfer::onData);
        connect(&m_socket, &QTcpSocket::disconnected, this, &Transfer::onClosed);
        connect(&m_socket, &QTcpSocket::errorOccurred, this, &Transfer::onError);
        // The inactivity timer also covers the connect; the deadline covers the whole transfer.
        m_inactivity.start();
        m_deadline.start();
        m_socket.connectToHost(request.host, request.port);
    }

private:
    void onConnected()
    {
        m_connected = true;
        // Restarted on connecting and on each read, so inactivity is measured from the last sign
        // of the server.
        m_inactivity.start();
        m_socket.write(m_requestBytes);
    }

    void onData()
    {
        m_inactivity.start();
        m_reader.feed(m_socket.readAll());
        checkReader();
    }

    void onClosed()
    {
        if (m_settled)
            return;
        // Bytes that came with the close are parsed before end() judges whether the reply is
        // whole.
        m_reader.feed(m_socket.readAll());
        m_reader.end();
        checkReader();
    }

    void onError(QAbstractSocket::SocketError error)
    {
        if (m_settled)
            return;
        // A remote close is handled as a close, so a body delimited by the close still completes;
        // m_settled makes only the first of disconnected and this error count.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            onClosed();
            return;
        }
        settle(outcomeOfSocketError(error, m_connected), m_socket.errorString());
    }

    void checkReader()
    {
        if (m_settled)
            return;
        switch (m_reader.state()) {
        case ReplyReader::State::Done:
            settle(HttpOutcome::Completed, QString());
            break;
        case ReplyReader::State::Failed:
            settle(m_reader.failure(), m_reader.detail());
            break;
        default:
            break;
        }
    }

    void settleLater(HttpOutcome outcome, const QString& detail)
    {
        // The timer is tied to this object, so it does not fire if the transfer was deleted first.
        QTimer::singleShot(0, this, [this, outcome, detail] { settle(outcome, detail); });
    }

    void stop()
    {
        // m_settled is set first and the socket's signals are detached from this object, so
        // nothing the abort emits settles again; deleteLater lets the running slot finish.
        m_settled = true;
        m_inactivity.stop();
        m_deadline.stop();
        m_socket.disconnect(this);
        m_socket.abort();
        deleteLater();
    }

    void settle(HttpOutcome outcome, const QString& detail)
    {
        if (m_settled)
            return;
        stop();
        HttpResult result;
        result.outcome = outcome;
        result.detail = detail;
        // The reader outlives stop, so its status and body are still there.
        result.status = m_reader.status();
        if (outcome == HttpOutcome::Completed)
            result.body = m_reader.takeBody();
        // m_hasContext tells a transfer made without a context from one whose context has since
        // been destroyed; only the latter skips the completion.
        if (!m_hasContext || m_context)
            m_done(result);
    }

    void cancelSilently()
    {
        if (!m_settled)
            stop();
    }

    QPointer<QObject> m_context;
    bool m_hasContext;
    HttpClient::Completion m_done;
    QByteArray m_requestBytes;
    QTcpSocket m_socket{this};
    QTimer m_inactivity{this};
    QTimer m_deadline{this};
    ReplyReader m_reader;
    bool m_connected = false;
    bool m_settled = false;
};

class TcpHttpClient : public HttpClient
{
public:
    void get(const HttpRequest& request, QObject* context, Completion done) override
    {
        // Transfers belong to the application object and go with it.
        if (!m_owner)
            m_owner = new QObject(QCoreApplication::instance());
        // The Transfer is not kept here: its owner holds it until it settles and deletes itself.
        new Transfer(m_owner, request, context, std::move(done));
    }

private:
    QPointer<QObject> m_owner;
};

} // namespace

HttpClient& systemHttpClient()
{
    // A function-local static: one client for the whole process, made on the first call.
    static TcpHttpClient client;
    return client;
}

const char* httpOutcomeName(HttpOutcome outcome)
{
    switch (outcome) {
    case HttpOutcome::Completed: return "Completed";
    case HttpOutcome::TimedOut: return "TimedOut";
    case HttpOutcome::DeadlineExceeded: return "DeadlineExceeded";
    case HttpOutcome::HostNotFound: return "HostNotFound";
    case HttpOutcome::ConnectionRefused: return "ConnectionRefused";
    case HttpOutcome::ConnectionDropped: return "ConnectionDropped";
    case HttpOutcome::NetworkUnavailable: return "NetworkUnavailable";
    case HttpOutcome::TooLarge: return "TooLarge";
    case HttpOutcome::ProtocolFailure: return "ProtocolFailure";
    case HttpOutcome::OtherFailure: return "OtherFailure";
    }
    // A value outside the listed outcomes gives "?".
    return "?";
}
