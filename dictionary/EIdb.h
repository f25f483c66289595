#pragma once
#include "dictionary/BooksTable.h"
#include "dictionary/DicTable.h"
#include "platform/Database.h"
#include <QString>
#include <memory>

// The dictionary database: the tables "Dictionary" (dic) and "books" (booksT) in one
// encrypted file. The program opens the file read-only and never changes it; only the
// database builder creates and fills one.
class EIdb
{
public:
    // Not attached to a file: call Open.
    EIdb();
    // Creates a new, empty, encrypted database file at file with both tables, open for
    // writing (database builder). Throws DatabaseError when the file exists or cannot be made.
    explicit EIdb(const QString& file);
    ~EIdb();
    EIdb(const EIdb&) = delete;
    EIdb& operator=(const EIdb&) = delete;

    // Opens an existing database file read-only. Throws DatabaseError (missing file,
    // not a database, wrong key, a database without the dictionary's tables).
    void Open(const QString& file);
    bool isOpen() const { return m_db.isOpen(); }

    // The engine connection, for the lookup statement.
    Database& database() { return m_db; }

    DicTable* dic = nullptr;
    BooksTable* booksT = nullptr;

    // Schema of both tables (also used by the builder).
    static const char* schemaSql();

private:
    Database m_db;
    std::unique_ptr<BooksTable> m_books;
    std::unique_ptr<DicTable> m_dic;
};
