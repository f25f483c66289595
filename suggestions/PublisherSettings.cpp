/*
 * Fills the suggestion settings: host and port from UpdateSite::publisher(), and the mail domain
 * from the build default unless a non-empty DICT_MAIL_DOMAIN environment variable replaces it.
 */
#include "suggestions/PublisherSettings.h"

#include "update/VersionCheckClass.h"
#include <QtGlobal>

PublisherSettings PublisherSettings::current()
{
    PublisherSettings s;
    const UpdateSite site = UpdateSite::publisher();
    s.host = site.host;
    s.port = site.port;
    s.mailDomain = QStringLiteral(DICT_MAIL_DOMAIN_DEFAULT);
    const QString domain = qEnvironmentVariable("DICT_MAIL_DOMAIN");
    if (!domain.isEmpty())
        s.mailDomain = domain;
    return s;
}
