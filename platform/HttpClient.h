#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

// One HTTP GET: where to, what to send, and the limits that make every request end.
struct HttpRequest
{
    QString host;      // a name or a literal address; names under ".invalid" never resolve
    quint16 port = 80;
    QString path = QStringLiteral("/"); // begins with "/"
    // The User-Agent header's value, for example "Name/1.0 (English)"; empty: no such header.
    // Host and User-Agent are the only headers sent.
    QByteArray userAgent;
    // Silence allowed in any wait (connecting, the reply); every arrival of data restarts it.
    int inactivityTimeoutMs = 45000;
    // The whole request ends by then, however the data trickles in.
    int deadlineMs = 180000;
    // More body bytes than this end the request with TooLarge.
    qint64 maxBodyBytes = 1 << 20;
};

// How a request ended. Every network failure maps onto one of these explicitly.
enum class HttpOutcome {
    Completed,          // a whole reply arrived; status and body are set (any status, 404 too)
    TimedOut,           // inactivity time-out
    DeadlineExceeded,   // overall deadline
    HostNotFound,
    ConnectionRefused,
    ConnectionDropped,  // the connection broke or the server closed it before the reply was whole
    NetworkUnavailable, // no network access at all
    TooLarge,           // the body outgrew maxBodyBytes
    ProtocolFailure,    // not a readable HTTP reply
    OtherFailure,
};

struct HttpResult
{
    HttpOutcome outcome = HttpOutcome::OtherFailure;
    int status = 0;    // HTTP status when the reply's header arrived; else 0
    QByteArray body;   // the body when Completed; else empty
    QString detail;    // the network layer's own wording, for logs only
};

// Abstract HTTP GET. get() returns at once; `done` is called exactly once, later, on the
// event loop of the calling thread (never from inside get()), unless `context` is destroyed
// first, which cancels the request silently. Redirects are not followed. The body is taken
// in identity coding only: a reply with any other content coding is a ProtocolFailure.
class HttpClient
{
public:
    using Completion = std::function<void(const HttpResult&)>;
    virtual ~HttpClient() = default;
    virtual void get(const HttpRequest& request, QObject* context, Completion done) = 0;
};

// The system implementation (TcpHttpClient): one HTTP/1.1 exchange over a plain TCP socket,
// sending the request line, Host and User-Agent and nothing else. A process-wide instance
// serves the program; tests hand their own HttpClient to the code under test instead.
HttpClient& systemHttpClient();

// Short name of an outcome, for logs and test messages.
const char* httpOutcomeName(HttpOutcome outcome);
