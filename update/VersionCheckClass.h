#pragma once
#include <QObject>
#include <QString>

class HttpClient;
struct HttpResult;

// The publisher's web server that serves the version file.
struct UpdateSite
{
    QString host;
    quint16 port = 80;

    // `edition` with DICT_UPDATE_HOST / DICT_UPDATE_PORT from the environment put over it
    // (for tests and trials); a port that is not a number from 1 to 65535 is ignored.
    static UpdateSite withEnvironment(UpdateSite edition);
    // The publisher's server of this build (port 80), with the environment put over it.
    static UpdateSite publisher();
};

// One version-file exchange: fetches the version file, reads this product's offer for one
// language and compares its version with the running one. Ends with exactly one signal:
// CallUpdateAvailable (the update fields are set) or CallError(code) with a code of
// UpdateResult (0: nothing newer). Deleting the checker cancels a running exchange silently.
class VersionCheckClass : public QObject
{
    Q_OBJECT
public:
    // `site` stands in for an empty siteHost and a sitePort of 0.
    VersionCheckClass(HttpClient& http, UpdateSite site, QObject* parent = nullptr);

    QString siteAddress;          // path without the leading "/"; empty: version_checking/versions.txt
    QString siteHost;             // empty: the site's host
    QString productName;          // sent in the User-Agent header
    QString productVersion;       // the running version
    QString productLocalization;  // language section to read; the User-Agent's comment
    int sitePort = 0;             // 0: the site's port
    QString productTag;           // product section to read
    QString updateVersion;        // results, kept as they were when the file is unreadable
    QString updateURL;
    QString updateText;
    int siteTimeout = 0;          // ms of silence allowed in any wait; 0: 45000
    QString updateTitle;

    // Starts one exchange and returns at once; the result arrives on the event loop.
    void CallCheckForUpdate();
    // Report the result (raise the signals).
    void UpdateAvailable();
    void Error(int code);

    static constexpr int kDefaultTimeoutMs = 45000;
    // The exchange ends by then even when data keep trickling in.
    static constexpr int kDeadlineFactor = 4;
    // A version file is a few kilobytes; a longer reply is not one.
    static constexpr qint64 kMaxReplyBytes = 1 << 20;

signals:
    void CallError(int code);
    void CallUpdateAvailable();

private:
    void finish(const HttpResult& result);

    HttpClient& m_http;
    UpdateSite m_site;
};
