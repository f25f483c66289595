// The trigram preselection must give exactly the rows, count and order of the plain statement.
#include "dictionary/DictionaryBuilder.h"
#include "dictionary/EIdb.h"
#include "dictionary/SearchPattern.h"
#include "dictionary/TextFolding.h"
#include "dictionary/TextLimits.h"
#include "FixtureDb.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Runs the statement SearchPattern builds for the query, with no trigram preselection, and pages
// it at kMaxDisplayed rows; the other paths are compared against this result.
Database::Page plain(Database& db, const QString& query, int kind, const QList<int>& ids)
{
    const auto st = SearchPattern::statement(SearchPattern::makePattern(query), kind, ids);
    return db.selectPage(st.sql, st.params, SearchPattern::kMaxDisplayed);
}

// Compares both paths; returns whether the candidate path was taken.
bool expectSame(Database& db, const QString& query, int kind, const QList<int>& ids)
{
    bool used = false;
    // A cap of 1 << 30 (1073741824) candidates is far above any count in the fixture. Select can
    // then fall back only when the query yields no trigram, and both the total and the shown rows,
    // in order, must match.
    const Database::Page fast = SearchPattern::select(db, query, kind, ids, 1 << 30, &used);
    const Database::Page slow = plain(db, query, kind, ids);
    EXPECT_EQ(fast.total, slow.total) << query.toStdString() << " kind " << kind;
    EXPECT_EQ(fast.rows, slow.rows) << query.toStdString() << " kind " << kind;
    return used;
}

// Rows with spellings that fold alike: accents, ß and ss, letter case, fullwidth forms and the
// Kelvin sign. They also hold a headword that appears twice, translations with regex and quote
// characters, and 130 numbered water rows.
QList<DictionaryBuilder::Row> fixtureRows()
{
    QList<DictionaryBuilder::Row> rows = {
        {"été", "summer", "なつ", 1},
        {"ete", "summer (plain)", "", 1},
        {"Straße", "street", "strasse", 1},
        {"strasse", "street (ss)", "", 1},
        {"stras", "not a street", "", 3},
        {"Café", "coffee house; café", "カフェ", 1},
        {"CAFE", "upper case", "", 3},
        {"it's", "it is", "", 2},
        {"its", "possessive", "", 1},
        {"Ñandú", "rhea", "", 3},
        {"naïve", "naive; innocent", "", 1},
        {"犬", "dog", "いぬ", 1},
        {"犬", "hound (second entry, same headword)", "けん", 1},
        {"子犬", "puppy", "こいぬ", 1},
        {"食べる", "to eat", "たべる", 1},
        {"red", "rosso", "rose", 1},
        {"rosebud", "bud", "", 3},
        {"thing", "(ose) thing", "", 3},
        {"a+b", "sum; a.b (dot)", "", 3},
        {"Ｆｕｌｌ", "fullwidth", "ｆｕｌｌ", 3},
        {"Kelvin", "\u212a unit", "", 3},
        {"ÿes", "yes", "", 3},
        {"façade", "front", "", 1},
        {"ssss", "four s", "", 3},
        {"sß", "mixed", "", 3},
    };
    // arg pads i to three digits with '0', so i = 7 gives "water007". Odd i take 1 and even i take
    // 3 as the last value.
    for (int i = 0; i < 130; ++i)   // more than one page of hits for "water"
        rows.append({QStringLiteral("water%1").arg(i, 3, 10, QLatin1Char('0')), "x", "", i % 2 ? 1 : 3});
    return rows;
}

// The fixture holds the rows above plus a second book named Extra.
std::unique_ptr<FixtureDb> makeFixture()
{
    DictionaryBuilder::Book extra;
    extra.bookName = QStringLiteral("Extra");
    extra.fileName = QStringLiteral("extra.txt");
    return FixtureDb::fromRows(fixtureRows(), {extra});
}

} // namespace

