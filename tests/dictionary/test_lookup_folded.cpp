// The scan over the folded text must find exactly what the plain statement's case-blind
// REGEXP finds: the folding agrees with the expression's letter cases, and lookups of every
// query shape (accent groups first, ß and ss, word starts after punctuation, a NUL, the
// longest query) give the same count, rows, order and page.
#include "dictionary/LookupFastPath.h"
#include "dictionary/LookupQuery.h"
#include "dictionary/PageHistory.h"
#include "dictionary/ResultPage.h"
#include "dictionary/SearchPattern.h"
#include "dictionary/TextFolding.h"
#include "dictionary/TextLimits.h"
#include "platform/TextScanner.h"
#include "FixtureDb.h"
#include "test_lookup_fixture.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

QString codePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

Database::Page plain(Database& db, const QString& query, int kind, const QList<int>& ids)
{
    return plainStatementPage(db, query, kind, ids);
}

QByteArray pageOf(const Database::Page& page, const QString& query, int kind)
{
    QList<ResultRow> rows;
    for (const Database::Row& r : page.rows)
        rows.append({r[0], r[2], r[3], r[4]});
    const ResultPage composed = composeResultPage(rows, SearchPattern::makePattern(query), kind, ResultPageTexts(),
                                                  QStringLiteral("Baskerville"), 16);
    return composed.text + PageRecord::encodeStyleBlock(composed.styleBlock);
}

// The scan and the plain statement agree on count, rows and page, or both fail alike; whether
// the scan answered.
// Every scan kernel answers as the plain statement does.
bool expectSame(Database& db, ScanIndex& index, const QString& query, int kind, const QList<int>& ids)
{
    bool used = false;
    const std::string what = query.left(40).toStdString() + " kind " + std::to_string(kind);
    std::vector<std::pair<std::string, Database::Page>> fast;
    Database::Page slow;
    QString fastError, slowError;
    try {
        fast = pagesByKernel(db, index, query, kind, ids, &used);
    } catch (const DatabaseError& e) {
        fastError = e.message();
    }
    try {
        slow = plain(db, query, kind, ids);
    } catch (const DatabaseError& e) {
        slowError = e.message();
    }
    EXPECT_EQ(fastError, slowError) << what;
    for (const auto& [kernel, page] : fast) {
        EXPECT_EQ(page.total, slow.total) << what << " " << kernel;
        EXPECT_EQ(page.rows, slow.rows) << what << " " << kernel;
        EXPECT_EQ(pageOf(page, query, kind), pageOf(slow, query, kind)) << what << " " << kernel;
    }
    return used;
}

std::unique_ptr<ScanIndex> loadIndex(Database& db)
{
    return preparedIndex(db);
}

// Rows with the shapes the folded text merges or must keep apart.
QList<DictionaryBuilder::Row> foldRows()
{
    return {
        {"apple", "(n) apple; Äpfel", "", 1},     {"Äpfel", "apples", "", 3},
        {"aero-", "aero- prefix", "", 1},           {"ÁERO", "accented", "", 1},
        {"Straße", "street", "strasse", 1},         {"STRASSE", "upper street", "", 3},
        {"STRAẞE", "capital sharp s", "", 1},       {"ſs", "long s", "", 3},
        {"aß", "a sharp s", "", 1},                 {"ass", "donkey", "", 1},
        {"sß", "s then sharp s", "", 3},            {"ßs", "sharp s then s", "", 3},
        {"naïve", "naive", "", 1},                  {"ÑANDÚ", "rhea", "", 1},
        {"façade", "front", "", 3},                 {"ÿ", "y diaeresis", "", 1},
        {"(dog)", "dog?", "", 1},                   {"x;dog", "a,dog.b", "", 3},
        {"hot-dog", "dog-like", "", 1},             {"?dog", ".dog", "", 3},
        {"ΣΊΣΥΦΟΣ", "sisyphus σίσυφος", "", 1},    {"ǅ", "dz digraph ǆ", "", 3},
        {"İstanbul", "istanbul city", "", 1},       {"\u212a", "kelvin sign", "", 3},
        {"Å", "angstrom \u212b", "", 1},            {"µ", "micro μ", "", 3},
        {"ﬀ", "ligature ff", "", 1},                {"ＡＢＣ", "full width", "", 3},
        {"𐐀", "deseret capital 𐐨", "", 1},         {"a.b", "a+b (a|b) [a] {b} ^$ \\ 'q' \"q\"", "", 3},
        // a dotted i after lower-casing (İ), beside accented and plain i's and a's
        {"I\u0307x", "dotted capital", "", 1},      {"Í\u0307stanbul", "accented dotted", "", 3},
        {"i\u0307stanbul", "plain dotted", "", 1}, {"ìx ix íx", "grave plain acute", "", 3},
        {"ı", "dotless i", "", 1},                  {"ÍSTANBUL", "accented capital", "", 1},
    };
}

