#pragma once
#include <QString>

// Where suggestions go: the publisher's web server, which serves the version file naming the
// recipient (the update check's server), and the mail domain after the recipient's "@".
// The server is the update check's (UpdateSite::publisher()); the mail domain's default comes
// from the build (DICT_MAIL_DOMAIN), and the environment variable of that name overrides it.
struct PublisherSettings
{
    QString host;
    quint16 port = 80;
    QString versionPath = QStringLiteral("/version_checking/versions.txt");
    QString mailDomain;

    static PublisherSettings current();
};
