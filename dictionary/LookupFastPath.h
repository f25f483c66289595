#pragma once

#include "dictionary/ScanIndex.h"
#include "platform/Database.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// One lookup answered from the in-memory searchable text: the same rows, count and order as
// the plain statement (SearchPattern::statement), found by one scan of a buffer, the page's
// rows then read by RecID.
class LookupFastPath
{
public:
    // The expression that, run over the ScanIndex buffer, matches once for every row that the
    // plain statement's condition for kind accepts: a row's ends are its NULs, so "^" becomes
    // "starts right after a NUL" and "$" "ends right before one".
    static QByteArray scanPattern(const QString& pattern, int kind);

    // The page of one lookup (columns as SearchPattern::statement). Runs on index when given
    // and the query suits it, otherwise SearchPattern::select. usedIndex (optional) tells which.
    // Throws DatabaseError.
    static Database::Page select(Database& db, const ScanIndex* index, const QString& query, int kind,
                                 const QList<int>& dictionaries, bool* usedIndex = nullptr);

    // The rows of ids, in that order, with the plain statement's columns.
    static Database::Rows rowsById(Database& db, const std::vector<qint64>& ids);
};

// What the lookup worker does once, right after opening its connection.
struct LookupPreparation
{
    std::unique_ptr<ScanIndex> index;   // nullptr: lookups run the statements
    QString damage;                     // not empty: the file failed its page check (the engine's words)

    // Checks every page of the file (a page that fails its check would otherwise read as
    // zeros and silently drop entries), then loads the index, both through a small page cache
    // so that neither leaves the file's pages in memory. A damaged file gets no index.
    // Throws DatabaseError (also when stop was raised and the connection interrupted).
    static LookupPreparation run(Database& db, const std::atomic<bool>& stop);
};
