#pragma once
#include "platform/Database.h"
#include <QString>

class BooksTable;

// The table "Dictionary": one row per entry.
//   RecID (unique, given in insertion order), original (<= 100 characters), translated (<= 400),
//   searchAlt (<= 255, "" when none), searchIn (stored: searchTextOf(original, translated,
//   searchAlt), <= 757), myBook (the RecID of the entry's row in "books").
// Rows are clustered by (myBook, original, RecID), the order the lookup lists them in; the
// index DictionaryRecID leads from a RecID back to its row.
class DicTable
{
public:
    static constexpr int kOriginalMax = 100;
    static constexpr int kTranslatedMax = 400;
    static constexpr int kSearchAltMax = 255;
    static constexpr int kSearchInMax = 757;

    DicTable(Database& db, BooksTable* books);

    QString Name() const { return QStringLiteral("Dictionary"); }

    // Adds one entry (database builder only). Texts longer than their field are cut at a
    // character boundary; searchIn is computed from the stored texts. Returns the new RecID.
    // Throws DatabaseError (e.g. book is not a RecID of "books").
    qint64 add(const QString& original, const QString& translated, const QString& searchAlt, qint64 book);

    // Number of entries.
    qint64 count();

private:
    Database& m_db;
    BooksTable* m_books;
    SqlStatement m_insert;
    qint64 m_nextId = 1;
};
