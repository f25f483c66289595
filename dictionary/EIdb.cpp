#include "dictionary/EIdb.h"
#include "dictionary/BooksTable.h"
#include "dictionary/DicTable.h"

const char* EIdb::schemaSql()
{
    return "CREATE TABLE books ("
           " RecID INTEGER PRIMARY KEY,"
           " bookName VARCHAR(50) NOT NULL,"
           " fileName VARCHAR(50) NOT NULL,"
           " modifyDate DATETIME);"
           // Entries are stored in the order the lookup lists them (book, headword), so its
           // ORDER BY needs no sort.
           "CREATE TABLE Dictionary ("
           " RecID INTEGER NOT NULL,"
           " original VARCHAR(100) NOT NULL,"
           " translated VARCHAR(400) NOT NULL DEFAULT '',"
           " searchAlt VARCHAR(255) NOT NULL DEFAULT '',"
           " searchIn VARCHAR(757) NOT NULL,"
           " myBook INTEGER NOT NULL REFERENCES books(RecID),"
           " PRIMARY KEY (myBook, original, RecID)) WITHOUT ROWID;"
           // The way from a RecID (the in-memory scan's hits) back to its entry.
           "CREATE INDEX DictionaryRecID ON Dictionary(RecID);";
}

EIdb::EIdb()
    : m_books(std::make_unique<BooksTable>(m_db)), m_dic(std::make_unique<DicTable>(m_db, m_books.get()))
{
    booksT = m_books.get();
    dic = m_dic.get();
}

EIdb::EIdb(const QString& file) : EIdb()
{
    m_db.create(file);
    m_db.execScript(QStringLiteral("PRAGMA foreign_keys = ON;") + QString::fromLatin1(schemaSql()));
}

EIdb::~EIdb() = default;

void EIdb::Open(const QString& file)
{
    m_db.openReadOnly(file);
    // An empty or foreign database opens as well: without the tables it is no dictionary.
    const Database::Rows tables = m_db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)"),
                                    {QStringLiteral("books"), QStringLiteral("Dictionary")});
    if (tables.size() != 2) {
        m_db.close();
        throw DatabaseError(QStringLiteral("%1 holds no dictionary").arg(file));
    }
}
