#include "dictionary/ScanKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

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

// Whether needle matches at p (the bytes around p are inside the text; accents: the text's).
bool matchesAt(const ScanNeedle& needle, const char* text, std::size_t p, const ScanAccents* accents)
{
    const char* at = text + p;
    const qsizetype m = needle.bytes.size();
    if (needle.wordStart && !inSet(static_cast<unsigned char>(at[-1]), ScanFolding::kBefore, 7))
        return false;
    if (needle.wordEnd && !inSet(static_cast<unsigned char>(at[m]), ScanFolding::kAfter, 7))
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
    if (std::memcmp(at + from, want + from, size_t(m - from)) != 0)
        return false;
    for (const ScanNeedle::Letter& letter : needle.letters)
        if ((accents ? accents->at(p + std::size_t(letter.offset)) : U'\0') != letter.folded)
            return false;
    return true;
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

// The set bits of x. Without the processor's own instruction, __builtin_popcount is a call into
// the compiler's library, which a kernel's loop would make once per block, its vector
// registers saved and restored around each call.
inline int bitCount(std::uint32_t x)
{
#if defined(__POPCNT__) || !(defined(__x86_64__) || defined(__i386__))
    return __builtin_popcount(x);
#else
    x -= (x >> 1) & 0x55555555u;
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    return int((((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
#endif
}

// Eight bytes of text at at as a word, eight bytes side by side in one register (byte k of the
// text in bits 8k to 8k + 7).
inline std::uint64_t eightBytes(const char* at)
{
    std::uint64_t w;
    std::memcpy(&w, at, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}

constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

// The top bit of each byte of w that is 0, and no other bit (no carry passes between bytes).
inline std::uint64_t zeroBytes(std::uint64_t w)
{
    return ~(((w & kLow7) + kLow7) | w) & ~kLow7;
}

// The top bits of the eight bytes of w as the bits 0 to 7.
inline std::uint32_t topBits(std::uint64_t w)
{
    return std::uint32_t(((w >> 7) * 0x0102040810204080ull) >> 56);
}

// The candidate starts among the 32 at p, as bits (bit k: p + k), by the filter of N byte sets
// (filter.count); one of these reads the bytes p + offset to p + offset + 31 of each set. N is
// fixed per instance, so that the sets' loop is unrolled: a block then costs a few instructions,
// with no loop or index work between its loads and compares. The plain kernel compares eight
// bytes at a time in a 64-bit word, without a branch per byte.
template <int N>
struct ScalarMask
{
    const Filter& f;
    std::uint64_t repeated[N][7];   // each byte of each set, eight times over
    explicit ScalarMask(const Filter& filter) : f(filter)
    {
        for (int k = 0; k < N; ++k)
            for (int b = 0; b < f.sets[k].count; ++b)
                repeated[k][b] = kEachByte * static_cast<unsigned char>(f.sets[k].bytes[b]);
    }
    std::uint32_t operator()(const char* text, std::size_t p) const
    {
        std::uint32_t mask = 0;
        for (int w = 0; w < 4; ++w) {
            std::uint64_t all = ~std::uint64_t(0);
#pragma GCC unroll 8
            for (int k = 0; k < N; ++k) {
                const std::uint64_t v = eightBytes(text + p + std::size_t(8 * w + f.sets[k].offset));
                std::uint64_t hit = zeroBytes(v ^ repeated[k][0]);
                for (int b = 1; b < f.sets[k].count; ++b)
                    hit |= zeroBytes(v ^ repeated[k][b]);
                all &= hit;
            }
            mask |= topBits(all) << (8 * w);
        }
        return mask;
    }
    // The NUL bytes (row ends) among the 32 at p, as bits.
    static std::uint32_t nuls(const char* text, std::size_t p)
    {
        std::uint32_t mask = 0;
        for (int w = 0; w < 4; ++w)
            mask |= topBits(zeroBytes(eightBytes(text + p + std::size_t(8 * w)))) << (8 * w);
        return mask;
    }
    // The rows whose ends (NUL bytes) are the bits.
    static int rows(std::uint32_t bits) { return bitCount(bits); }
};

#if defined(__x86_64__) || defined(__i386__)
template <int N>
struct Avx2Mask
{
    const Filter& f;
    bool halves[N] = {};
    explicit Avx2Mask(const Filter& filter) : f(filter)
    {
        for (int k = 0; k < N; ++k)
            halves[k] = f.byHalves(k);
    }
    // The bytes of set k among the 32 at p, as a byte mask.
    __attribute__((target("avx2"), always_inline)) __m256i hits(int k, const char* text, std::size_t p) const
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p + f.sets[k].offset));
        if (halves[k]) {
            const __m256i low15 = _mm256_set1_epi8(15);
            const __m256i lo = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(f.lowHalf[k])),
                                                   _mm256_and_si256(v, low15));
            // Bytes from 0x80 have no bit in the high table: shuffle gives 0 for them.
            const __m256i hi = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(f.highHalf)),
                                                   _mm256_and_si256(_mm256_srli_epi16(v, 4), low15));
            return _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), _mm256_setzero_si256()),
                                    _mm256_set1_epi8(char(0xFF)));
        }
        __m256i hit = _mm256_cmpeq_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(f.repeated[k][0])));
        for (int b = 1; b < f.sets[k].count; ++b)
            hit = _mm256_or_si256(
                hit, _mm256_cmpeq_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(f.repeated[k][b]))));
        return hit;
    }
    __attribute__((target("avx2"))) std::uint32_t operator()(const char* text, std::size_t p) const
    {
        __m256i all = hits(0, text, p);
#pragma GCC unroll 8
        for (int k = 1; k < N; ++k)
            all = _mm256_and_si256(all, hits(k, text, p));
        return unsigned(_mm256_movemask_epi8(all));
    }
    __attribute__((target("avx2"))) static std::uint32_t nuls(const char* text, std::size_t p)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p));
        return unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    }
    __attribute__((target("avx2"))) static int rows(std::uint32_t bits) { return __builtin_popcount(bits); }
};
#endif

