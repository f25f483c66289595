#pragma once
#include <QString>

// Where suggestions go: the publisher's web server, which serves the version file naming the
// recipient, and the mail domain after the recipient's "@". Built-in defaults come from the
// build (DICT_PUBLISHER_HOST, DICT_MAIL_DOMAIN); the environment variables of the same names
// (and DICT_PUBLISHER_PORT) override them at run time.
struct PublisherSettings
{
    QString host;
    quint16 port = 80;
    QString versionPath = QStringLiteral("/version_checking/versions.txt");
    QString mailDomain;

    static PublisherSettings current();
};
