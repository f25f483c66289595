/*
 * Checks a recipient local part one UTF-16 unit at a time against a small ASCII set, then checks
 * the whole address length once the mail domain is added.
 */
#include "suggestions/RecipientSource.h"

bool RecipientSource::isPlainLocalPart(const QString& localPart)
{
    // A leading "-" would make the address an option of the mail command.
    if (localPart.isEmpty() || localPart.size() > kMaxLocalPartLength || localPart.front() == u'-')
        return false;
    for (const QChar c : localPart) {
        // Any character outside ASCII fails the check, accented letters included.
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'.' || u == u'_' || u == u'+' || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

bool RecipientSource::isUsableLocalPart(const QString& localPart, const QString& mailDomain)
{
    // The 1 counts the "@"; for example, a 10-character local part with a 20-character domain
    // makes 31 characters, well under 254.
    return isPlainLocalPart(localPart) && localPart.size() + 1 + mailDomain.size() <= kMaxAddressLength;
}
