#include "suggestions/PublisherSettings.h"

#include <QtGlobal>

PublisherSettings PublisherSettings::current()
{
    PublisherSettings s;
    s.host = QStringLiteral(DICT_PUBLISHER_HOST_DEFAULT);
    s.mailDomain = QStringLiteral(DICT_MAIL_DOMAIN_DEFAULT);
    const QString host = qEnvironmentVariable("DICT_UPDATE_HOST");
    if (!host.isEmpty())
        s.host = host;
    const QString domain = qEnvironmentVariable("DICT_MAIL_DOMAIN");
    if (!domain.isEmpty())
        s.mailDomain = domain;
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("DICT_UPDATE_PORT", &ok);
    if (ok && port > 0 && port < 65536)
        s.port = quint16(port);
    return s;
}
