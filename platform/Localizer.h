#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Localised-string lookup: text registered under a key for the interface language in
// effect, or the caller's English default. Tables are UTF-8 "key=value" files, one per
// language, shipped as Qt resources under ":/locales/<Language>.txt" (see parseTable).
// English needs no table. Safe to call from any thread.
class Localizer
{
public:
    // The registered text for key, or englishDefault when the current table has none.
    static QString lookup(const QString& key, const QString& englishDefault);

    // Selects the interface language (its English name, e.g. "English", "Italian") and
    // loads ":/locales/<language>.txt". Returns false when no such table exists; lookups
    // then yield the English defaults. "English" without a table is normal.
    static bool setLanguage(const QString& language);
    static QString language();

    // Replaces the current table (tests, or tables from elsewhere).
    static void installTable(const QHash<QString, QString>& table);
    static void clearTable();
    // Loads a table file (any path, including ":/..."); false when it cannot be read.
    static bool loadTableFile(const QString& path);

    // Table format, UTF-8: one "key=value" per line; the key ends at the first '=';
    // the value is taken as is up to the line end (LF or CRLF), with the escapes
    // \r \n \t \\ ; blank lines and lines starting with '#' are ignored.
    static QHash<QString, QString> parseTable(const QByteArray& utf8);
};
