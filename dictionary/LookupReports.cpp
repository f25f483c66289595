/*
 * Builds the lookup's two alerts: a damaged file names its file name in the title, with its full
 * path and the engine's findings in the body; a failed lookup beeps, then shows the query and the
 * engine's message.
 */
#include "dictionary/LookupReports.h"

#include "platform/Alerts.h"

#include <QFileInfo>

namespace LookupReports {

void damagedDatabase(const QString& path, const QString& detail)
{
    Alerts::messageBox(QStringLiteral("The dictionary file \u201C%1\u201D is damaged.").arg(QFileInfo(path).fileName()),
                       QStringLiteral("Lookups may miss entries or fail. Please install the application again.\r\r"
                                      "File: %1\r%2").arg(path, detail),
                       0, QString());
}

void failedLookup(const QString& query, const QString& error)
{
    Alerts::beep();
    Alerts::messageBox(QStringLiteral("The lookup of \u201C%1\u201D failed.").arg(query), error, 2, QString());
}

} // namespace LookupReports
