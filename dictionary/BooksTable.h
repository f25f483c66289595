#pragma once
#include "platform/Database.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The table "books": one row per dictionary.
//   RecID INTEGER PRIMARY KEY (the dictionary id everywhere), bookName (<= 50 characters),
//   fileName (<= 50), modifyDate (ISO date and time "yyyy-MM-dd HH:mm:ss").
// The two built-in books carry kMainDictionary / kPhraseBook as both bookName and fileName.
class BooksTable
{
public:
    static constexpr int kNameMax = 50;
    static QString kMainDictionary() { return QStringLiteral("Main Dictionary"); }
    static QString kPhraseBook() { return QStringLiteral("Phrase Book"); }

    explicit BooksTable(Database& db);

    QString Name() const { return QStringLiteral("books"); }

    // Adds a dictionary taken from a file (database builder only): the file's name as both
    // bookName and fileName, its modification date as modifyDate. Returns the new RecID.
    qint64 add(const QString& filePath);
    // Adds a dictionary with an explicit display name and source file name.
    qint64 add(const QString& bookName, const QString& fileName, const QDateTime& modifyDate);

    // Appends the names and ids of every dictionary except the two built-in books (told by
    // fileName), in ascending RecID order. Keeps what the lists already hold.
    // Throws DatabaseError when the database is not open or the query fails.
    void getList(QStringList& names, QList<int>& ids);

private:
    Database& m_db;
    SqlStatement m_insert;
};