QStringList foldQueries()
{
    QStringList q = {
        // accent groups first, and in the middle
        "apple", "äpfel", "APFEL", "aero-", "áero", "a", "á", "Á", "e", "i", "o", "u", "n", "ñ", "c", "ç", "y", "ÿ",
        "naive", "NAÏVE", "nandu", "façade", "facade", "asunder", "exaggeration", "sun", "s", "t",
        // ß and ss
        "ß", "ẞ", "ss", "SS", "s", "sß", "ßs", "sss", "ssss", "ſ", "ſs", "ſſ", "strasse", "STRAẞE", "straße", "aß",
        "as", "ass", "ßa",
        // word starts and ends beside punctuation
        "dog", "(dog", "dog)", "?dog", ".dog", ",dog", ";dog", "dog-", "-dog", "-", "(", ")", "?", ".", ",", ";",
        "a,dog", "a+b", "(a|b)", "[a]", "{b}", "^$", "\\", "'q'", "\"q\"", "a.b",
        // letters the folding handles beside the accent groups
        "σίσυφος", "ΣΊΣΥΦΟΣ", "ς", "ǆ", "Ǆ", "ǅ", "İstanbul", "i̇", "k", "K", "\u212a", "å", "\u212b", "μ", "µ", "ﬀ",
        "ff", "ａｂｃ", "ＡＢＣ", "𐐀", "𐐨",
        // İ lower-cases to i and a combining dot: the i stands alone, not in its accent group
        "İ", "İSTANBUL", "İx", "x İ", "Iİ", "i\u0307x", "ı", "I\u0307", "İß", "İİ",
        // a leading U+FEFF is a character of the query
        QString(QChar(0xFEFF)), QString(QChar(0xFEFF)) + QStringLiteral("dog"),
        // a NUL, the longest queries
        QStringLiteral("do") + QChar(0) + QStringLiteral("g"), QString(QChar(0)),
    };
    for (const QString& letter : {QStringLiteral("a"), QStringLiteral("ß"), QStringLiteral("s"), QStringLiteral("é")})
        q.append(letter.repeated(kMaxQueryCharacters));
    q.append(QStringLiteral("dog ").repeated(kMaxQueryCharacters / 4));
    return q;
}

} // namespace

// Every letter with case forms: the case-blind expression of the statement matches exactly the
// code points with the same case folding, which the folded text holds as one.
TEST(ScanFold, CaseBlindExpressionMatchesTheSameFolding)
{
    std::map<char32_t, std::vector<char32_t>> byFolding;
    QByteArray all;
    std::vector<char32_t> at;   // the code point starting at each byte of all
    for (char32_t c = 0x20; c < 0x20000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        byFolding[QChar::toCaseFolded(c)].push_back(c);
        const QByteArray bytes = codePoint(c).toUtf8();
        at.resize(size_t(all.size()) + 1, c);
        at.resize(size_t(all.size() + bytes.size()), 0);
        all += bytes;
    }
    int tested = 0;
    for (const auto& [folded, members] : byFolding) {
        const bool cased = members.size() > 1 || members.front() != folded ||
                           QChar::toUpper(folded) != folded || QChar::toLower(folded) != folded;
        if (!cased)
            continue;
        for (const char32_t x : members) {
            TextScanner scanner;
            ASSERT_TRUE(scanner.compile(QStringLiteral("\\x{%1}").arg(quint32(x), 0, 16).toUtf8()));
            std::set<char32_t> found;
            for (qsizetype p = 0;;) {
                const qsizetype hit = scanner.find(all.constData(), all.size(), p);
                if (hit < 0)
                    break;
                found.insert(at[size_t(hit)]);
                p = hit + 1;
            }
            const std::set<char32_t> want(members.begin(), members.end());
            EXPECT_EQ(found, want) << "U+" << std::hex << quint32(x);
            ++tested;
        }
    }
    EXPECT_GT(tested, 2000);
}

