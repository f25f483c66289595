/*
 * Writes rows into the "books" table and reads back the dictionaries meant for the user. Both add
 * overloads share one prepared INSERT, which is created on first use and kept. getList runs a
 * fresh query on each call.
 */
#include "dictionary/BooksTable.h"
#include "dictionary/TextLimits.h"

#include <QFileInfo>

BooksTable::BooksTable(Database& db) : m_db(db) {}

qint64 BooksTable::add(const QString& filePath)
{
    const QFileInfo info(filePath);
    // The bare file name serves as both bookName and fileName. If the file has no valid
    // modification time, modifyDate is stored as NULL.
    return add(info.fileName(), info.fileName(), info.lastModified());
}

qint64 BooksTable::add(const QString& bookName, const QString& fileName, const QDateTime& modifyDate)
{
    // Names over 50 characters are cut. An invalid date is bound as a null QVariant, so modifyDate
    // becomes NULL rather than text.
    const QVariantList params{cutToCharacters(bookName, kNameMax), cutToCharacters(fileName, kNameMax),
                              modifyDate.isValid() ? QVariant(modifyDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                                   : QVariant()};
    if (!m_insert.isValid())
        m_insert = m_db.prepare(QStringLiteral("INSERT INTO books (bookName, fileName, modifyDate) VALUES (?, ?, ?)"));
    m_insert.execute(params);
    return m_db.lastInsertId();
}

void BooksTable::getList(QStringList& names, QList<int>& ids)
{
    // The built-in books are told apart by fileName, not bookName. An extra book displayed as
    // "Phrase Book" but with another file name is still listed.
    SqlStatement st = m_db.query(
        QStringLiteral("SELECT bookName, RecID FROM books WHERE fileName<>? AND fileName<>? ORDER BY RecID"),
        {kPhraseBook(), kMainDictionary()});
    while (st.next()) {
        names.append(st.text(0));
        ids.append(static_cast<int>(st.integer(1)));
    }
}
