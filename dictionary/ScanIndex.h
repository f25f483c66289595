#pragma once

#include "platform/Database.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The searchable text (searchIn) of every entry held once in memory, in the order the lookup
// lists entries (book, headword, RecID), so a lookup scans one buffer at memory speed instead
// of stepping through the table row by row. Layout: "\0" row0 "\0" row1 "\0" ... rowN "\0";
// a row therefore begins right after a NUL and ends right before one.
// Immutable once loaded; used by one thread at a time.
class ScanIndex
{
public:
    // The first ids (RecID) of the rows a scan matched, and how many rows matched in all.
    struct Hits
    {
        std::vector<qint64> ids;
        qint64 total = 0;
    };

    // Reads the rows of db (best a connection with a small page cache, so loading leaves the
    // table's pages out of memory). nullptr, with the reason in *why, when the database does not
    // qualify (an older layout, a NUL or line break inside a searchable text, RecIDs that are
    // not unique) or when stop was raised. Throws DatabaseError when a read fails.
    static std::unique_ptr<ScanIndex> load(Database& db, const std::atomic<bool>* stop = nullptr,
                                           QString* why = nullptr);

    qsizetype rowCount() const { return qsizetype(m_ids.size()); }
    qsizetype memoryBytes() const;

    // Rows in whose text the compiled expression has a match, in order: a match starting at a
    // row's leading NUL counts for that row. books: the books to scan, empty for all.
    // keepIds: how many of the first ids to keep. false (and *error) when matching fails.
    bool scan(const QByteArray& utf8Pattern, const QList<int>& books, int keepIds, Hits& hits, QString* error) const;

private:
    struct BookRange
    {
        int book;
        std::uint32_t first;   // row range [first, end)
        std::uint32_t end;
    };
    ScanIndex() = default;

    std::vector<char> m_text;
    std::vector<std::uint32_t> m_starts;   // byte offset of each row's text, plus one past the end
    std::vector<qint64> m_ids;
    std::vector<BookRange> m_books;
};
