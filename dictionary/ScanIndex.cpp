#include "dictionary/ScanIndex.h"

#include "platform/TextScanner.h"

#include <algorithm>
#include <limits>

namespace {

bool fail(QString* why, const QString& text)
{
    if (why) *why = text;
    return false;
}

} // namespace

std::unique_ptr<ScanIndex> ScanIndex::load(Database& db, const std::atomic<bool>* stop, QString* why)
{
    // Only the layout whose table is clustered in listing order (the one with the candidate
    // keys) gives the plain statement's order for ties of book and headword.
    SqlStatement has = db.query(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='SearchKeys'"));
    if (!has.next() || has.integer(0) == 0) {
        fail(why, QStringLiteral("no candidate keys"));
        return nullptr;
    }

    std::unique_ptr<ScanIndex> index(new ScanIndex);
    std::vector<char>& text = index->m_text;
    text.push_back('\0');
    SqlStatement rows = db.query(QStringLiteral(
        "SELECT d.RecID, d.myBook, d.searchIn FROM [Dictionary] d, [books] b WHERE d.myBook=b.RecID "
        "ORDER BY d.myBook, d.original, d.RecID"));
    qint64 n = 0;
    while (rows.next()) {
        if ((++n & 4095) == 0 && stop && stop->load())
            return nullptr;
        const qint64 id = rows.integer(0);
        const int book = int(rows.integer(1));
        const QByteArray s = rows.utf8(2);
        // ^ and $ of the plain statement mean a row's ends only while no line break or NUL
        // sits inside its text.
        if (s.contains('\0') || s.contains('\n') || s.contains('\r')) {
            fail(why, QStringLiteral("line break in a searchable text"));
            return nullptr;
        }
        if (text.size() + size_t(s.size()) + 2 > std::numeric_limits<std::uint32_t>::max()) {
            fail(why, QStringLiteral("searchable text too large"));
            return nullptr;
        }
        const auto row = std::uint32_t(index->m_ids.size());
        if (index->m_books.empty() || index->m_books.back().book != book)
            index->m_books.push_back({book, row, row});
        index->m_books.back().end = row + 1;
        index->m_starts.push_back(std::uint32_t(text.size()));
        index->m_ids.push_back(id);
        text.insert(text.end(), s.constData(), s.constData() + s.size());
        text.push_back('\0');
    }
    index->m_starts.push_back(std::uint32_t(text.size() + 1));
    text.shrink_to_fit();
    index->m_starts.shrink_to_fit();
    index->m_ids.shrink_to_fit();

    // Rows are fetched back by RecID, so it must name one row.
    std::vector<qint64> sorted = index->m_ids;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        fail(why, QStringLiteral("RecID not unique"));
        return nullptr;
    }
    return index;
}

qsizetype ScanIndex::memoryBytes() const
{
    return qsizetype(m_text.capacity() + m_starts.capacity() * sizeof(std::uint32_t) +
                     m_ids.capacity() * sizeof(qint64) + m_books.capacity() * sizeof(BookRange));
}

bool ScanIndex::scan(const QByteArray& utf8Pattern, const QList<int>& books, int keepIds, Hits& hits,
                     QString* error) const
{
    hits = Hits();
    TextScanner scanner;
    if (!scanner.compile(utf8Pattern)) {
        if (error) *error = scanner.errorString();
        return false;
    }
    const char* data = m_text.data();
    for (const BookRange& range : m_books) {
        if (!books.isEmpty() && !books.contains(range.book))
            continue;
        // The subject ends after the range's last NUL, so matches never reach the next book.
        const qsizetype length = qsizetype(m_starts[range.end]);
        qsizetype at = qsizetype(m_starts[range.first]) - 1;
        auto row = m_starts.begin() + range.first;
        const auto rowsEnd = m_starts.begin() + range.end;
        while (at < length) {
            const qsizetype hit = scanner.find(data, length, at);
            if (hit == -1)
                break;
            if (hit < 0) {
                if (error) *error = scanner.errorString();
                return false;
            }
            // The row whose text holds the byte after the hit's first one (a match may begin
            // on the row's leading NUL).
            row = std::upper_bound(row, rowsEnd, std::uint32_t(hit + 1)) - 1;
            const auto r = size_t(row - m_starts.begin());
            if (hits.total < keepIds)
                hits.ids.push_back(m_ids[r]);
            ++hits.total;
            ++row;
            if (row == rowsEnd)
                break;
            at = qsizetype(*row) - 1;   // the next row's leading NUL
        }
    }
    return true;
}
