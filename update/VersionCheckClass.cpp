/*
 * Runs one fetch of the version file through the shared HttpClient. CallCheckForUpdate fills empty
 * settings from the UpdateSite and the defaults, then sends the request. finish then reads the
 * reply's offer and raises one of the two signals through UpdateAvailable or Error. The update
 * fields are overwritten only once an offer has been read, so a failed exchange leaves their
 * previous values in place.
 */
#include "update/VersionCheckClass.h"
#include "platform/HttpClient.h"
#include "update/UpdateResult.h"
#include "update/VersionFile.h"

UpdateSite UpdateSite::withEnvironment(UpdateSite edition)
{
    const QString host = qEnvironmentVariable("DICT_UPDATE_HOST");
    if (!host.isEmpty())
        edition.host = host;
    bool ok = false;
    // toInt leaves ok false for a non-number. "70000" parses but lies outside 1 to 65535, so the
    // edition's port stays.
    const int port = qEnvironmentVariable("DICT_UPDATE_PORT").toInt(&ok);
    if (ok && port > 0 && port <= 65535)
        edition.port = quint16(port);
    return edition;
}

UpdateSite UpdateSite::publisher()
{
    return withEnvironment({QStringLiteral(DICT_PUBLISHER_HOST_DEFAULT), 80});
}

VersionCheckClass::VersionCheckClass(HttpClient& http, UpdateSite site, QObject* parent)
    : QObject(parent), m_http(http), m_site(std::move(site))
{
}

void VersionCheckClass::CallCheckForUpdate()
{
    // Each empty or zero field takes its default here, so a value set before the call wins. The
    // defaults then stay in the fields for later calls.
    if (siteHost.isEmpty())
        siteHost = m_site.host;
    if (siteAddress.isEmpty())
        siteAddress = QStringLiteral("version_checking/versions.txt");
    if (sitePort == 0)
        sitePort = m_site.port;
    if (siteTimeout == 0)
        siteTimeout = kDefaultTimeoutMs;

    HttpRequest request;
    request.host = siteHost;
    request.port = quint16(sitePort);
    request.path = u'/' + siteAddress;
    request.userAgent = (productName + u'/' + productVersion + QStringLiteral(" (") + productLocalization + u')').toUtf8();
    request.inactivityTimeoutMs = siteTimeout;
    // With the default 45000 ms of allowed silence, the whole exchange is cut off after 180000 ms.
    request.deadlineMs = siteTimeout * kDeadlineFactor;
    request.maxBodyBytes = kMaxReplyBytes;
    m_http.get(request, this, [this](const HttpResult& result) { finish(result); });
}

void VersionCheckClass::finish(const HttpResult& result)
{
    // The status line is not examined: an error page simply lacks the sections.
    if (result.outcome != HttpOutcome::Completed) {
        Error(UpdateResult::codeFor(result.outcome));
        return;
    }
    const auto offer = VersionFile::readOffer(result.body, productTag, productLocalization);
    if (!offer) {
        Error(UpdateResult::VersionFileError);
        return;
    }
    updateVersion = QString::fromUtf8(offer->version);
    updateURL = QString::fromUtf8(offer->downloadUrl);
    updateTitle = QString::fromUtf8(offer->title);
    updateText = QString::fromUtf8(offer->text);
    if (VersionFile::isNewer(offer->version, productVersion.toUtf8()))
        UpdateAvailable();
    else
        Error(UpdateResult::NoUpdate);
}

void VersionCheckClass::UpdateAvailable()
{
    emit CallUpdateAvailable();
}

void VersionCheckClass::Error(int code)
{
    emit CallError(code);
}