TEST(ScanFold, FoldedTextRefusesRowsThatWouldNotScanAlike)
{
    const std::pair<QByteArray, bool> cases[] = {
        {"plain text", true},  {"Straße ÅNGSTRÖM", true}, {QByteArray("a\0b", 3), false},
        {"a\nb", false},       {"a\rb", false},           {"\xC3", false},
        {"\xC0\xAF", false},   {"\xED\xA0\x80", false},   {"\xF4\x90\x80\x80", false},
    };
    for (const auto& [text, ok] : cases) {
        QByteArray out;
        EXPECT_EQ(ScanIndex::foldText(text.constData(), text.size(), out), ok) << text.toHex().toStdString();
    }
    const std::pair<QByteArray, QByteArray> folded[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{ abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz@[`{ abcdefghijklmnopqrstuvwxyz"},
        {"0123456789 ,.;?()- 水飲 日本語 ÀÉÎÕÜ12345678", "0123456789 ,.;?()- 水飲 日本語 aeiou12345678"},
        // kana (U+3000 to U+30FF) in two bytes: 0xF8 + block of 64, then the low six bits
        {"を ミズ\u3000\u30ff", "\xfa\x92 \xfb\x9f\xfa\xba\xf8\x80\xfb\xbf"},
        {"\x0e\x0f\x10\x1f\x7f\x7e\x0e\x0f", "\x0e\x0f\x10\x1f\x7f\x7e\x0e\x0f"},
    };
    for (const auto& [text, want] : folded) {
        QByteArray got;
        ASSERT_TRUE(ScanIndex::foldText(text.constData(), text.size(), got));
        EXPECT_EQ(got, want);
    }
    QByteArray out;
    ASSERT_TRUE(ScanIndex::foldText("ÁÉÍÓÚÑÇŸ ẞß ſ K", qsizetype(std::strlen("ÁÉÍÓÚÑÇŸ ẞß ſ K")), out));
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("aeiounçy ßß s k").replace(QStringLiteral("ç"), QStringLiteral("c")));
}

TEST(ScanFold, NeedleOfAPattern)
{
    struct Case {
        QString query;
        int kind;
        bool answered;
        QByteArray bytes;
        std::vector<int> eitherSs;
        std::vector<ScanNeedle::Letter> letters = {};
    };
    const Case cases[] = {
        {"Apple", SearchPattern::BeginWith, true, "apple", {}},
        {"straße", SearchPattern::Equal, true, "strasse", {4}},
        {"sss", SearchPattern::Contain, true, "sss", {0}},
        {"a+b", SearchPattern::Contain, true, "a+b", {}},
        {"\u212a", SearchPattern::Contain, true, "k", {}},
        // lower-cases to i and a combining dot: an i alone, not an accented one
        {"İ", SearchPattern::Contain, true, "i\xCC\x87", {}, {{0, U'\0'}}},
        {"xİß", SearchPattern::Contain, true, "xi\xCC\x87ss", {4}, {{1, U'\0'}}},
    };
    for (const Case& c : cases) {
        const auto needle = ScanIndex::needleOf(SearchPattern::makePattern(c.query), c.kind);
        ASSERT_EQ(bool(needle), c.answered) << c.query.toStdString();
        if (!needle)
            continue;
        EXPECT_EQ(needle->bytes, c.bytes);
        EXPECT_EQ(needle->eitherSs, c.eitherSs);
        EXPECT_TRUE(needle->letters == c.letters) << c.query.toStdString();
        EXPECT_EQ(needle->wordStart, c.kind != SearchPattern::Contain);
        EXPECT_EQ(needle->wordEnd, c.kind == SearchPattern::Equal);
    }
}

// A pattern given straight to the needle maker: a NUL, escaped or not, would match across rows
// (the folded text ends every row with one), and an escaped letter or digit is a class.
TEST(ScanFold, NeedleRefusesWhatTheFoldedTextCannotHold)
{
    const QChar nul(0);
    const QString refused[] = {
        QString(nul),
        QStringLiteral("\\") + nul,
        QStringLiteral("a\\") + nul + QStringLiteral("b"),
        QStringLiteral("do") + nul + QStringLiteral("g"),
        QStringLiteral("\\d"),
        QStringLiteral("\\1"),
        QStringLiteral("a\\\n"),
        QStringLiteral("\\\u00e9"),
    };
    for (const QString& pattern : refused)
        for (int kind : {0, 2, 3})
            EXPECT_FALSE(ScanIndex::needleOf(pattern, kind)) << pattern.toUtf8().toHex().toStdString();
    // Escaped punctuation stays a plain byte.
    const auto dot = ScanIndex::needleOf(QStringLiteral("d\\.g"), SearchPattern::Contain);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->bytes, QByteArray("d.g"));
}

// Every query of one character stays on the scan: the needle maker answers the pattern of
// every code point but NUL.
TEST(ScanFold, EveryCharacterStaysOnTheScan)
{
    int refused = 0;
    for (char32_t c = 1; c < 0x30000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString q = QStringView(QChar::fromUcs4(c)).toString();   // U+FEFF kept
        if (!ScanIndex::needleOf(SearchPattern::makePattern(q), SearchPattern::Contain) && ++refused <= 20)
            ADD_FAILURE() << "U+" << std::hex << quint32(c);
    }
    EXPECT_EQ(refused, 0);
}

TEST(ScanFold, SameAsPlainStatementOnFixture)
{
    auto fx = fixtureWithExtraBook(foldRows());
    auto db = fx->open();
    auto index = loadIndex(db->database());
    ASSERT_TRUE(index);
    for (const QString& q : foldQueries())
        for (int kind : {0, 2, 3})
            for (const QList<int>& ids : {QList<int>{}, QList<int>{3}, QList<int>{1}}) {
                const bool answered = expectSame(db->database(), *index, q, kind, ids);
                // Only a NUL sends a query to the statement.
                EXPECT_EQ(answered, !q.contains(QChar(0))) << q.left(40).toStdString();
            }
}

class LookupFastPathBundledFolded : public ::testing::TestWithParam<int>
{
};

TEST_P(LookupFastPathBundledFolded, ShapesSameAsPlainStatement)
{
    EIdb db;
    if (!openBundledDatabase(db)) GTEST_SKIP() << "bundled database not built";
    auto index = loadIndex(db.database());
    ASSERT_TRUE(index);
    const QStringList queries = foldQueries();
    for (qsizetype i = 0; i < queries.size(); ++i)
        for (int kind : {0, 2, 3})
            if (inBundledPart(i, GetParam()))
                expectSame(db.database(), *index, queries.at(i), kind, i % 2 ? QList<int>{1} : QList<int>{});
}

INSTANTIATE_TEST_SUITE_P(Parts, LookupFastPathBundledFolded, ::testing::Range(0, kBundledParts),
                         [](const ::testing::TestParamInfo<int>& info) { return "part" + std::to_string(info.param + 1); });

// More than a page of rows for the dense queries, whose rows past the first page are counted
// a block of bytes at a time: rows of every length up to a few blocks, matches on the first and
// last byte of a row, rows of the second book between those of the first.
TEST(ScanFold, DenseQueriesSameAsPlainStatementOnFixture)
{
    const QStringList words = {"s", "to", "the", "a", "sea", "tote", "ß", "ss", "xyz", "(s)", "t;", "other", "ás"};
    QList<DictionaryBuilder::Row> rows;
    for (int i = 0; i < 900; ++i) {
        QString original = words.at(i % words.size());
        QString translated;
        for (int k = 0; k < (i * 7) % 37; ++k)
            translated += words.at((i + k * 3) % words.size()) + QLatin1Char(k % 5 ? ' ' : '-');
        if (i % 11 == 0)
            translated = QStringLiteral("q").repeated(i % 97) + QStringLiteral("s");
        rows.append({original + QString::number(i % 3 ? i : 0), translated, i % 4 ? QString() : QStringLiteral("t"),
                     i % 5 == 0 ? 3 : 1});
    }
    auto fx = fixtureWithExtraBook(rows);
    auto db = fx->open();
    auto index = loadIndex(db->database());
    ASSERT_TRUE(index);
    for (const QString& q : {"s", "t", "a", "to", "the", "sea", "ß", "ss", "q", "xyz", "(s", "s)", "t;"})
        for (int kind : {0, 2, 3})
            for (const QList<int>& ids : {QList<int>{}, QList<int>{3}, QList<int>{1}})
                EXPECT_TRUE(expectSame(db->database(), *index, q, kind, ids)) << q.toStdString();
}

// The tests run every kernel the processor has; the plain one is always there, the index
// runs the fastest unless told otherwise, and a kernel the processor lacks is never run.
TEST(ScanFold, KernelsToChooseFrom)
{
    const std::vector<ScanKernel> kernels = ScanKernels::available();
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.front(), ScanKernel::Plain);
#if defined(__SSE2__)
    EXPECT_NE(std::find(kernels.begin(), kernels.end(), ScanKernel::Sse2), kernels.end());
#endif
    auto fx = FixtureDb::fromLines({QStringLiteral("犬 [いぬ] /(n) dog/")});
    auto db = fx->open();
    auto index = loadIndex(db->database());
    ASSERT_TRUE(index);
    EXPECT_EQ(index->kernel(), ScanKernels::best());
    EXPECT_EQ(ScanKernels::best(), kernels.back());
    for (const ScanKernel k : {ScanKernel::Plain, ScanKernel::Sse2, ScanKernel::Avx2}) {
        index->setKernel(k);
        const bool has = std::find(kernels.begin(), kernels.end(), k) != kernels.end();
        EXPECT_EQ(index->kernel(), has ? k : ScanKernel::Plain) << ScanKernels::name(k);
    }
}
