/*
 * Builds and queries one in-memory buffer holding the folded searchable text of every entry. load
 * checks the table layout, then reads rows in listing order through append. append folds each text
 * behind a NUL and records its accents at absolute offsets, while load stores each row's start,
 * its RecID and one contiguous row range per book, and finally samples byte frequencies. scan
 * builds one ScanPlan from a needle and those frequencies and runs it over each selected book
 * range in turn, so hits accumulate in listing order across books.
 */
#include "dictionary/ScanIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

bool fail(QString* why, const QString& text)
{
    if (why) *why = text;
    return false;
}

} // namespace

bool ScanIndex::foldText(const char* utf8, qsizetype size, QByteArray& out)
{
    // On failure the buffer is cut back to its earlier size, so out keeps only what it held before
    // the call.
    const qsizetype at = out.size();
    out.resize(at + ScanFolding::room(size));
    const qsizetype n = ScanFolding::fold(reinterpret_cast<const unsigned char*>(utf8), size, out.data() + at);
    out.resize(n < 0 ? at : at + n);
    return n >= 0;
}

std::optional<ScanIndex::Needle> ScanIndex::needleOf(const QString& pattern, int kind)
{
    return ScanFolding::needleOf(pattern, kind);
}

bool ScanIndex::append(const char* utf8, qsizetype size)
{
    // The extra byte is the NUL that ends the row.
    const std::size_t room = std::size_t(ScanFolding::room(size)) + 1;
    if (m_size + room > m_capacity) {
        // realloc moves a large block's pages rather than copying them, so the text never
        // needs twice its size while it grows.
        std::size_t capacity = std::max<std::size_t>(m_capacity + m_capacity / 4, 1 << 20);
        // Capacity grows by a quarter, to at least 1 MiB, and never below what this row needs; for
        // example 8 MiB becomes 10 MiB.
        capacity = std::max(capacity, m_size + room);
        // On success realloc has reused or freed the old block, so the old pointer is released,
        // not freed, before grown is taken; on failure m_text still owns the old block.
        char* grown = static_cast<char*>(std::realloc(m_text.get(), capacity));
        if (!grown)
            throw DatabaseError(QStringLiteral("out of memory for the searchable text"));
        (void)m_text.release();
        m_text.reset(grown);
        m_capacity = capacity;
    }
    // fold may record accents before it meets an invalid byte; this count lets those be dropped
    // again.
    const std::size_t accents = m_accents.offsets.size();
    // Offsets counted from m_size make the accent offsets absolute in the whole text, ascending as
    // rows are appended.
    const qsizetype n = ScanFolding::fold(reinterpret_cast<const unsigned char*>(utf8), size, m_text.get() + m_size,
                                          &m_accents, std::uint32_t(m_size));
    // m_size is left unchanged, so any partly folded bytes are overwritten by the next row.
    if (n < 0) {
        m_accents.offsets.resize(accents);
        m_accents.letters.resize(accents);
    }
    if (n < 0)
        return false;
    m_size += std::size_t(n);
    m_text.get()[m_size++] = '\0';
    return true;
}

