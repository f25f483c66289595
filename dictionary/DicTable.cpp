/*
 * Appends entries to "Dictionary" and counts them. The schema has no automatic RecID (WITHOUT
 * ROWID, composite key), so add hands out RecIDs itself from a counter it caches.
 */
#include "dictionary/DicTable.h"
#include "dictionary/TextFolding.h"
#include "dictionary/TextLimits.h"

DicTable::DicTable(Database& db, BooksTable* books) : m_db(db), m_books(books) {}

qint64 DicTable::add(const QString& original, const QString& translated, const QString& searchAlt, qint64 book)
{
    const QString o = cutToCharacters(original, kOriginalMax);
    const QString t = cutToCharacters(translated, kTranslatedMax);
    const QString a = cutToCharacters(searchAlt, kSearchAltMax);
    // searchIn is derived from the texts after they have been cut, then cut again to its own
    // limit, so it always matches what is stored.
    const QString in = cutToCharacters(searchTextOf(o, t, a), kSearchInMax);
    if (!m_insert.isValid()) {
        // On the first add, numbering continues after the largest existing RecID, e.g. max 41
        // gives 42. An empty table gives NULL and so 1. Later adds only advance the cached
        // counter.
        SqlStatement last = m_db.query(QStringLiteral("SELECT max(RecID) FROM Dictionary"));
        m_nextId = (last.next() ? last.integer(0) : 0) + 1;
        m_insert = m_db.prepare(QStringLiteral("INSERT INTO Dictionary (RecID, original, translated, searchAlt, "
                                             "searchIn, myBook) VALUES (?, ?, ?, ?, ?, ?)"));
    }
    const qint64 id = m_nextId;
    m_insert.execute({id, o, t, a, in, book});
    // The counter advances only when execute returns. After a throwing insert, the same id is
    // offered again.
    ++m_nextId;
    return id;
}

qint64 DicTable::count()
{
    SqlStatement st = m_db.query(QStringLiteral("SELECT count(*) FROM Dictionary"));
    return st.next() ? st.integer(0) : 0;
}
