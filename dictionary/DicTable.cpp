#include "dictionary/DicTable.h"
#include "dictionary/TextFolding.h"
#include "dictionary/TextLimits.h"

DicTable::DicTable(Database& db, BooksTable* books) : m_db(db), m_books(books) {}

qint64 DicTable::add(const QString& original, const QString& translated, const QString& searchAlt, qint64 book)
{
    const QString o = cutToCharacters(original, kOriginalMax);
    const QString t = cutToCharacters(translated, kTranslatedMax);
    const QString a = cutToCharacters(searchAlt, kSearchAltMax);
    const QString in = cutToCharacters(searchTextOf(o, t, a), kSearchInMax);
    if (!m_insert.isValid())
        m_insert = m_db.query(QStringLiteral(
            "INSERT INTO Dictionary (original, translated, searchAlt, searchIn, myBook) VALUES (?, ?, ?, ?, ?)"),
            {o, t, a, in, book});
    else
        m_insert.bind({o, t, a, in, book});
    while (m_insert.next()) {
    }
    return m_db.lastInsertId();
}

qint64 DicTable::count()
{
    SqlStatement st = m_db.query(QStringLiteral("SELECT count(*) FROM Dictionary"));
    return st.next() ? st.integer(0) : 0;
}
