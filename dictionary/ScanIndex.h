#pragma once

#include "dictionary/ScanFolding.h"
#include "dictionary/ScanKernels.h"
#include "platform/Database.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

// The searchable text (searchIn) of every entry held once in memory, folded (ScanFolding: case,
// the accent groups' letters to their base letter; kana in two bytes), in the order the lookup lists entries
// (book, headword, RecID), so that a lookup is one search for plain bytes through one buffer at
// memory speed instead of a regular expression run row by row. Beside it, where an accented
// letter was folded to its base letter, so that a letter of a pattern that stands alone (as İ
// gives i) is told from the accented ones.
// Layout: "\0" row0 "\0" row1 "\0" ... rowN "\0"; a row begins right after a NUL and ends right
// before one. Its rows are fixed once loaded; used by one thread at a time.
class ScanIndex
{
public:
    // The first ids (RecID) of the rows a scan matched, and how many rows matched in all.
    using Hits = ScanHits;
    // A lookup pattern as the scan runs it over the folded text.
    using Needle = ScanNeedle;

    // See ScanFolding::needleOf.
    static std::optional<Needle> needleOf(const QString& pattern, int kind);

    // Appends the folded form of one searchable text to out; false for text with a NUL, a
    // line break or invalid UTF-8 (where the row's ends or its characters would not be the
    // statement's).
    static bool foldText(const char* utf8, qsizetype size, QByteArray& out);

    // Reads the rows of db (best a connection with a small page cache, so loading leaves the
    // table's pages out of memory). nullptr, with the reason in *why, when the database does not
    // qualify (an older layout, a searchable text foldText refuses, RecIDs that are not unique
    // or beyond 32 bits)
    // or when stop was raised. Throws DatabaseError when a read fails.
    static std::unique_ptr<ScanIndex> load(Database& db, const std::atomic<bool>* stop = nullptr,
                                           QString* why = nullptr);

    qsizetype rowCount() const { return qsizetype(m_ids.size()); }
    qsizetype memoryBytes() const;

    // Rows in whose folded text needle matches, in order. books: the books to scan, empty for
    // all. keepIds: how many of the first ids to keep.
    void scan(const Needle& needle, const QList<int>& books, int keepIds, Hits& hits) const;

    // The kernel scans run with: the fastest the processor has, unless set to another one it
    // has (one it lacks sets the plain kernel).
    ScanKernel kernel() const { return m_kernel; }
    void setKernel(ScanKernel kernel);

private:
    struct BookRange
    {
        int book;
        std::uint32_t first;   // row range [first, end)
        std::uint32_t end;
    };
    struct FreeText
    {
        void operator()(char* p) const { std::free(p); }
    };
    ScanIndex() = default;
    bool append(const char* utf8, qsizetype size);

    std::unique_ptr<char, FreeText> m_text;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::vector<std::uint32_t> m_starts;   // byte offset of each row's text, plus m_size
    std::vector<std::uint32_t> m_ids;      // RecID of each row
    std::vector<BookRange> m_books;
    double m_byteShare[256] = {};          // how often each byte occurs in the text, as a share
    ScanAccents m_accents;                 // the accented letters of the text
    ScanKernel m_kernel = ScanKernels::best();
};
