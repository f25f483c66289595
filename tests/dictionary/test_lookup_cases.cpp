// Lookups of many shapes on a fixture and a sample of real queries on the bundled database:
// the in-memory scan (every kernel) gives exactly the rows, count and order of the plain
// statement, and the rows each kind of match should find.
#include "dictionary/DictionaryBuilder.h"
#include "dictionary/EIdb.h"
#include "dictionary/LookupFastPath.h"
#include "dictionary/SearchPattern.h"
#include "FixtureDb.h"
#include "test_lookup_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
    for (int i = 0; i < 130; ++i)   // more than one page of hits for "water"
        rows.append({QStringLiteral("water%1").arg(i, 3, 10, QLatin1Char('0')), "x", "", i % 2 ? 1 : 3});
    return rows;
}

std::unique_ptr<FixtureDb> makeFixture()
{
    return fixtureWithExtraBook(fixtureRows());
}

} // namespace

// Every query of the table, of each kind, with each dictionary filter, on the fixture's rows and
// the edge cases together.
TEST(LookupCases, SameRowsAsPlainStatementOnFixture)
{
    auto fx = fixtureWithExtraBook(fixtureRows() + edgeCaseRows());
    auto db = fx->open();
    auto index = preparedIndex(db->database());
    ASSERT_TRUE(index);
    EXPECT_EQ(index->rowCount(), fx->stats().entries);
    const QStringList queries = {
        "a", "A", "á", "e", "é", "s", "ss", "ß", "SS", "k", "K", "\u212a", "y", "ÿ", "it", "犬", "いぬ", "水",
        "été", "ETE", "eté", "straße", "STRASSE", "strasse", "stras", "sss", "ssss", "sß",
        "café", "cafe", "CAFÉ", "café au", "it's", "it\\'s", "its", "'", "ñandú", "nandu", "naive", "naïve",
        "子犬", "こいぬ", "食べる", "たべる", "rose", "ose", "(ose)", "(", ")", "?", ";", "+", "a+b", "a.b", "sum;",
        "ｆｕｌｌ", "ＦＵＬＬ", "full", "kelvin", "\u212aelvin", "k unit", "yes", "ÿes", "YES",
        "dog", "DOG", "dogs", "og", "a,dog", "blank", "end", "a 0", "a00",
        "water", "water12", "façade", "facade", "FAÇADE", "x' OR '1'='1", "'); --", "\"quoted\"",
        "summer (plain)", "a b", "   ",
    };
    const QList<int> filters[] = {{}, {3}, {1, 3}, {2}, {99}};
    for (const QString& q : queries)
        for (int kind : {0, 2, 3})
            for (const QList<int>& ids : filters)
                EXPECT_TRUE(expectScanSameAsStatement(db->database(), *index, q, kind, ids)) << q.toStdString();
}

// What each kind of match finds, by the scan and by the plain statement alike.
TEST(LookupCases, FoundPerKind)
{
    auto fx = makeFixture();
    auto db = fx->open();
    auto index = preparedIndex(db->database());
    ASSERT_TRUE(index);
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
    for (const auto& c : cases)
        for (const ScanIndex* scan : {static_cast<const ScanIndex*>(index.get()), static_cast<const ScanIndex*>(nullptr)}) {
            bool used = false;
            const Database::Page page = LookupFastPath::select(db->database(), scan, c.query, c.kind, {}, &used);
            EXPECT_EQ(used, scan != nullptr) << c.query.toStdString();
            QStringList got;
            for (const auto& r : page.rows) got.append(r.at(0));
            EXPECT_EQ(got, c.want) << c.query.toStdString() << (scan ? " scan" : " statement");
        }
}

// A table not clustered in listing order gets no index (ties of book and headword could come
// in another order): its lookups run the statement.
TEST(LookupCases, TableNotClusteredInListingOrderUsesPlainStatement)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.vdb");
    {
        Database raw;
        raw.create(path);
        raw.execScript("CREATE TABLE books (RecID INTEGER PRIMARY KEY, bookName TEXT, fileName TEXT, modifyDate TEXT);"
                       "CREATE TABLE Dictionary (RecID INTEGER, original TEXT, translated TEXT, searchAlt TEXT,"
                       " searchIn TEXT, myBook INTEGER);"
                       "INSERT INTO books VALUES (1, 'Main Dictionary', 'Main Dictionary', NULL);"
                       "INSERT INTO Dictionary VALUES (1, 'water', 'mizu', '', 'water mizu ', 1);");
    }
    Database db;
    db.openReadOnly(path);
    QString why;
    EXPECT_FALSE(ScanIndex::load(db, nullptr, &why));
    EXPECT_FALSE(why.isEmpty());
    bool used = true;
    const Database::Page page = LookupFastPath::select(db, nullptr, "water", 2, {}, &used);
    EXPECT_FALSE(used);
    EXPECT_EQ(page.total, 1);
}

// A fixed sample of real queries on the bundled database.
TEST(LookupCases, SameRowsAsPlainStatementOnBundledDatabase)
{
    EIdb db;
    if (!openBundledDatabase(db)) GTEST_SKIP() << "bundled database not built";
    auto index = preparedIndex(db.database());
    ASSERT_TRUE(index);
    const QStringList queries = {
        "dog", "water", "computer", "たべる", "ねこ", "日本語", "to eat", "it's", "café", "cafe", "naïve",
        "rose", "(n)", "1. ", "strasse", "file", "program", "する", "ている", "the", "sea", "mountain",
        "ＣＤ", "CD-ROM", "a.m.", "o'clock", "résumé", "kanji", "ひらがな", "カタカナ",
    };
    for (const QString& q : queries)
        for (int kind : {0, 2, 3})
            for (const QList<int>& ids : {QList<int>{}, QList<int>{3}})
                EXPECT_TRUE(expectScanSameAsStatement(db.database(), *index, q, kind, ids)) << q.toStdString();
}