TEST(LookupCandidates, SameRowsAsPlainStatementOnFixture)
{
    auto fx = makeFixture();
    auto db = fx->open();
    const QStringList queries = {
        "a", "é", "ss", "it", "犬", "いぬ",                                        // no trigram: plain path
        "été", "ETE", "eté", "straße", "STRASSE", "strasse", "stras", "sss", "ssss", "sß",
        "café", "cafe", "CAFÉ", "it's", "it\\'s", "its", "ñandú", "nandu", "naive", "naïve",
        "子犬", "こいぬ", "食べる", "たべる", "rose", "ose", "(ose)", "a+b", "a.b", "sum;",
        "ｆｕｌｌ", "ＦＵＬＬ", "full", "kelvin", "\u212aelvin", "k unit", "yes", "ÿes", "YES",
        "water", "water12", "façade", "facade", "FAÇADE", "x' OR '1'='1", "'); --", "\"quoted\"",
        "summer (plain)", "a b", "   ",
    };
    int fastRuns = 0;
    // Each query runs under three kinds and three id filters, so nine runs per query.
    for (const QString& q : queries)
        for (int kind : {0, 2, 3})
            for (const QList<int>& ids : {QList<int>{}, QList<int>{3}, QList<int>{1, 3}}) {
                const bool used = expectSame(db->database(), q, kind, ids);
                // The candidate path must be taken exactly when the lower-cased search key has
                // three or more characters, the fewest that give a trigram. "ss" has two and runs
                // plain; "sss" has three.
                EXPECT_EQ(used, characterCount(searchKeyOf(q.toLower())) >= 3) << q.toStdString();
                fastRuns += used;
            }
    // More than 300 candidate runs shows that the comparison covered the fast path and not only
    // its fallback.
    EXPECT_GT(fastRuns, 300);
}

TEST(LookupCandidates, FoundThroughCandidatesPerKind)
{
    auto fx = makeFixture();
    auto db = fx->open();
    const struct { QString query; int kind; QStringList want; } cases[] = {
        {"ETE", 2, {"ete", "été"}},
        {"straße", 2, {"Straße", "strasse"}},
        {"café", 0, {"Café", "CAFE"}},
        {"it's", 2, {"it's"}},
        {"ose", 0, {"thing"}},
        {"こいぬ", 2, {"子犬"}},
        {"\u212aelvin", 2, {"Kelvin"}},
        {"ＦＵＬＬ", 3, {"Ｆｕｌｌ"}},
        {"facade", 2, {"façade"}},
    };
    for (const auto& c : cases) {
        bool used = false;
        // Even three-letter queries such as "ETE" take the candidate path. The wanted lists show
        // accent, case, ß, fullwidth and Kelvin-sign folding, with rows in listing order.
        const Database::Page page = SearchPattern::select(db->database(), c.query, c.kind, {}, 1 << 30, &used);
        EXPECT_TRUE(used) << c.query.toStdString();
        QStringList got;
        for (const auto& r : page.rows) got.append(r.at(0));
        EXPECT_EQ(got, c.want) << c.query.toStdString();
    }
}

TEST(LookupCandidates, CapAndFallback)
{
    auto fx = makeFixture();
    auto db = fx->open();
    bool used = true;
    // "water" matches all 130 water rows, more than the cap of 10.
    Database::Page page = SearchPattern::select(db->database(), "water", 0, {}, 10, &used);
    EXPECT_FALSE(used);   // more candidates than allowed: plain statement
    EXPECT_EQ(page.total, 130);
    // The total counts every match, while the rows stop at one page.
    EXPECT_EQ(page.rows.size(), size_t(SearchPattern::kMaxDisplayed));
    // With a cap of 1000 the 130 candidates fit, and the result equals the plain one.
    page = SearchPattern::select(db->database(), "water", 0, {}, 1000, &used);
    EXPECT_TRUE(used);
    EXPECT_EQ(page.total, 130);
    EXPECT_EQ(page.rows.size(), size_t(SearchPattern::kMaxDisplayed));
}

