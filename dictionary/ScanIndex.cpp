#include "dictionary/ScanIndex.h"

#include "dictionary/SearchPattern.h"
#include "dictionary/TextFolding.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

bool fail(QString* why, const QString& text)
{
    if (why) *why = text;
    return false;
}

// The bytes that may stand before a word start and after a word end (besides a row's NUL).
constexpr char kBefore[] = {'\0', ' ', '(', '?', '.', ',', ';'};
constexpr char kAfter[] = {'\0', ' ', ')', '?', '.', ',', ';'};

int putUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// Writes c as the folded text holds it: UTF-8, except kana and CJK punctuation (U+3000 to
// U+30FF), which take two bytes instead of three: 0xF8 to 0xFB (never in UTF-8) for the block of
// 64 code points, then a continuation byte. Like UTF-8, a character's first byte is never one
// of the bytes that continue a character, and no byte of a multi-byte character is ASCII.
int putScanChar(char32_t c, char* out)
{
    if (c >= 0x3000 && c <= 0x30FF) {
        out[0] = char(0xF8 + ((c - 0x3000) >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    return putUtf8(c, out);
}

// Room that folding size bytes may need: a code point never grows by more than half its bytes.
constexpr qsizetype foldRoom(qsizetype size) { return size + size / 2 + 4; }

// Folds size bytes of UTF-8 into out (foldRoom(size) bytes); the bytes written, or -1 for a
// NUL, a line break or invalid UTF-8.
qsizetype foldInto(const unsigned char* in, qsizetype size, char* out)
{
    char* o = out;
    qsizetype i = 0;
    while (i < size) {
        // Eight plain ASCII bytes at once: no byte from 0x80, none below 0x0E (NUL, line
        // breaks), no capital letter.
        if (i + 8 <= size) {
            std::uint64_t w;
            std::memcpy(&w, in + i, 8);
            constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
            const std::uint64_t below0E = (w - ones * 0x0E) & ~w & highs;
            const std::uint64_t capital = (w + ones * (0x7F - 0x40)) & ~(w + ones * (0x7F - 0x5A)) & highs;
            if (((w & highs) | below0E | capital) == 0) {
                std::memcpy(o, in + i, 8);
                o += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char b = in[i];
        if (b < 0x80) {
            if (b == 0 || b == '\n' || b == '\r')
                return -1;
            *o++ = (b >= 'A' && b <= 'Z') ? char(b + 32) : char(b);
            ++i;
            continue;
        }
        // Kana and CJK ideographs (E3 to E9 lead bytes, U+3000 to U+9FFF) have no case and no
        // accent: kana shortened, ideographs copied as they are once checked.
        if (b >= 0xE3 && b <= 0xE9 && i + 3 <= size && (in[i + 1] & 0xC0) == 0x80 && (in[i + 2] & 0xC0) == 0x80) {
            if (b == 0xE3 && in[i + 1] <= 0x83) {
                o += putScanChar(0x3000 | char32_t((in[i + 1] & 0x3F) << 6) | char32_t(in[i + 2] & 0x3F), o);
            } else {
                std::memcpy(o, in + i, 3);
                o += 3;
            }
            i += 3;
            continue;
        }
        char32_t c;
        int len;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            c = b & 0x07;
        } else {
            return -1;
        }
        if (i + len > size)
            return -1;
        for (int k = 1; k < len; ++k) {
            const unsigned char t = in[i + k];
            if ((t & 0xC0) != 0x80)
                return -1;
            c = (c << 6) | (t & 0x3F);
        }
        if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return -1;
        o += putScanChar(scanFoldOf(c), o);
        i += len;
    }
    return o - out;
}

bool inSet(unsigned char b, const char* set, int n)
{
    for (int k = 0; k < n; ++k)
        if (b == static_cast<unsigned char>(set[k]))
            return true;
    return false;
}

// What one byte offset of a match (relative to its start, -1 and the needle's length for the
// word edges) must hold: one of up to seven bytes.
struct ByteSet
{
    int offset = 0;
    char bytes[7] = {};
    int count = 0;
};

// Whether needle matches at p (the bytes around p are inside the text).
bool matchesAt(const ScanIndex::Needle& needle, const char* text, std::size_t p)
{
    const char* at = text + p;
    const qsizetype m = needle.bytes.size();
    if (needle.wordStart && !inSet(static_cast<unsigned char>(at[-1]), kBefore, 7))
        return false;
    if (needle.wordEnd && !inSet(static_cast<unsigned char>(at[m]), kAfter, 7))
        return false;
    const char* want = needle.bytes.constData();
    qsizetype from = 0;
    for (const int ss : needle.eitherSs) {
        if (std::memcmp(at + from, want + from, size_t(ss - from)) != 0)
            return false;
        if (!((at[ss] == 's' && at[ss + 1] == 's') || (at[ss] == '\xC3' && at[ss + 1] == '\x9F')))
            return false;
        from = ss + 2;
    }
    return std::memcmp(at + from, want + from, size_t(m - from)) == 0;
}


// The byte sets a candidate match start must satisfy before the whole needle is compared.
struct Filter
{
    static constexpr int kMaxSets = 5;
    ByteSet sets[kMaxSets];
    int count = 0;
    alignas(32) char repeated[kMaxSets][7][32];   // each byte of each set, 32 times over
    // A set of more than two bytes, all below 0x80, by its bytes' halves: byte x is in set k
    // when lowHalf[k][x & 15] & highHalf[x >> 4] (tables twice over, for 32-byte shuffles).
    alignas(32) char lowHalf[kMaxSets][32];
    alignas(32) char highHalf[32];

    void prepare()
    {
        std::memset(lowHalf, 0, sizeof lowHalf);
        std::memset(highHalf, 0, sizeof highHalf);
        for (int h = 0; h < 8; ++h)
            highHalf[h] = highHalf[h + 16] = char(1 << h);
        for (int k = 0; k < count; ++k)
            for (int b = 0; b < sets[k].count; ++b) {
                const auto x = static_cast<unsigned char>(sets[k].bytes[b]);
                std::memset(repeated[k][b], sets[k].bytes[b], 32);
                if (x < 0x80) {
                    lowHalf[k][x & 15] = char(lowHalf[k][x & 15] | (1 << (x >> 4)));
                    lowHalf[k][(x & 15) + 16] = lowHalf[k][x & 15];
                }
            }
    }
    bool byHalves(int k) const
    {
        if (sets[k].count <= 2)
            return false;
        for (int b = 0; b < sets[k].count; ++b)
            if (static_cast<unsigned char>(sets[k].bytes[b]) >= 0x80)
                return false;
        return true;
    }
};

bool passes(const Filter& f, const char* at)
{
    for (int k = 0; k < f.count; ++k)
        if (!inSet(static_cast<unsigned char>(at[f.sets[k].offset]), f.sets[k].bytes, f.sets[k].count))
            return false;
    return true;
}

// The candidate starts among the 32 at p, as bits (bit k: p + k), by the filter; one of these
// reads the bytes p + offset to p + offset + 31 of each set.
struct ScalarMask
{
    const Filter& f;
    std::uint32_t operator()(const char* text, std::size_t p) const
    {
        std::uint32_t mask = 0;
        for (int k = 0; k < 32; ++k)
            if (passes(f, text + p + std::size_t(k)))
                mask |= 1u << k;
        return mask;
    }
    // The NUL bytes (row ends) among the 32 at p, as bits.
    static std::uint32_t nuls(const char* text, std::size_t p)
    {
        std::uint32_t mask = 0;
        for (int k = 0; k < 32; ++k)
            if (text[p + std::size_t(k)] == '\0')
                mask |= 1u << k;
        return mask;
    }
};

#if defined(__x86_64__) || defined(__i386__)
struct Avx2Mask
{
    const Filter& f;
    bool halves[Filter::kMaxSets] = {};
    explicit Avx2Mask(const Filter& filter) : f(filter)
    {
        for (int k = 0; k < f.count; ++k)
            halves[k] = f.byHalves(k);
    }
    __attribute__((target("avx2"))) std::uint32_t operator()(const char* text, std::size_t p) const
    {
        const __m256i low15 = _mm256_set1_epi8(15);
        const __m256i zero = _mm256_setzero_si256();
        __m256i all = _mm256_set1_epi8(char(0xFF));
        for (int k = 0; k < f.count; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p + f.sets[k].offset));
            if (halves[k]) {
                const __m256i lo = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(f.lowHalf[k])),
                                                       _mm256_and_si256(v, low15));
                // Bytes from 0x80 have no bit in the high table: shuffle gives 0 for them.
                const __m256i hi = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(f.highHalf)),
                                                       _mm256_and_si256(_mm256_srli_epi16(v, 4), low15));
                all = _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), zero), all);
                continue;
            }
            __m256i hit = _mm256_cmpeq_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(f.repeated[k][0])));
            for (int b = 1; b < f.sets[k].count; ++b)
                hit = _mm256_or_si256(
                    hit, _mm256_cmpeq_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(f.repeated[k][b]))));
            all = _mm256_and_si256(all, hit);
        }
        return unsigned(_mm256_movemask_epi8(all));
    }
    __attribute__((target("avx2"))) static std::uint32_t nuls(const char* text, std::size_t p)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p));
        return unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    }
};
#endif

