#include "platform/TcpHttpClient.h"

#include "platform/HttpReplyReader.h"

#include <QCoreApplication>
#include <QNetworkProxy>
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
    host = host.toLower();
    while (host.endsWith(u'.'))
        host.chop(1);
    return host == u"invalid" || host.endsWith(u".invalid");
}

// A header value without the bytes that could end its line or the header block.
QByteArray headerValue(const QByteArray& value)
{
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
    if (request.host.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(request.host);
    url.setPort(request.port == 80 ? -1 : request.port);
    url.setPath(request.path.startsWith(u'/') ? request.path : u'/' + request.path);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QByteArray r = "GET " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\n";
    r += "Host: " + url.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    if (!request.userAgent.isEmpty())
        r += "User-Agent: " + headerValue(request.userAgent) + "\r\n";
    r += "\r\n";
    return r;
}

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
        if (context)
            connect(context, &QObject::destroyed, this, [this] { cancelSilently(); });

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
        m_inactivity.setInterval(std::max(1, request.inactivityTimeoutMs));
        connect(&m_inactivity, &QTimer::timeout, this,
                [this] { settle(HttpOutcome::TimedOut, QStringLiteral("no data in time")); });
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(std::max(1, request.deadlineMs));
        connect(&m_deadline, &QTimer::timeout, this,
                [this] { settle(HttpOutcome::DeadlineExceeded, QStringLiteral("deadline passed")); });

        // The bytes written are the bytes the server reads: no proxy in between.
        m_socket.setProxy(QNetworkProxy::NoProxy);
        m_socket.setReadBufferSize(64 * 1024);
        connect(&m_socket, &QTcpSocket::connected, this, &Transfer::onConnected);
        connect(&m_socket, &QTcpSocket::readyRead, this, &Transfer::onData);
        connect(&m_socket, &QTcpSocket::disconnected, this, &Transfer::onClosed);
        connect(&m_socket, &QTcpSocket::errorOccurred, this, &Transfer::onError);
        m_inactivity.start();
        m_deadline.start();
        m_socket.connectToHost(request.host, request.port);
    }

private:
    void onConnected()
    {
        m_connected = true;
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
        m_reader.feed(m_socket.readAll());
        m_reader.end();
        checkReader();
    }

    void onError(QAbstractSocket::SocketError error)
    {
        if (m_settled)
            return;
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
        case HttpReplyReader::State::Done:
            settle(HttpOutcome::Completed, QString());
            break;
        case HttpReplyReader::State::Failed:
            settle(m_reader.failure(), m_reader.detail());
            break;
        default:
            break;
        }
    }

    void settleLater(HttpOutcome outcome, const QString& detail)
    {
        QTimer::singleShot(0, this, [this, outcome, detail] { settle(outcome, detail); });
    }

    void stop()
    {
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
        result.status = m_reader.status();
        if (outcome == HttpOutcome::Completed)
            result.body = m_reader.takeBody();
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
    HttpReplyReader m_reader;
    bool m_connected = false;
    bool m_settled = false;
};

} // namespace

void TcpHttpClient::get(const HttpRequest& request, QObject* context, Completion done)
{
    // Transfers belong to the application object and go with it.
    if (!m_owner)
        m_owner = new QObject(QCoreApplication::instance());
    new Transfer(m_owner, request, context, std::move(done));
}

HttpClient& systemHttpClient()
{
    static TcpHttpClient client;
    return client;
}
