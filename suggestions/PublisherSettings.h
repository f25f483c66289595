#pragma once
#include <QString>

// Where suggestions go: the publisher's web server, which serves the version file naming the
// recipient (the update check's server), and the mail domain after the recipient's "@".
// Built-in defaults come from the build (DICT_PUBLISHER_HOST, DICT_MAIL_DOMAIN); at run time
// DICT_UPDATE_HOST, DICT_UPDATE_PORT and DICT_MAIL_DOMAIN override them.
struct PublisherSettings
{
    QString host;
    quint16 port = 80;
    QString versionPath = QStringLiteral("/version_checking/versions.txt");
    QString mailDomain;

    static PublisherSettings current();
};