#if defined(__SSE2__)
struct Sse2Mask
{
    const Filter& f;
    std::uint32_t half(const char* text, std::size_t p) const
    {
        __m128i all = _mm_set1_epi8(char(0xFF));
        for (int k = 0; k < f.count; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p + f.sets[k].offset));
            __m128i hit = _mm_cmpeq_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(f.repeated[k][0])));
            for (int b = 1; b < f.sets[k].count; ++b)
                hit = _mm_or_si128(hit,
                                   _mm_cmpeq_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(f.repeated[k][b]))));
            all = _mm_and_si128(all, hit);
        }
        return unsigned(_mm_movemask_epi8(all));
    }
    std::uint32_t operator()(const char* text, std::size_t p) const { return half(text, p) | (half(text, p + 16) << 16); }
    static std::uint32_t nuls(const char* text, std::size_t p)
    {
        const __m128i zero = _mm_setzero_si128();
        const auto low = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p)), zero)));
        const auto high = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p + 16)), zero)));
        return low | (high << 16);
    }
};
#endif

// One book's rows of a scan: the match starts lie in [lo, hi]; blocks of 32 starts from p while
// p + 31 <= blockEnd (their reads stay inside the text), the rest one by one.
struct RangeScan
{
    const ScanIndex::Needle& needle;
    const Filter& filter;
    bool filterDecides;          // the filter holds every byte of the needle and its edges
    const Filter* counting;      // one that does, if any
    const char* text;
    const std::uint32_t* starts;
    const std::uint32_t* ids;
    std::size_t lo, hi, blockEnd;
    std::uint32_t first, end;    // the rows
    int keepIds;
};

