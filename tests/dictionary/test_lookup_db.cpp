/*
 * Tests the SQL statement that SearchPattern builds from a query, first on LookupFixtureDb. It
 * checks which headwords each kind of match finds, the dictionary-id filter and its ordering by
 * book, that text shaped like SQL or regex finds nothing and leaves the tables as they were, and
 * that a page holds at most 120 rows while the total counts them all. It then runs
 * SearchPattern::select on the bundled database for readings and quoted text. Last, it checks that
 * the bundled file opens only with the default key.
 */
#include "dictionary/SearchPattern.h"
#include "test_lookup_fixture.h"

#include <gtest/gtest.h>
#include "dictionary/EIdb.h"
#include "platform/Database.h"
#include <QFile>
#include <QFileInfo>

namespace {

// Runs the unpaged statement for the query and collects column 0, the headword, of each row in the
// statement's own order.
QStringList headwords(EIdb& db, const QString& query, int kind, const QList<int>& ids = {})
{
    const SearchPattern::Statement st = SearchPattern::statement(SearchPattern::makePattern(query), kind, ids);
    QStringList out;
    for (const Database::Row& r : db.database().select(st.sql, st.params))
        out.append(r.at(0));
    return out;
}

} // namespace

TEST(LookupDb, MatchingPerKind)
{
    LookupFixtureDb fx;
    auto db = fx.open();
    struct Case
    {
        QString query;
        int kind;
        QStringList want;
    };
    // Going by these expectations, kind 2 matches whole words, kind 0 matches word starts and kind
    // 3 matches any substring. "ros" with kind 2 finds nothing, while "ose" with kind 3 finds all
    // three rows.
    const Case cases[] = {
        {"red", 2, {"red"}},
        {"rosso", 2, {"red"}},
        {"rose", 2, {"red"}},               // the last word of the searchable text
        {"ros", 2, {}},
        {"bud", 2, {"rosebud"}},            // last word of the translation (empty further words)
        {"is", 2, {"it's"}},
        {"ose", 0, {"thing"}},              // "(ose)" but not "rose"
        {"rose", 0, {"red", "rosebud"}},
        {"ose", 3, {"red", "rosebud", "thing"}},
        {"it's", 0, {"it's"}},
        {"IT'S", 2, {"it's"}},
        {"strasse", 2, {"Straße"}},
        {"STRASSE", 0, {"Straße"}},
        {"りんご", 2, {"りんご"}},
        {"ringo", 2, {"apple", "りんご"}},
        {"1.", 3, {"apple"}},
        {"(ose)", 3, {"thing"}},           // regex characters are literal
        {"five", 0, {"five0", "five1", "five2", "five3", "five4"}},
        {"red", 1, {"red"}},                // separator row searches as "begin with"
        {"red", -1, {"red"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headwords(*db, c.query, c.kind), c.want) << c.query.toStdString() << " kind " << c.kind;
}

TEST(LookupDb, DictionaryFilter)
{
    LookupFixtureDb fx;
    auto db = fx.open();
    // Book ids are taken from the fixture rather than written out, so the test does not depend on
    // how they were numbered.
    const int extra = int(fx.extra), main = int(fx.main);
    EXPECT_EQ(headwords(*db, "cat", 3, {extra}), QStringList{"cat"});
    EXPECT_EQ(headwords(*db, "cat", 3, {main}), QStringList{});
    EXPECT_EQ(headwords(*db, "apple", 3, {main, extra}), (QStringList{"apple", "りんご"}));
    // Reversing the id list leaves the row order unchanged.
    EXPECT_EQ(headwords(*db, "apple", 3, {extra, main}), (QStringList{"apple", "りんご"}));   // ordered by book
    // An id that no book has gives an empty list, not every row.
    EXPECT_EQ(headwords(*db, "apple", 3, {999}), QStringList{});
}

TEST(LookupDb, CraftedQueriesFindNothingAndChangeNothing)
{
    LookupFixtureDb fx;
    auto db = fx.open();
    const QStringList crafted = {
        "x' OR '1'='1", "'); DROP TABLE books; --", "' OR 1=1 --", "\\' OR d.searchIn REGEXP '.", "[", "(x", "*", "a\\",
    };
    // Every crafted query is tried under each of the three kinds.
    for (const QString& q : crafted)
        for (int kind : {0, 2, 3})
            EXPECT_EQ(headwords(*db, q, kind), QStringList{}) << q.toStdString() << " kind " << kind;
    QStringList names;
    QList<int> ids;
    // The book list and a normal lookup are unchanged after the crafted queries, so no query
    // altered the tables.
    db->booksT->getList(names, ids);
    EXPECT_EQ(names, (QStringList{"Extra", "Bulk"}));
    EXPECT_EQ(headwords(*db, "red", 0), QStringList{"red"});
}

TEST(LookupDb, PageOfFirst120AndTotal)
{
    LookupFixtureDb fx;
    auto db = fx.open();
    const struct { QString query; qint64 total; size_t rows; } cases[] = {
        {"zzz", 0, 0}, {"five", 5, 5}, {"many", 120, 120}, {"more", 121, 120},
    };
    for (const auto& c : cases) {
        // Kind 0 with no filter, paged exactly as the lookup pages it.
        const auto st = SearchPattern::statement(SearchPattern::makePattern(c.query), 0, {});
        const Database::Page page = db->database().selectPage(st.sql, st.params, SearchPattern::kMaxDisplayed);
        EXPECT_EQ(page.total, c.total) << c.query.toStdString();
        EXPECT_EQ(page.rows.size(), c.rows) << c.query.toStdString();
        if (c.rows > 0)
            EXPECT_EQ(page.rows.front().at(0), c.query + (c.query == "five" ? "0" : "000"));
    }
}

// Lookups on the bundled EDICT database, through the same select the lookup task runs.
namespace {

QString bundledDatabasePath()
{
    return QStringLiteral(DICT_BUILD_DIR "/resources/database_01.vdb");
}

QStringList bundledHeadwords(Database& db, const QString& query, int kind, const QList<int>& ids = {})
{
    // The same select the lookup runs, with its default arguments, so the result is one page of
    // rows.
    const Database::Page page = SearchPattern::select(db, query, kind, ids);
    QStringList out;
    for (const Database::Row& r : page.rows)
        out.append(r.at(0));
    return out;
}

} // namespace

TEST(BundledLookup, ReadingsStoredLastAreFoundWithEqual)
{
    if (!QFileInfo::exists(bundledDatabasePath()))
        GTEST_SKIP() << "bundled database not built";
    EIdb db;
    db.Open(bundledDatabasePath());
    struct Case
    {
        const char* query;
        int kind;
        const char* headword;   // must be among the rows
    };
    // Each case only requires its headword to be among the rows, since a reading such as みず can
    // match many entries.
    const Case cases[] = {
        {"みず", 2, "水"},        // the reading, the last word of the searchable text
        {"いぬ", 2, "犬"},
        {"ねこ", 2, "猫"},
        {"みず", 0, "水"},
        {"みず", 3, "水"},
        {"みず", 1, "水"},        // the separator row searches as "begin with"
    };
    for (const Case& c : cases) {
        const QStringList found = bundledHeadwords(db.database(), QString::fromUtf8(c.query), c.kind);
        // On failure the message shows up to 200 characters of the found headwords.
        EXPECT_TRUE(found.contains(QString::fromUtf8(c.headword)))
            << c.query << " kind " << c.kind << ": " << found.join(QLatin1Char(' ')).left(200).toStdString();
    }
}

TEST(BundledLookup, QuotesAndCraftedTextAreSearchedLiterally)
{
    if (!QFileInfo::exists(bundledDatabasePath()))
        GTEST_SKIP() << "bundled database not built";
    EIdb db;
    db.Open(bundledDatabasePath());
    // The row count taken before the crafted queries must be the same after them.
    const qint64 rowsBefore = db.dic->count();
    struct Case
    {
        const char* query;
        int kind;
        bool someRows;
    };
    const Case cases[] = {
        {"o'clock", 3, true},
        {"Adam's", 0, true},
        {"x' OR 1=1 --", 0, false},
        {"x' OR 1=1 --", 3, false},
        {"'); DROP TABLE books; --", 2, false},
        {"\" OR \"\"=\"", 3, false},
        {"\\' OR d.searchIn REGEXP '.", 3, false},
    };
    for (const Case& c : cases) {
        QStringList found;
        // A crafted query must neither throw nor, where it expects no rows, match anything.
        EXPECT_NO_THROW(found = bundledHeadwords(db.database(), QString::fromUtf8(c.query), c.kind)) << c.query;
        EXPECT_EQ(!found.isEmpty(), c.someRows) << c.query << " kind " << c.kind;
    }
    EXPECT_EQ(db.dic->count(), rowsBefore);
    QStringList names;
    QList<int> ids;
    db.booksT->getList(names, ids);
    EXPECT_FALSE(names.isEmpty());
}

TEST(BundledLookup, OpensOnlyWithTheKey)
{
    if (!QFileInfo::exists(bundledDatabasePath()))
        GTEST_SKIP() << "bundled database not built";
    QFile f(bundledDatabasePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reads the first 1 << 20 bytes (1048576). The file must not begin with the plain SQLite
    // header, and the book name must not appear in clear text.
    const QByteArray head = f.read(1 << 20);
    EXPECT_FALSE(head.startsWith("SQLite format 3"));
    EXPECT_FALSE(head.contains("Main Dictionary"));
    // An empty key, a wrong key and the first 24 characters of the default key must each throw
    // DatabaseError and leave the connection closed.
    for (const QString& key : {QString(), QStringLiteral("wrongkeywrongkeywrongkey1"), Database::defaultKey().left(24)}) {
        Database db;
        EXPECT_THROW(db.openReadOnly(bundledDatabasePath(), key), DatabaseError);
        EXPECT_FALSE(db.isOpen());
    }
    Database db;
    // Without a key argument the default key is used and the open succeeds.
    EXPECT_NO_THROW(db.openReadOnly(bundledDatabasePath()));
    EXPECT_TRUE(db.isOpen());
}
