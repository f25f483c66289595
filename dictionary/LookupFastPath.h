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
// the plain statement (SearchPattern::statement), found by one scan of the folded text
// (ScanIndex), the page's rows then read by RecID.
class LookupFastPath
{
public:
    // The page of one lookup (columns as SearchPattern::statement). Runs on index when given
    // and the folded text can answer the query (ScanIndex::needleOf), otherwise
    // SearchPattern::select. usedIndex (optional) tells which.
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

    // Loads the index through a small page cache, so that loading leaves the file's pages out
    // of memory, then checks every page of the file (a page that fails its check would
    // otherwise read as zeros and silently drop entries). A damaged file keeps no index.
    // Throws DatabaseError (also when stop was raised and the connection interrupted).
    static LookupPreparation run(Database& db, const std::atomic<bool>& stop);

    // The two steps alone, so that lookups can be answered while the pages are checked.
    // loadIndex: the index (nullptr when the database does not qualify); the cache is left
    // small when there is an index, set back to room for the whole table otherwise.
    static std::unique_ptr<ScanIndex> loadIndex(Database& db, const std::atomic<bool>& stop);
    // checkPages: the page check's findings (the engine's words), empty for a sound file.
    // Raising stop, before or while it runs, ends it promptly with a DatabaseError that
    // isInterrupt(), and no findings.
    static QString checkPages(Database& db, const std::atomic<bool>& stop);
};