std::unique_ptr<ScanIndex> ScanIndex::load(Database& db, const std::atomic<bool>* stop, QString* why)
{
    // Only a table clustered in listing order (a key of myBook, original, RecID, no rowid)
    // gives the plain statement's order for ties of book and headword.
    SqlStatement layout = db.query(QStringLiteral(
        "SELECT (SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = 'Dictionary'), "
        "(SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('Dictionary') "
        "WHERE pk > 0 ORDER BY pk))"));
    if (!layout.next() || layout.integer(0) != 1 || layout.text(1) != QStringLiteral("myBook,original,RecID")) {
        fail(why, QStringLiteral("entries not clustered in listing order"));
        return nullptr;
    }

    std::unique_ptr<ScanIndex> index(new ScanIndex);
    {
        // Entries are numbered from 1: the highest RecID is close to the number of rows.
        SqlStatement top = db.query(QStringLiteral("SELECT max(RecID) FROM Dictionary"));
        // A missing or negative maximum gives 0, and the cap of 2^26 keeps a very large RecID from
        // reserving huge vectors.
        const qint64 estimate = top.next() ? std::clamp<qint64>(top.integer(0), 0, 1 << 26) : 0;
        index->m_starts.reserve(size_t(estimate) + 1);
        index->m_ids.reserve(size_t(estimate));
    }
    // The empty first row writes the leading NUL, so every row, the first included, follows a NUL.
    if (!index->append("", 0))
        return nullptr;
    SqlStatement rows = db.query(QStringLiteral(
        "SELECT d.RecID, d.myBook, d.searchIn FROM [Dictionary] d, [books] b WHERE d.myBook=b.RecID "
        "ORDER BY d.myBook, d.original, d.RecID"));
    qint64 n = 0;
    while (rows.next()) {
        // The stop flag is read only once every 4096 rows.
        if ((++n & 4095) == 0 && stop && stop->load())
            return nullptr;
        const qint64 id = rows.integer(0);
        if (id < 0 || id > qint64(std::numeric_limits<std::uint32_t>::max())) {
            fail(why, QStringLiteral("RecID out of range"));
            return nullptr;
        }
        const int book = int(rows.integer(1));
        const QByteArray s = rows.utf8(2);
        // Refuses the row unless every offset, including m_size after this row and its NUL, still
        // fits in 32 bits.
        if (index->m_size + size_t(ScanFolding::room(s.size())) + 2 > std::numeric_limits<std::uint32_t>::max()) {
            fail(why, QStringLiteral("searchable text too large"));
            return nullptr;
        }
        // The index this entry takes in m_starts and m_ids.
        const auto row = std::uint32_t(index->m_ids.size());
        const auto start = std::uint32_t(index->m_size);
        // ^ and $ of the plain statement mean a row's ends only while no line break or NUL
        // sits inside its text.
        if (!index->append(s.constData(), s.size())) {
            fail(why, QStringLiteral("line break, NUL or invalid UTF-8 in a searchable text"));
            return nullptr;
        }
        // Rows arrive ordered by myBook, so each book's rows form one range; a new range opens
        // when the book changes, and its end moves past each row.
        if (index->m_books.empty() || index->m_books.back().book != book)
            index->m_books.push_back({book, row, row});
        index->m_books.back().end = row + 1;
        index->m_starts.push_back(start);
        index->m_ids.push_back(std::uint32_t(id));
    }
    // This closing entry makes starts[r + 1] - 1 the NUL ending row r for every row, the last one
    // included.
    index->m_starts.push_back(std::uint32_t(index->m_size));
    // Shrinks the buffer to the text, to at least one byte; if realloc fails, the larger block
    // stays and m_capacity still matches it.
    if (char* fitted = static_cast<char*>(std::realloc(index->m_text.get(), std::max<std::size_t>(index->m_size, 1)))) {
        (void)index->m_text.release();
        index->m_text.reset(fitted);
        index->m_capacity = std::max<std::size_t>(index->m_size, 1);
    }
    index->m_starts.shrink_to_fit();
    index->m_ids.shrink_to_fit();
    index->m_accents.offsets.shrink_to_fit();
    index->m_accents.letters.shrink_to_fit();

    // Rows are fetched back by RecID, so it must name one row.
    {
        // A copy is sorted so that m_ids keeps listing order.
        std::vector<std::uint32_t> sorted = index->m_ids;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
            fail(why, QStringLiteral("RecID not unique"));
            return nullptr;
        }
    }

    // Byte shares from a sample of the text, for choosing the rarest bytes of a needle.
    std::vector<std::uint64_t> counts(256);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(index->m_text.get());
    std::uint64_t sampled = 0;
    // Reads 4096 bytes from each 64 KiB; a 1 MiB text samples 16 blocks, 65,536 bytes in all.
    for (std::size_t at = 0; at < index->m_size; at += 16 * 4096) {
        const std::size_t end = std::min(index->m_size, at + 4096);
        for (std::size_t k = at; k < end; ++k)
            ++counts[text[k]];
        sampled += end - at;
    }
    for (int b = 0; b < 256; ++b)
        index->m_byteShare[b] = sampled ? double(counts[size_t(b)]) / double(sampled) : 0.0;
    return index;
}

qsizetype ScanIndex::memoryBytes() const
{
    return qsizetype(m_capacity + m_starts.capacity() * sizeof(std::uint32_t) + m_ids.capacity() * sizeof(std::uint32_t) +
                     m_books.capacity() * sizeof(BookRange) + m_accents.memoryBytes());
}

void ScanIndex::setKernel(ScanKernel kernel)
{
    const std::vector<ScanKernel> kernels = ScanKernels::available();
    // A kernel that available() does not list falls back to Plain.
    m_kernel = std::find(kernels.begin(), kernels.end(), kernel) != kernels.end() ? kernel : ScanKernel::Plain;
}

void ScanIndex::scan(const Needle& needle, const QList<int>& books, int keepIds, Hits& hits) const
{
    // hits is cleared first, so ids and totals from an earlier scan never carry over.
    hits = Hits();
    if (needle.bytes.isEmpty())
        return;
    const ScanPlan plan(needle, m_byteShare);
    const ScanRows rows{m_text.get(), m_size, m_starts.data(), m_ids.data(), &m_accents};
    for (const BookRange& range : m_books) {
        // Ranges are visited in m_books order, which is listing order; an empty books list scans
        // every book.
        if (!books.isEmpty() && !books.contains(range.book))
            continue;
        // The same hits object runs through every range, so keepIds and the total span all the
        // books scanned.
        plan.scan(m_kernel, rows, range.first, range.end, keepIds, hits);
    }
}
