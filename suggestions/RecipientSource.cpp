#include "suggestions/RecipientSource.h"

bool RecipientSource::isPlainLocalPart(const QString& localPart)
{
    if (localPart.isEmpty())
        return false;
    for (const QChar c : localPart) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'.' || u == u'_' || u == u'+' || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}
