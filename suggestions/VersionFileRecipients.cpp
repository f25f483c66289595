/*
 * Looks up the suggestions recipient by fetching the publisher's version file over HTTP within
 * fixed time and size limits. It maps each HTTP outcome to a recipient status. On a complete
 * reply, it reads the first <senditem> value of the product and language section and checks that
 * it is a plain local part.
 */
#include "suggestions/VersionFileRecipients.h"

#include "update/VersionFile.h"

VersionFileRecipients::VersionFileRecipients(HttpClient& http, PublisherSettings site)
    : m_http(http), m_site(std::move(site))
{
}

void VersionFileRecipients::lookUp(const RecipientRequest& request, QObject* context,
                                   std::function<void(const RecipientResult&)> done)
{
    HttpRequest r;
    r.host = m_site.host;
    r.port = m_site.port;
    r.path = m_site.versionPath;
    r.userAgent = request.userAgent.toUtf8();
    r.inactivityTimeoutMs = kInactivityMs;
    r.deadlineMs = kDeadlineMs;
    r.maxBodyBytes = kMaxBytes;
    // The request is captured by value because the caller's reference may be gone by the time the
    // reply arrives.
    m_http.get(r, context, [request, done = std::move(done)](const HttpResult& reply) {
        done(resultFor(reply, request));
    });
}

RecipientResult VersionFileRecipients::resultFor(const HttpResult& reply, const RecipientRequest& request)
{
    using S = RecipientResult::Status;
    switch (reply.outcome) {
    case HttpOutcome::Completed:
        return readRecipient(reply.body, request.productTag, request.language);
    case HttpOutcome::TimedOut:
    case HttpOutcome::DeadlineExceeded:
        return {S::TimedOut, QString()};
    case HttpOutcome::HostNotFound:
    case HttpOutcome::ConnectionRefused:
    case HttpOutcome::ConnectionDropped:
    case HttpOutcome::NetworkUnavailable:
        return {S::NoConnection, QString()};
    // Every outcome not listed above is reported as NotFound.
    default:
        return {S::NotFound, QString()};
    }
}

RecipientResult VersionFileRecipients::readRecipient(const QByteArray& file, const QString& productTag,
                                                     const QString& language)
{
    using S = RecipientResult::Status;
    const auto values = VersionFile::readElements(file, productTag, language, {QByteArrayLiteral("senditem")});
    // A missing section or element and an empty first value all give NotFound; later values are
    // ignored.
    if (!values || values->isEmpty() || values->first().isEmpty())
        return {S::NotFound, QString()};
    const QString localPart = QString::fromUtf8(values->first());
    if (!RecipientSource::isPlainLocalPart(localPart))
        return {S::BadLocalPart, QString()};
    return {S::Found, localPart};
}