TEST(LookupCandidates, DatabaseWithoutKeysTableUsesPlainStatement)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.vdb");
    {
        Database raw;
        raw.create(path);
        // Builds only the books and Dictionary tables by hand, with one row, so the file has no
        // table of trigram keys.
        raw.execScript("CREATE TABLE books (RecID INTEGER PRIMARY KEY, bookName TEXT, fileName TEXT, modifyDate TEXT);"
                       "CREATE TABLE Dictionary (RecID INTEGER, original TEXT, translated TEXT, searchAlt TEXT,"
                       " searchIn TEXT, myBook INTEGER);"
                       "INSERT INTO books VALUES (1, 'Main Dictionary', 'Main Dictionary', NULL);"
                       "INSERT INTO Dictionary VALUES (1, 'water', 'mizu', '', 'water mizu ', 1);");
    }
    Database db;
    db.openReadOnly(path);
    bool used = true;
    const Database::Page page = SearchPattern::select(db, "water", 2, {}, 1 << 30, &used);
    // Without the keys table the statement runs and still finds the single row.
    EXPECT_FALSE(used);
    EXPECT_EQ(page.total, 1);
}

TEST(LookupCandidates, CandidateMatchTerms)
{
    // Fewer than three characters give no term, so the caller has nothing to preselect with.
    EXPECT_EQ(SearchPattern::candidateMatch("ab"), "");
    EXPECT_EQ(SearchPattern::candidateMatch("Dog"), "\"dog\"");
    // "aaaa" has the trigram "aaa" twice, yet the term appears only once.
    EXPECT_EQ(SearchPattern::candidateMatch("aaaa"), "\"aaa\"");
    EXPECT_EQ(SearchPattern::candidateMatch("Été"), "\"ete\"");
    // ß folds to "ss", which is still only two characters, while "aß" gives "ass".
    EXPECT_EQ(SearchPattern::candidateMatch("ß"), "");
    EXPECT_EQ(SearchPattern::candidateMatch("aß"), "\"ass\"");
    // A quote inside a term is doubled and the whole term is quoted, so the query text cannot end
    // the term early.
    EXPECT_EQ(SearchPattern::candidateMatch("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(SearchPattern::candidateMatch("water"), "\"wat\" AND \"ate\" AND \"ter\"");
    // Characters are counted, not UTF-16 units: the supplementary character takes two units but
    // counts as one, so four characters give two trigrams.
    EXPECT_EQ(SearchPattern::candidateMatch("𠀋𠀋𠀋x"), "\"𠀋𠀋𠀋\" AND \"𠀋𠀋x\"");
}

// A fixed sample of real queries on the bundled database.
TEST(LookupCandidates, SameRowsAsPlainStatementOnBundledDatabase)
{
    // Built under DICT_BUILD_DIR; the test is skipped when that file is missing.
    const QString path = QStringLiteral(DICT_BUILD_DIR "/resources/database_01.vdb");
    if (!QFileInfo::exists(path)) GTEST_SKIP() << "bundled database not built";
    EIdb db;
    db.Open(path);
    const QStringList queries = {
        "dog", "water", "computer", "たべる", "ねこ", "日本語", "to eat", "it's", "café", "cafe", "naïve",
        "rose", "(n)", "1. ", "strasse", "file", "program", "する", "ている", "the", "sea", "mountain",
        "ＣＤ", "CD-ROM", "a.m.", "o'clock", "résumé", "kanji", "ひらがな", "カタカナ",
    };
    for (const QString& q : queries)
        for (int kind : {0, 2, 3})
            for (const QList<int>& ids : {QList<int>{}, QList<int>{3}})
                EXPECT_EQ(expectSame(db.database(), q, kind, ids), characterCount(searchKeyOf(q.toLower())) >= 3)
                    << q.toStdString();
}
