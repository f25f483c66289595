#pragma once
#include "platform/HttpClient.h"
#include "suggestions/PublisherSettings.h"
#include "suggestions/RecipientSource.h"

// Reads the recipient from the publisher's version file over HTTP: the whole reply is
// gathered by the HTTP client (bounded in size and time) and read once it is complete.
class VersionFileRecipients : public RecipientSource
{
public:
    VersionFileRecipients(HttpClient& http, PublisherSettings site);
    void lookUp(const RecipientRequest& request, QObject* context,
                std::function<void(const RecipientResult&)> done) override;

    // The recipient in a version file: the <senditem> value of the language section of the
    // product section, tabs removed; NotFound when absent or empty, BadLocalPart when it holds
    // anything but a plain local part.
    static RecipientResult readRecipient(const QByteArray& file, const QString& productTag, const QString& language);
    // The result for a finished request.
    static RecipientResult resultFor(const HttpResult& reply, const RecipientRequest& request);

    // Limits of one lookup.
    static constexpr int kInactivityMs = 45000;
    static constexpr int kDeadlineMs = 90000;
    static constexpr qint64 kMaxBytes = 256 * 1024;

private:
    HttpClient& m_http;
    PublisherSettings m_site;
};
