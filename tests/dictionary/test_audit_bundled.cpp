/*
 * Runs lookups on the bundled database under DICT_BUILD_DIR, and each test skips when that file
 * has not been built. headwords runs SearchPattern::select with a query, a search kind and
 * optional book ids, and keeps the first column of each row. The tests check that readings are
 * found under every kind. They check that queries holding quotes and SQL-like fragments run
 * without throwing and leave the row count and the book list as they were. They also check that
 * the file does not read as plain SQLite and is rejected with an empty, a wrong or a shortened
 * key.
 */
#include "dictionary/EIdb.h"
#include "dictionary/SearchPattern.h"
#include "platform/Database.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// Lookups on the bundled EDICT database, through the same select the lookup task runs.
namespace {

// The path is fixed at compile time from DICT_BUILD_DIR.
QString bundledDatabase()
{
    return QStringLiteral(DICT_BUILD_DIR "/resources/database_01.vdb");
}

QStringList headwords(Database& db, const QString& query, int kind, const QList<int>& ids = {})
{
    // The first column of each returned row is the headword that the cases compare against.
    const Database::Page page = SearchPattern::select(db, query, kind, ids);
    QStringList out;
    for (const Database::Row& r : page.rows)
        out.append(r.at(0));
    return out;
}

} // namespace

TEST(AuditBundledLookup, ReadingsStoredLastAreFoundWithEqual)
{
    if (!QFileInfo::exists(bundledDatabase()))
        GTEST_SKIP() << "bundled database not built";
    EIdb db;
    db.Open(bundledDatabase());
    struct Case
    {
        const char* query;
        int kind;
        const char* headword;   // must be among the rows
    };
    const Case cases[] = {
        {"みず", 2, "水"},        // the reading, the last word of the searchable text
        {"いぬ", 2, "犬"},
        {"ねこ", 2, "猫"},
        {"みず", 0, "水"},
        {"みず", 3, "水"},
        {"みず", 1, "水"},        // the separator row searches as "begin with"
    };
    for (const Case& c : cases) {
        const QStringList found = headwords(db.database(), QString::fromUtf8(c.query), c.kind);
        EXPECT_TRUE(found.contains(QString::fromUtf8(c.headword)))
            << c.query << " kind " << c.kind << ": " << found.join(QLatin1Char(' ')).left(200).toStdString();
    }
}

TEST(AuditBundledLookup, QuotesAndCraftedTextAreSearchedLiterally)
{
    if (!QFileInfo::exists(bundledDatabase()))
        GTEST_SKIP() << "bundled database not built";
    EIdb db;
    db.Open(bundledDatabase());
    // The row count is taken before the queries, to show that none of them changed the table.
    const qint64 rowsBefore = db.dic->count();
    struct Case
    {
        const char* query;
        int kind;
        bool someRows;
    };
    // someRows tells whether the text really occurs: the apostrophe words do, the other strings
    // must match nothing.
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
        // The assignment is wrapped so that a DatabaseError from a query fails only that case.
        EXPECT_NO_THROW(found = headwords(db.database(), QString::fromUtf8(c.query), c.kind)) << c.query;
        EXPECT_EQ(!found.isEmpty(), c.someRows) << c.query << " kind " << c.kind;
    }
    EXPECT_EQ(db.dic->count(), rowsBefore);
    QStringList names;
    QList<int> ids;
    // The books table still lists names after every query has run.
    db.booksT->getList(names, ids);
    EXPECT_FALSE(names.isEmpty());
}

TEST(AuditBundledLookup, OpensOnlyWithTheKey)
{
    if (!QFileInfo::exists(bundledDatabase()))
        GTEST_SKIP() << "bundled database not built";
    QFile f(bundledDatabase());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reads up to 1 MiB; neither the SQLite header nor a plain book name may appear in it.
    const QByteArray head = f.read(1 << 20);
    EXPECT_FALSE(head.startsWith("SQLite format 3"));
    EXPECT_FALSE(head.contains("Main Dictionary"));
    // Each bad key must throw DatabaseError and leave the database closed; the last one is the
    // first 24 characters of the default key.
    for (const QString& key : {QString(), QStringLiteral("wrongkeywrongkeywrongkey1"), Database::defaultKey().left(24)}) {
        Database db;
        EXPECT_THROW(db.openReadOnly(bundledDatabase(), key), DatabaseError);
        EXPECT_FALSE(db.isOpen());
    }
    Database db;
    // Called with the path alone, openReadOnly opens the file.
    EXPECT_NO_THROW(db.openReadOnly(bundledDatabase()));
    EXPECT_TRUE(db.isOpen());
}