// The rows from the row starting at p to the range's end that hold a candidate, for a filter
// that decides. Per block of 32 bytes, with C the candidates and N the row ends (NUL): adding C
// to ~N carries each row's candidates through its run of non-NUL bits into the NUL that ends
// it, and no carry passes a NUL unset; the carry out of a block is a row still open with a
// candidate. (Candidates never sit on a NUL: the needle has none.)
template <class Mask>
inline qint64 countFrom(const RangeScan& r, const Filter& filter, std::size_t p)
{
    const Mask mask{filter};
    qint64 count = 0;
    std::uint64_t carry = 0;
    for (; p + 31 <= r.blockEnd; p += 32) {
        const std::uint32_t nul = Mask::nuls(r.text, p);
        const std::uint64_t sum = std::uint64_t(std::uint32_t(~nul)) + mask(r.text, p) + carry;
        count += __builtin_popcount(std::uint32_t(sum) & nul);
        carry = sum >> 32;
    }
    const std::size_t endNul = r.starts[r.end] - 1;
    for (; p <= endNul; ++p) {
        if (p <= r.hi && passes(filter, r.text + p))
            carry = 1;
        if (r.text[p] == '\0') {
            count += qint64(carry);
            carry = 0;
        }
    }
    return count;
}

// Counts the rows of one range where the needle matches (their first ids into hits): each
// block's candidate bits are checked in turn, and once a row matched, its remaining candidates
// are dropped and the scan goes on at the next row's first byte.
template <class Mask>
inline void scanRange(const RangeScan& r, const Mask& mask, ScanIndex::Hits& hits)
{
    std::uint32_t row = r.first;
    // Records the match at at; the next row's first byte.
    auto take = [&](std::size_t at) -> std::size_t {
        // The row holding at, searched forward from the last one in steps that double (the
        // next match is mostly a few rows on), then by halves within the last step.
        if (r.starts[row + 1] <= at) {
            std::uint32_t below = row + 1, step = 1;   // starts[below] <= at
            while (below + step < r.end && r.starts[below + step] <= at) {
                below += step;
                step *= 2;
            }
            const std::uint32_t above = std::min(below + step, r.end);   // starts[above] > at
            row = std::uint32_t(std::upper_bound(r.starts + below + 1, r.starts + above, std::uint32_t(at)) -
                                r.starts) - 1;
        }
        if (hits.total < r.keepIds)
            hits.ids.push_back(r.ids[row]);
        ++hits.total;
        ++row;
        return r.starts[row];
    };
    // Once the ids are kept, a needle that matched at least one row in 64 so far has the rest
    // counted without a check per candidate or a branch per row (countFrom).
    bool mayCount = r.counting != nullptr;
    const qint64 before = hits.total;
    std::size_t p = r.lo;
    while (p + 31 <= r.blockEnd) {
        std::uint32_t bits = mask(r.text, p);
        std::size_t next = p + 32;
        while (bits) {
            const std::size_t at = p + std::size_t(__builtin_ctz(bits));
            if (!r.filterDecides && !matchesAt(r.needle, r.text, at)) {
                bits &= bits - 1;
                continue;
            }
            const std::size_t rowEnd = take(at);
            if (mayCount && hits.total >= r.keepIds) {
                mayCount = false;
                if ((hits.total - before) * 64 >= qint64(row - r.first)) {
                    hits.total += countFrom<Mask>(r, *r.counting, rowEnd);
                    return;
                }
            }
            if (rowEnd >= p + 32) {
                next = rowEnd;
                break;
            }
            bits &= ~0u << (rowEnd - p);
        }
        p = next;
    }
    while (p <= r.hi) {
        if (!passes(r.filter, r.text + p) || (!r.filterDecides && !matchesAt(r.needle, r.text, p))) {
            ++p;
            continue;
        }
        p = take(p);
    }
}

