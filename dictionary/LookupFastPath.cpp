/*
 * Answers one lookup either from the in-memory folded text or from the plain statement, and
 * prepares that index on its own connection. select asks ScanIndex for a needle built from the
 * query's pattern; when one exists it scans for at most kMaxDisplayed ids plus the total, and
 * rowsById reads those rows in hit order with one prepared statement. The preparation loads the
 * index under a small page cache, then runs the engine's page check, putting the connection's
 * cache and stop flag back afterwards. run chains the two and drops the index of a damaged file.
 */
#include "dictionary/LookupFastPath.h"

#include "dictionary/SearchPattern.h"

#include <optional>

Database::Rows LookupFastPath::rowsById(Database& db, const std::vector<qint64>& ids)
{
    Database::Rows rows;
    rows.reserve(ids.size());
    // The columns are in the plain statement's order (original, myBook, translated, bookName,
    // searchAlt), and LookupTask::runSelect reads them by these positions.
    SqlStatement st = db.prepare(QStringLiteral(
        "SELECT d.original, d.myBook, d.translated, b.bookName, d.searchAlt FROM [Dictionary] d, [books] b "
        "WHERE d.myBook=b.RecID AND d.RecID=?"));
    for (qint64 id : ids) {
        st.bind({id});
        // An id the scan found but the table no longer answers ends the lookup with a
        // DatabaseError rather than a shorter page, so rows and total stay consistent.
        if (!st.next())
            throw DatabaseError(QStringLiteral("entry %1 vanished").arg(id));
        Database::Row row;
        row.reserve(5);
        for (int c = 0; c < 5; ++c)
            row.push_back(st.text(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

Database::Page LookupFastPath::select(Database& db, const ScanIndex* index, const QString& query, int kind,
                                      const QList<int>& dictionaries, bool* usedIndex)
{
    // Cleared first, so the statement path reports false.
    if (usedIndex)
        *usedIndex = false;
    if (index) {
        // needleOf gives nothing when the folded text cannot answer this pattern and kind; the
        // statement path then answers.
        if (const std::optional<ScanIndex::Needle> needle = ScanIndex::needleOf(SearchPattern::makePattern(query), kind)) {
            ScanIndex::Hits hits;
            index->scan(*needle, dictionaries, SearchPattern::kMaxDisplayed, hits);
            if (usedIndex)
                *usedIndex = true;
            Database::Page page;
            // total counts every hit, while ids holds at most kMaxDisplayed of them.
            page.total = hits.total;
            page.rows = rowsById(db, hits.ids);
            return page;
        }
    }
    return SearchPattern::select(db, query, kind, dictionaries);
}

std::unique_ptr<ScanIndex> LookupPreparation::loadIndex(Database& db, const std::atomic<bool>& stop)
{
    SqlStatement size = db.query(QStringLiteral("PRAGMA cache_size"));
    const qint64 fullCache = size.next() ? size.integer(0) : 0;
    // In SQLite a negative cache size is in KiB, so loading reads the table through about 2 MiB of
    // pages instead of keeping them.
    db.exec(QStringLiteral("PRAGMA cache_size = -2048"));
    std::unique_ptr<ScanIndex> index;
    // A stop raised before loading leaves the index null.
    if (!stop.load())
        index = ScanIndex::load(db, &stop);
    if (!index && fullCache != 0)   // the statements scan the table: room for all of it
        db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(fullCache));
    // Frees the pages cached while loading.
    db.exec(QStringLiteral("PRAGMA shrink_memory"));
    return index;
}

QString LookupPreparation::checkPages(Database& db, const std::atomic<bool>& stop)
{
    // The stop flag ends the check at once, wherever it is raised, and leaves the connection
    // as it was once the check has ended.
    struct Stoppable
    {
        // setStopFlag hands back the flag it replaces; the destructor puts that flag back on every
        // exit, the interruption throw included.
        Database& db;
        const std::atomic<bool>* before;
        ~Stoppable() { db.setStopFlag(before); }
    } stoppable{db, db.setStopFlag(&stop)};
    SqlStatement size = db.query(QStringLiteral("PRAGMA cache_size"));
    const qint64 cache = size.next() ? size.integer(0) : 0;
    db.exec(QStringLiteral("PRAGMA cache_size = -2048"));
    QStringList problems;
    {
        SqlStatement check = db.query(QStringLiteral("PRAGMA cipher_integrity_check"));
        // At most five findings are kept.
        while (check.next() && problems.size() < 5)
            problems.append(check.text(0));
    }
    // Findings made while the reads were refused tell nothing about the file.
    if (stop.load())
        throw DatabaseError::interruption(QStringLiteral("page check interrupted"));
    db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(cache));
    db.exec(QStringLiteral("PRAGMA shrink_memory"));
    // Findings joined by newlines; empty when the check returned no rows.
    return problems.join(QLatin1Char('\n'));
}

LookupPreparation LookupPreparation::run(Database& db, const std::atomic<bool>& stop)
{
    LookupPreparation out;
    // Read before loadIndex shrinks the cache, so the full size can be restored if the index is
    // dropped.
    SqlStatement size = db.query(QStringLiteral("PRAGMA cache_size"));
    const qint64 fullCache = size.next() ? size.integer(0) : 0;
    std::optional<DatabaseError> failed;
    try {
        out.index = loadIndex(db, stop);
    } catch (const DatabaseError& e) {
        // After a stop, errors are interruptions: rethrown without a page check.
        if (stop.load())
            throw;
        failed = e;   // a damaged page, most likely: the page check tells
    }
    out.damage = checkPages(db, stop);
    // A sound file means the load error was not damage, so it is rethrown.
    if (out.damage.isEmpty() && failed)
        throw *failed;
    // A damaged file's index is dropped, and the statements get room for the whole table.
    if (!out.damage.isEmpty() && out.index) {
        out.index.reset();
        if (fullCache != 0)
            db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(fullCache));
    }
    return out;
}