#if defined(__SSE2__)
template <int N>
struct Sse2Mask
{
    const Filter& f;
    explicit Sse2Mask(const Filter& filter) : f(filter) {}
    __m128i hits(int k, const char* text, std::size_t p) const
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p + f.sets[k].offset));
        __m128i hit = _mm_cmpeq_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(f.repeated[k][0])));
        for (int b = 1; b < f.sets[k].count; ++b)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(f.repeated[k][b]))));
        return hit;
    }
    std::uint32_t half(const char* text, std::size_t p) const
    {
        __m128i all = hits(0, text, p);
#pragma GCC unroll 8
        for (int k = 1; k < N; ++k)
            all = _mm_and_si128(all, hits(k, text, p));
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
    static int rows(std::uint32_t bits) { return bitCount(bits); }
};
#endif

// One book's rows of a scan: the match starts lie in [lo, hi]; blocks of 32 starts from p while
// p + 31 <= blockEnd (their reads stay inside the text), the rest one by one.
struct RangeScan
{
    const ScanNeedle& needle;
    const Filter& filter;
    bool filterDecides;          // the filter holds every byte of the needle and its edges
    const Filter* counting;      // one that does, if any
    const char* text;
    const std::uint32_t* starts;
    const std::uint32_t* ids;
    const ScanAccents* accents;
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
    const Mask mask(filter);
    qint64 count = 0;
    std::uint64_t carry = 0;
    for (; p + 31 <= r.blockEnd; p += 32) {
        const std::uint32_t nul = Mask::nuls(r.text, p);
        const std::uint64_t sum = std::uint64_t(std::uint32_t(~nul)) + mask(r.text, p) + carry;
        count += Mask::rows(std::uint32_t(sum) & nul);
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
// (count: countFrom over r.counting, with the kernel's masks.)
using RowCount = qint64 (*)(const RangeScan& r, std::size_t p);
template <class Mask>
inline void scanRange(const RangeScan& r, const Mask& mask, RowCount count, ScanHits& hits)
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
            if (!r.filterDecides && !matchesAt(r.needle, r.text, at, r.accents)) {
                bits &= bits - 1;
                continue;
            }
            const std::size_t rowEnd = take(at);
            if (mayCount && hits.total >= r.keepIds) {
                mayCount = false;
                if ((hits.total - before) * 64 >= qint64(row - r.first)) {
                    hits.total += count(r, rowEnd);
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
        if (!passes(r.filter, r.text + p) || (!r.filterDecides && !matchesAt(r.needle, r.text, p, r.accents))) {
            ++p;
            continue;
        }
        p = take(p);
    }
}

// Calls run.template operator()<N>() for N = count, the number of byte sets of a filter.
template <class Run>
inline auto bySets(int count, const Run& run)
{
    static_assert(Filter::kMaxSets == 5);
    switch (count) {
    case 1: return run.template operator()<1>();
    case 2: return run.template operator()<2>();
    case 3: return run.template operator()<3>();
    case 4: return run.template operator()<4>();
    default: return run.template operator()<5>();
    }
}

// A kernel: scanRange and countFrom over its masks (Mask<N> for a filter of N byte sets).
#define SCAN_KERNEL(ATTRIBUTES, NAME, MASK)                                                                      \
    ATTRIBUTES __attribute__((noinline)) qint64 NAME##Count(const RangeScan& r, std::size_t p)                     \
    {                                                                                                          \
        return bySets(r.counting->count, [&]<int N>() { return countFrom<MASK<N>>(r, *r.counting, p); });       \
    }                                                                                                          \
    ATTRIBUTES void NAME(const RangeScan& r, const Filter& f, ScanHits& hits)                                   \
    {                                                                                                          \
        bySets(f.count, [&]<int N>() { scanRange(r, MASK<N>(f), NAME##Count, hits); });                         \
    }

SCAN_KERNEL(, scanScalar, ScalarMask)
#if defined(__SSE2__)
SCAN_KERNEL(, scanSse2, Sse2Mask)
#endif
#if defined(__x86_64__) || defined(__i386__)
SCAN_KERNEL(__attribute__((target("avx2"), flatten)), scanAvx2, Avx2Mask)
#endif
#undef SCAN_KERNEL

using ScanRange = void (*)(const RangeScan&, const Filter&, ScanHits&);

bool hasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

ScanRange rangeScanner(ScanKernel kernel)
{
    switch (kernel) {
#if defined(__x86_64__) || defined(__i386__)
    case ScanKernel::Avx2:
        if (hasAvx2())
            return scanAvx2;
        break;
#endif
#if defined(__SSE2__)
    case ScanKernel::Sse2:
        return scanSse2;
#endif
    default:
        break;
    }
    return scanScalar;
}

} // namespace

namespace ScanKernels {

std::vector<ScanKernel> available()
{
    std::vector<ScanKernel> kernels{ScanKernel::Plain};
#if defined(__SSE2__)
    kernels.push_back(ScanKernel::Sse2);
#endif
    if (hasAvx2())
        kernels.push_back(ScanKernel::Avx2);
    return kernels;
}

ScanKernel best()
{
    return available().back();
}

const char* name(ScanKernel kernel)
{
    switch (kernel) {
    case ScanKernel::Avx2: return "AVX2";
    case ScanKernel::Sse2: return "SSE2";
    default: return "plain";
    }
}

} // namespace ScanKernels

struct ScanPlan::Plan
{
    ScanNeedle needle;
    Filter filter;
    Filter whole;
    bool filterDecides = false;
    const Filter* counting = nullptr;
    int maxOffset = 0;
};

ScanPlan::ScanPlan(const ScanNeedle& needle, const double (&byteShare)[256]) : m_plan(std::make_unique<Plan>())
{
    Plan& plan = *m_plan;
    plan.needle = needle;
    const auto m = std::size_t(needle.bytes.size());
    // What each byte offset of a match must hold; the scan first looks for the two offsets
    // whose bytes are rarest in the text and checks the whole needle where both are found.
    std::vector<ByteSet> sets;
    if (needle.wordStart) {
        ByteSet s;
        s.offset = -1;
        std::memcpy(s.bytes, ScanFolding::kBefore, 7);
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
        std::memcpy(s.bytes, ScanFolding::kAfter, 7);
        s.count = 7;
        sets.push_back(s);
    }
    auto share = [&byteShare](const ByteSet& s) {
        double sum = 0;
        for (int k = 0; k < s.count; ++k)
            sum += byteShare[static_cast<unsigned char>(s.bytes[k])];
        return sum + 0.002 * s.count;   // each byte of a set costs a comparison
    };
    // The rarest two offsets, and a third while those two still let many starts through.
    std::vector<std::pair<double, std::size_t>> ranked;
    for (std::size_t k = 0; k < sets.size(); ++k)
        ranked.push_back({share(sets[k]), k});
    std::sort(ranked.begin(), ranked.end());
    Filter& filter = plan.filter;
    double through = 1;
    for (const auto& [cost, k] : ranked) {
        if (filter.count == 3 || (filter.count == 2 && through < 1e-3))
            break;
        filter.sets[filter.count++] = sets[k];
        through *= cost;
    }
    filter.prepare();
    // Where a filter holds every byte set, a candidate is a match without a further check; not
    // with (ss|ß), whose two sets taken apart also pass "s" followed by the second byte of ß,
    // nor with a letter alone, whose accents the bytes do not show.
    const bool exact = needle.eitherSs.empty() && needle.letters.empty();
    plan.filterDecides = exact && filter.count == int(sets.size());
    // A short needle also gets a filter of all its offsets, to count the rows of a dense one.
    Filter& whole = plan.whole;
    if (exact && sets.size() <= std::size_t(Filter::kMaxSets)) {
        for (const ByteSet& s : sets)
            whole.sets[whole.count++] = s;
        whole.prepare();
    }
    plan.counting = plan.filterDecides ? &filter : whole.count ? &whole : nullptr;
    for (const ByteSet& s : sets)
        plan.maxOffset = std::max(plan.maxOffset, s.offset);
}

ScanPlan::~ScanPlan() = default;

void ScanPlan::scan(ScanKernel kernel, const ScanRows& rows, std::uint32_t first, std::uint32_t end, int keepIds,
                    ScanHits& hits) const
{
    const Plan& plan = *m_plan;
    const auto m = std::size_t(plan.needle.bytes.size());
    // Match starts p lie in [lo, hi]: the needle and its edges stay inside the rows.
    const std::size_t lo = rows.starts[first];
    const std::size_t endNul = std::size_t(rows.starts[end]) - 1;
    if (m == 0 || endNul < lo + m)
        return;
    const std::size_t hi = endNul - m;
    // Blocks of 32 candidates read up to 31 bytes past a start and maxOffset beyond.
    const std::size_t blockEnd = rows.size >= std::size_t(plan.maxOffset) + 32 + 1
        ? std::min(hi, rows.size - 1 - std::size_t(plan.maxOffset)) : 0;
    const RangeScan r{plan.needle, plan.filter, plan.filterDecides, plan.counting, rows.text, rows.starts, rows.ids,
                      rows.accents, lo, hi, blockEnd, first, end, keepIds};
    rangeScanner(kernel)(r, plan.filter, hits);
}