void scanScalar(const RangeScan& r, const Filter& f, ScanIndex::Hits& hits)
{
    scanRange(r, ScalarMask{f}, hits);
}

#if defined(__SSE2__)
void scanSse2(const RangeScan& r, const Filter& f, ScanIndex::Hits& hits)
{
    scanRange(r, Sse2Mask{f}, hits);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"), flatten)) void scanAvx2(const RangeScan& r, const Filter& f, ScanIndex::Hits& hits)
{
    scanRange(r, Avx2Mask(f), hits);
}
#endif

using ScanRange = void (*)(const RangeScan&, const Filter&, ScanIndex::Hits&);

ScanRange rangeScanner()
{
#if defined(__x86_64__) || defined(__i386__)
    static const ScanRange chosen = __builtin_cpu_supports("avx2") ? scanAvx2 :
#if defined(__SSE2__)
                                                                   scanSse2;
#else
                                                                   scanScalar;
#endif
    return chosen;
#else
    return scanScalar;
#endif
}

} // namespace

bool ScanIndex::foldText(const char* utf8, qsizetype size, QByteArray& out)
{
    const qsizetype at = out.size();
    out.resize(at + foldRoom(size));
    const qsizetype n = foldInto(reinterpret_cast<const unsigned char*>(utf8), size, out.data() + at);
    out.resize(n < 0 ? at : at + n);
    return n >= 0;
}

std::optional<ScanIndex::Needle> ScanIndex::needleOf(const QString& pattern, int kind)
{
    Needle needle;
    const qsizetype n = pattern.size();
    char buf[4];
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = pattern.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < n) {
            // An escaped character: ASCII punctuation, matched as it is. Nothing else: an
            // escaped NUL would match across rows, an escaped letter is a class.
            const char16_t x = pattern.at(++i).unicode();
            if (x <= 0x20 || x >= 0x7F || QChar::isLetterOrNumber(x))
                return std::nullopt;
            needle.bytes.append(char(x));
            continue;
        }
        if (ch == QLatin1Char('(')) {
            const qsizetype close = pattern.indexOf(QLatin1Char(')'), i);
            if (close < 0)
                return std::nullopt;
            const QString group = pattern.mid(i + 1, close - i - 1);
            i = close;
            if (group == QStringLiteral("ss|ß")) {
                needle.eitherSs.push_back(int(needle.bytes.size()));
                needle.bytes.append("ss");
                continue;
            }
            // A group of one base letter and its accented forms: the folded text holds the base.
            const QStringList letters = group.split(QLatin1Char('|'));
            const QChar base = letters.first().isEmpty() ? QChar() : letters.first().at(0);
            if (letters.first().size() != 1 || !QStringLiteral("aeiouncy").contains(base))
                return std::nullopt;
            for (const QString& l : letters)
                if (l.size() != 1 || scanFoldOf(l.at(0).unicode()) != base.unicode())
                    return std::nullopt;
            needle.bytes.append(char(base.unicode()));
            continue;
        }
        char32_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < n && pattern.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(ch, pattern.at(++i));
        if (c == 0 || QChar::isSurrogate(c))
            return std::nullopt;
        // A letter alone matches only its own case forms; where the folded text merges it with
        // others (an accent group's letter, ß) the scan cannot tell them apart.
        const char32_t f = scanFoldOf(c);
        if (f == U'ß' || (f < 0x80 && QByteArrayView("aeiouncy").contains(char(f))) || f != scanFoldOf(f))
            return std::nullopt;
        needle.bytes.append(buf, putScanChar(f, buf));
    }
    if (needle.bytes.isEmpty())
        return std::nullopt;
    switch (SearchPattern::normalizeKind(kind)) {
    case SearchPattern::Equal:
        needle.wordStart = needle.wordEnd = true;
        break;
    case SearchPattern::Contain:
        break;
    default:
        needle.wordStart = true;
        break;
    }
    return needle;
}

