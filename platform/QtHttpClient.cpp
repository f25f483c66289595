#include "platform/HttpClient.h"
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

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

HttpOutcome outcomeOfError(QNetworkReply::NetworkError error, bool hasStatus)
{
    switch (error) {
    case QNetworkReply::NoError:
        return HttpOutcome::Completed;
    case QNetworkReply::HostNotFoundError:
        return HttpOutcome::HostNotFound;
    case QNetworkReply::ConnectionRefusedError:
        return HttpOutcome::ConnectionRefused;
    case QNetworkReply::RemoteHostClosedError:
        return HttpOutcome::ConnectionDropped;
    case QNetworkReply::TimeoutError:
        return HttpOutcome::TimedOut;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return HttpOutcome::NetworkUnavailable;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return HttpOutcome::ProtocolFailure;
    // An error status (404, 500, ...) is still a whole reply; the caller reads its body.
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return hasStatus ? HttpOutcome::Completed : HttpOutcome::ProtocolFailure;
    default:
        return HttpOutcome::OtherFailure;
    }
}

// One request in flight: the reply, the two timers and the completion, deleted when settled
// (a child of the manager, so one still waiting for its deferred delete goes with it).
class Transfer : public QObject
{
public:
    Transfer(QNetworkAccessManager& manager, const HttpRequest& request, QObject* context,
             HttpClient::Completion done)
        : QObject(&manager), m_request(request), m_context(context), m_hasContext(context != nullptr), m_done(std::move(done))
    {
        if (context)
            connect(context, &QObject::destroyed, this, [this] { cancelSilently(); });

        if (isReservedInvalidName(request.host)) {
            settleLater(HttpOutcome::HostNotFound, QStringLiteral("reserved name"));
            return;
        }
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(request.host);
        url.setPort(request.port);
        url.setPath(request.path.startsWith(u'/') ? request.path : u'/' + request.path);
        if (!url.isValid() || request.host.isEmpty()) {
            settleLater(HttpOutcome::OtherFailure, QStringLiteral("invalid address"));
            return;
        }

        QNetworkRequest r(url);
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        for (const auto& [name, value] : request.headers)
            r.setRawHeader(name, value);

        m_inactivity.setSingleShot(true);
        m_inactivity.setInterval(std::max(1, request.inactivityTimeoutMs));
        connect(&m_inactivity, &QTimer::timeout, this,
                [this] { settle(HttpOutcome::TimedOut, QStringLiteral("no data in time")); });
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(std::max(1, request.deadlineMs));
        connect(&m_deadline, &QTimer::timeout, this,
                [this] { settle(HttpOutcome::DeadlineExceeded, QStringLiteral("deadline passed")); });

        m_reply = manager.get(r);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Transfer::onHeader);
        connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::onData);
        connect(m_reply, &QNetworkReply::finished, this, &Transfer::onFinished);
        m_inactivity.start();
        m_deadline.start();
    }

    ~Transfer() override
    {
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
        }
    }

private:
    void onHeader()
    {
        m_inactivity.start();
        const QVariant len = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (len.isValid() && len.toLongLong() > m_request.maxBodyBytes)
            settle(HttpOutcome::TooLarge, QStringLiteral("announced body too large"));
    }

    void onData()
    {
        m_inactivity.start();
        readAvailable();
    }

    bool readAvailable()
    {
        const qint64 room = m_request.maxBodyBytes - m_body.size();
        m_body += m_reply->read(std::min(m_reply->bytesAvailable(), room + 1));
        if (m_body.size() > m_request.maxBodyBytes) {
            settle(HttpOutcome::TooLarge, QStringLiteral("body too large"));
            return false;
        }
        return true;
    }

    void onFinished()
    {
        if (m_settled || !readAvailable())
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        m_status = status.isValid() ? status.toInt() : 0;
        HttpOutcome outcome = outcomeOfError(m_reply->error(), status.isValid());
        // A connection closed before the announced length arrived can finish without an
        // error: a short body is never a whole reply (the length of an encoded body counts
        // the bytes before decoding, so it is not compared).
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (outcome == HttpOutcome::Completed && announced.isValid() && !m_reply->hasRawHeader("Content-Encoding")
            && m_body.size() < announced.toLongLong()) {
            settle(HttpOutcome::ConnectionDropped, QStringLiteral("connection closed inside the body"));
            return;
        }
        settle(outcome, m_reply->errorString());
    }

    void settleLater(HttpOutcome outcome, const QString& detail)
    {
        QTimer::singleShot(0, this, [this, outcome, detail] { settle(outcome, detail); });
    }

    void settle(HttpOutcome outcome, const QString& detail)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_inactivity.stop();
        m_deadline.stop();
        HttpResult result;
        result.outcome = outcome;
        result.detail = detail;
        if (m_reply) {
            m_reply->disconnect(this);
            const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            result.status = status.isValid() ? status.toInt() : 0;
            if (m_reply->isRunning())
                m_reply->abort();
        }
        if (outcome == HttpOutcome::Completed)
            result.body = std::move(m_body);
        deleteLater();
        if (!m_hasContext || m_context)
            m_done(result);
    }

    void cancelSilently()
    {
        m_settled = true;
        m_inactivity.stop();
        m_deadline.stop();
        deleteLater();
    }

    HttpRequest m_request;
    QPointer<QObject> m_context;
    bool m_hasContext;
    HttpClient::Completion m_done;
    QPointer<QNetworkReply> m_reply;
    QTimer m_inactivity;
    QTimer m_deadline;
    QByteArray m_body;
    int m_status = 0;
    bool m_settled = false;
};

class QtHttpClient : public HttpClient
{
public:
    void get(const HttpRequest& request, QObject* context, Completion done) override
    {
        // One manager per application object, released with it.
        if (!m_manager) {
            m_manager = new QNetworkAccessManager(QCoreApplication::instance());
            m_manager->setAutoDeleteReplies(false);
        }
        new Transfer(*m_manager, request, context, std::move(done));
    }

private:
    QPointer<QNetworkAccessManager> m_manager;
};

} // namespace

HttpClient& systemHttpClient()
{
    static QtHttpClient client;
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
    return "?";
}