bool ScanIndex::append(const char* utf8, qsizetype size)
{
    const std::size_t room = std::size_t(foldRoom(size)) + 1;
    if (m_size + room > m_capacity) {
        // realloc moves a large block's pages rather than copying them, so the text never
        // needs twice its size while it grows.
        std::size_t capacity = std::max<std::size_t>(m_capacity + m_capacity / 4, 1 << 20);
        capacity = std::max(capacity, m_size + room);
        char* grown = static_cast<char*>(std::realloc(m_text.get(), capacity));
        if (!grown)
            throw DatabaseError(QStringLiteral("out of memory for the searchable text"));
        (void)m_text.release();
        m_text.reset(grown);
        m_capacity = capacity;
    }
    const qsizetype n = foldInto(reinterpret_cast<const unsigned char*>(utf8), size, m_text.get() + m_size);
    if (n < 0)
        return false;
    m_size += std::size_t(n);
    m_text.get()[m_size++] = '\0';
    return true;
}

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
    {
        // Entries are numbered from 1: the highest RecID is close to the number of rows.
        SqlStatement top = db.query(QStringLiteral("SELECT max(RecID) FROM Dictionary"));
        const qint64 estimate = top.next() ? std::clamp<qint64>(top.integer(0), 0, 1 << 26) : 0;
        index->m_starts.reserve(size_t(estimate) + 1);
        index->m_ids.reserve(size_t(estimate));
    }
    if (!index->append("", 0))
        return nullptr;
    SqlStatement rows = db.query(QStringLiteral(
        "SELECT d.RecID, d.myBook, d.searchIn FROM [Dictionary] d, [books] b WHERE d.myBook=b.RecID "
        "ORDER BY d.myBook, d.original, d.RecID"));
    qint64 n = 0;
    while (rows.next()) {
        if ((++n & 4095) == 0 && stop && stop->load())
            return nullptr;
        const qint64 id = rows.integer(0);
        if (id < 0 || id > qint64(std::numeric_limits<std::uint32_t>::max())) {
            fail(why, QStringLiteral("RecID out of range"));
            return nullptr;
        }
        const int book = int(rows.integer(1));
        const QByteArray s = rows.utf8(2);
        if (index->m_size + size_t(foldRoom(s.size())) + 2 > std::numeric_limits<std::uint32_t>::max()) {
            fail(why, QStringLiteral("searchable text too large"));
            return nullptr;
        }
        const auto row = std::uint32_t(index->m_ids.size());
        const auto start = std::uint32_t(index->m_size);
        // ^ and $ of the plain statement mean a row's ends only while no line break or NUL
        // sits inside its text.
        if (!index->append(s.constData(), s.size())) {
            fail(why, QStringLiteral("line break, NUL or invalid UTF-8 in a searchable text"));
            return nullptr;
        }
        if (index->m_books.empty() || index->m_books.back().book != book)
            index->m_books.push_back({book, row, row});
        index->m_books.back().end = row + 1;
        index->m_starts.push_back(start);
        index->m_ids.push_back(std::uint32_t(id));
    }
    index->m_starts.push_back(std::uint32_t(index->m_size));
    if (char* fitted = static_cast<char*>(std::realloc(index->m_text.get(), std::max<std::size_t>(index->m_size, 1)))) {
        (void)index->m_text.release();
        index->m_text.reset(fitted);
        index->m_capacity = std::max<std::size_t>(index->m_size, 1);
    }
    index->m_starts.shrink_to_fit();
    index->m_ids.shrink_to_fit();

    // Rows are fetched back by RecID, so it must name one row.
    {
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
                     m_books.capacity() * sizeof(BookRange));
}

void ScanIndex::scan(const Needle& needle, const QList<int>& books, int keepIds, Hits& hits) const
{
    hits = Hits();
    const auto m = std::size_t(needle.bytes.size());
    if (m == 0)
        return;

    // What each byte offset of a match must hold; the scan first looks for the two offsets
    // whose bytes are rarest in the text and checks the whole needle where both are found.
    std::vector<ByteSet> sets;
    if (needle.wordStart) {
        ByteSet s;
        s.offset = -1;
        std::memcpy(s.bytes, kBefore, 7);
        s.count = 7;
        sets.push_back(s);
    }
    for (std::size_t k = 0; k < m; ++k) {
        ByteSet s;
        s.offset = int(k);
        s.bytes[0] = needle.bytes.at(qsizetype(k));
        s.count = 1;
        for (const int ss : needle.eitherSs) {
            if (int(k) == ss) s.bytes[s.count++] = '\xC3';
            if (int(k) == ss + 1) s.bytes[s.count++] = '\x9F';
        }
        sets.push_back(s);
    }
    if (needle.wordEnd) {
        ByteSet s;
        s.offset = int(m);
        std::memcpy(s.bytes, kAfter, 7);
        s.count = 7;
        sets.push_back(s);
    }
    auto share = [this](const ByteSet& s) {
        double sum = 0;
        for (int k = 0; k < s.count; ++k)
            sum += m_byteShare[static_cast<unsigned char>(s.bytes[k])];
        return sum + 0.002 * s.count;   // each byte of a set costs a comparison
    };
    // The rarest two offsets, and a third while those two still let many starts through.
    std::vector<std::pair<double, std::size_t>> ranked;
    for (std::size_t k = 0; k < sets.size(); ++k)
        ranked.push_back({share(sets[k]), k});
    std::sort(ranked.begin(), ranked.end());
    Filter filter;
    double through = 1;
    for (const auto& [cost, k] : ranked) {
        if (filter.count == 3 || (filter.count == 2 && through < 1e-3))
            break;
        filter.sets[filter.count++] = sets[k];
        through *= cost;
    }
    filter.prepare();
    // Where a filter holds every byte set, a candidate is a match without a further check; not
    // with (ss|ß), whose two sets taken apart also pass "s" followed by the second byte of ß.
    const bool exact = needle.eitherSs.empty();
    const bool filterDecides = exact && filter.count == int(sets.size());
    // A short needle also gets a filter of all its offsets, to count the rows of a dense one.
    Filter whole;
    if (exact && sets.size() <= std::size_t(Filter::kMaxSets)) {
        for (const ByteSet& s : sets)
            whole.sets[whole.count++] = s;
        whole.prepare();
    }
    const Filter* counting = filterDecides ? &filter : whole.count ? &whole : nullptr;
    int maxOffset = 0;
    for (const ByteSet& s : sets)
        maxOffset = std::max(maxOffset, s.offset);
    const ScanRange scanner = rangeScanner();

    for (const BookRange& range : m_books) {
        if (!books.isEmpty() && !books.contains(range.book))
            continue;
        // Match starts p lie in [lo, hi]: the needle and its edges stay inside the range's rows.
        const std::size_t lo = m_starts[range.first];
        const std::size_t endNul = std::size_t(m_starts[range.end]) - 1;
        if (endNul < lo + m)
            continue;
        const std::size_t hi = endNul - m;
        // Blocks of 32 candidates read up to 31 bytes past a start and maxOffset beyond.
        const std::size_t blockEnd = m_size >= std::size_t(maxOffset) + 32 + 1
            ? std::min(hi, m_size - 1 - std::size_t(maxOffset)) : 0;
        const RangeScan r{needle, filter, filterDecides, counting, m_text.get(), m_starts.data(), m_ids.data(),
                          lo, hi, blockEnd, range.first, range.end, keepIds};
        scanner(r, filter, hits);
    }
}
