/*
 * Checks opening the encrypted fixture database and the statement layer behind it. The areas
 * covered are key handling, read-only access, the file staying unchanged, cache size, creation
 * refusing an existing file, bound parameters, the row cursor, paged selects and the REGEXP
 * function. Most tests build a three-entry fixture with smallFixture and open it through
 * EIdb::Open or Database::openReadOnly.
 */
#include "FixtureDb.h"
#include "tests/EnvGuard.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Returns the SHA-256 of the contents, or an empty array if the file cannot be read.
QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

std::unique_ptr<FixtureDb> smallFixture()
{
    return FixtureDb::fromLines({QStringLiteral("犬 [いぬ] /(n) dog/(P)/"), QStringLiteral("猫 [ねこ] /(n) cat/"),
                                 QStringLiteral("学校 [がっこう] /(n) school/")});
}

// Open is expected to give a read-only connection.
TEST(DatabaseOpen, RightKeyOpensAndReads)
{
    auto fixture = smallFixture();
    EIdb db;
    ASSERT_NO_THROW(db.Open(fixture->path()));
    EXPECT_TRUE(db.isOpen());
    EXPECT_TRUE(db.database().isReadOnly());
    EXPECT_EQ(db.dic->count(), 3);
}

// The keys tried are a wrong 25-character key, an empty key and the first 24 characters of the
// default key. Each must throw, leave the Database closed, and give a message that does not
// contain the default key.
TEST(DatabaseOpen, WrongOrMissingKeyFailsCleanly)
{
    auto fixture = smallFixture();
    const QString keys[] = {QStringLiteral("wrongkeywrongkeywrongkey1"), QString(), Database::defaultKey().left(24)};
    for (const QString& key : keys) {
        Database db;
        try {
            db.openReadOnly(fixture->path(), key);
            ADD_FAILURE() << "opened with a wrong key";
        } catch (const DatabaseError& e) {
            EXPECT_FALSE(db.isOpen());
            EXPECT_FALSE(e.message().contains(Database::defaultKey())) << "the key leaked into the message";
        }
    }
}

// Neither the plain header nor text from either table appears anywhere, so the header page is
// encrypted along with the rest.
TEST(DatabaseOpen, FileIsEncrypted)
{
    auto fixture = smallFixture();
    QFile f(fixture->path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("school"));
    EXPECT_FALSE(bytes.contains("Main Dictionary"));
}

// A missing path must throw without creating the file, and 8192 bytes of 'x' must be rejected as a
// database.
TEST(DatabaseOpen, MissingOrForeignFileFails)
{
    QTemporaryDir dir;
    EIdb missing;
    EXPECT_THROW(missing.Open(QDir(dir.path()).filePath(QStringLiteral("nothing.vdb"))), DatabaseError);
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("nothing.vdb"))))
        << "opening must not create the file";

    const QString junk = QDir(dir.path()).filePath(QStringLiteral("junk.vdb"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    EIdb db;
    EXPECT_THROW(db.Open(junk), DatabaseError);
    EXPECT_FALSE(db.isOpen());
}

// While EnvGuard sets DICT_DB_KEY, defaultKey returns that value and a fixture built then opens
// with it. After the guard restores the environment the key differs again, and opening the same
// file must fail. The if skips that check when the environment already held this value.
TEST(DatabaseOpen, KeyFromEnvironmentOverridesTheDefault)
{
    const QByteArray other = "abcdefghijklmnopqrstuvwxy";
    std::unique_ptr<FixtureDb> fixture;
    {
        const EnvGuard key("DICT_DB_KEY", other);
        EXPECT_EQ(Database::defaultKey(), QString::fromLatin1(other));
        fixture = smallFixture();
        EIdb db;
        EXPECT_NO_THROW(db.Open(fixture->path()));
    }
    if (Database::defaultKey() != QString::fromLatin1(other)) {
        EIdb db;
        EXPECT_THROW(db.Open(fixture->path()), DatabaseError);
    }
}

// Reads, a REGEXP select and refused writes must leave the contents, the modification time and the
// folder listing as they were, so no side file is created next to the database.
TEST(DatabaseOpen, OpeningAndReadingNeverModifiesTheFile)
{
    auto fixture = smallFixture();
    const QByteArray before = fileDigest(fixture->path());
    const QDateTime modified = QFileInfo(fixture->path()).lastModified();
    {
        EIdb db;
        db.Open(fixture->path());
        QStringList names;
        QList<int> ids;
        db.booksT->getList(names, ids);
        db.database().select(QStringLiteral("SELECT * FROM Dictionary WHERE searchIn REGEXP ?"), {QStringLiteral("d")});
        EXPECT_THROW(db.database().exec(QStringLiteral("DELETE FROM Dictionary")), DatabaseError);
        EXPECT_THROW(db.dic->add(QStringLiteral("a"), QStringLiteral("b"), QString(), 1), DatabaseError);
        EXPECT_THROW(db.database().exec(QStringLiteral("CREATE TABLE t (x)")), DatabaseError);
    }
    EXPECT_EQ(fileDigest(fixture->path()), before);
    EXPECT_EQ(QFileInfo(fixture->path()).lastModified(), modified);
    EXPECT_EQ(QDir(fixture->folder()).entryList(QDir::Files), QStringList({"database_01.vdb"}));
}

// The cost of opening (a raw key, no slow key derivation) is measured by bench_lookup.
TEST(DatabaseOpen, CacheHoldsTheWholeFile)
{
    auto fixture = smallFixture();
    EIdb db;
    db.Open(fixture->path());
    const qint64 pages = db.database().select(QStringLiteral("PRAGMA page_count")).at(0).at(0).toLongLong();
    const qint64 cache = db.database().select(QStringLiteral("PRAGMA cache_size")).at(0).at(0).toLongLong();
    EXPECT_GE(cache, pages);
    EXPECT_GE(cache * 4096, 10485760) << "at least the engine's 10 MB cache";
}

// The creating constructor throws on an existing file, and the file still opens afterwards.
TEST(DatabaseOpen, CreateRefusesAnExistingFile)
{
    auto fixture = smallFixture();
    EXPECT_THROW(EIdb db(fixture->path()), DatabaseError);
    EIdb db;
    EXPECT_NO_THROW(db.Open(fixture->path()));
}

// --- statements -----------------------------------------------------------------------------

TEST(DatabaseStatements, ParametersAreBoundNotSpliced)
{
    auto fixture = smallFixture();
    auto db = fixture->open();
    const QString hostile = QStringLiteral("x' OR '1'='1");
    EXPECT_TRUE(db->database().select(QStringLiteral("SELECT original FROM Dictionary WHERE original = ?"), {hostile}).empty());
    const Database::Rows rows =
        db->database().select(QStringLiteral("SELECT original, myBook FROM Dictionary WHERE translated = ? AND myBook = ?"),
                              {QStringLiteral("[ねこ] cat"), 1});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], QStringLiteral("猫"));
    EXPECT_THROW(db->database().select(QStringLiteral("SELECT ? + ?"), {1}), DatabaseError);
}

// query returns a cursor: next steps through rows, and integer, text and utf8 read a column by
// index. Ordering by myBook and then by original in byte order means the names seen must equal
// their UTF-8 byte sort.
TEST(DatabaseStatements, CursorReadsColumnByColumn)
{
    auto fixture = smallFixture();
    auto db = fixture->open();
    SqlStatement st = db->database().query(
        QStringLiteral("SELECT d.original, d.myBook, b.bookName, d.searchAlt FROM [Dictionary] d, [books] b "
                       "WHERE d.myBook=b.RecID ORDER BY d.myBook, d.original"));
    ASSERT_EQ(st.columnCount(), 4);
    QStringList seen;
    while (st.next()) {
        EXPECT_EQ(st.integer(1), 1);
        EXPECT_EQ(st.text(2), QStringLiteral("Main Dictionary"));
        EXPECT_EQ(st.utf8(0), st.text(0).toUtf8());
        seen.append(st.text(0));
    }
    QStringList sorted = seen;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(seen, sorted);
    EXPECT_EQ(seen.size(), 3);
}

// Originals are padded to three digits (w000 to w129), so string order matches number order.
// selectPage counts all 130 matches but returns only the first 120. "^w00" matches w000 to w009,
// so both the total and the rows are 10.
TEST(DatabaseStatements, SelectPageCountsAllRowsButReadsOnlyTheFirst)
{
    QList<DictionaryBuilder::Row> rows;
    for (int i = 0; i < 130; ++i) rows.append({QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("t"), QString(), 1});
    auto fixture = FixtureDb::fromRows(rows);
    auto db = fixture->open();
    const QString sql = QStringLiteral("SELECT original FROM Dictionary WHERE searchIn REGEXP ? ORDER BY original");
    const Database::Page page = db->database().selectPage(sql, {QStringLiteral("^w")}, 120);
    EXPECT_EQ(page.total, 130);
    ASSERT_EQ(page.rows.size(), 120u);
    EXPECT_EQ(page.rows.front()[0], QStringLiteral("w000"));
    EXPECT_EQ(page.rows.back()[0], QStringLiteral("w119"));
    const Database::Page few = db->database().selectPage(sql, {QStringLiteral("^w00")}, 120);
    EXPECT_EQ(few.total, 10);
    EXPECT_EQ(few.rows.size(), 10u);
}

// --- REGEXP ---------------------------------------------------------------------------------

struct RegexpCase {
    const char* subject;
    const char* pattern;
    bool matches;
};

// Matching ignores case and treats a multi-byte character as one. "^. d" matches because '.' takes
// all of 犬, while "^.{3}d" fails because the three characters 犬, blank and 'd' are followed by
// 'o'. The result comes back as the text "1" or "0".
TEST(DatabaseRegexp, MatchesCaseBlindInUtf8)
{
    const RegexpCase cases[] = {
        {"red rosso rose", "rosso", true},
        {"red rosso rose", "^rosso", false},
        {"red rosso rose", "^red", true},
        {"red rosso rose", "[ (?.,;]ros", true},
        {"red rosso rose", "rose$", true},
        {"Red Rosso", "ROSSO", true},
        {"école", "^ÉCOLE$", true},
        {"straße", "str(a|á)(ss|ß)e", true},
        {"strasse", "str(a|á)(ss|ß)e", true},
        {"犬 dog いぬ", "いぬ", true},
        {"犬 dog いぬ", "^犬", true},
        {"犬 dog いぬ", "^.{3}d", false},
        {"犬 dog いぬ", "^. d", true},  // one character, not one byte
        {"it's", "it\\'s", true},
        {"a+b", "a\\+b", true},
        {"aab", "a\\+b", false},
    };
    // A newly created database with no tables is enough, since only the operator is used.
    Database db;
    QTemporaryDir dir;
    db.create(QDir(dir.path()).filePath(QStringLiteral("r.db")));
    for (const RegexpCase& c : cases) {
        SCOPED_TRACE(std::string(c.subject) + " / " + c.pattern);
        const Database::Rows rows = db.select(QStringLiteral("SELECT ? REGEXP ?"),
                                              {QString::fromUtf8(c.subject), QString::fromUtf8(c.pattern)});
        EXPECT_EQ(rows.at(0).at(0), c.matches ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Each bad pattern throws a DatabaseError naming REGEXP, and the same connection then still finds
// the one "dog" entry.
TEST(DatabaseRegexp, InvalidPatternIsAnErrorNotACrash)
{
    auto fixture = smallFixture();
    auto db = fixture->open();
    const char* bad[] = {"(", "[a-", "a{2,1}", "\\"};
    for (const char* p : bad) {
        SCOPED_TRACE(p);
        try {
            db->database().select(QStringLiteral("SELECT original FROM Dictionary WHERE searchIn REGEXP ?"),
                                  {QString::fromUtf8(p)});
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("REGEXP"))) << e.what();
        }
    }
    // The connection stays usable.
    EXPECT_EQ(db->database().select(QStringLiteral("SELECT count(*) FROM Dictionary WHERE searchIn REGEXP ?"),
                                    {QStringLiteral("dog")}).at(0).at(0),
              QStringLiteral("1"));
}

// A NULL operand on either side yields no match, so WHERE drops the row.
TEST(DatabaseRegexp, NullOperandsMatchNothing)
{
    Database db;
    QTemporaryDir dir;
    db.create(QDir(dir.path()).filePath(QStringLiteral("r.db")));
    EXPECT_TRUE(db.select(QStringLiteral("SELECT 1 WHERE NULL REGEXP 'a'")).empty());
    EXPECT_TRUE(db.select(QStringLiteral("SELECT 1 WHERE 'a' REGEXP NULL")).empty());
}

// i % 5 == 0 gives 100 of the 500 rows "Apple pie". searchIn starts with the original ("w0 apple
// pie "), so the match comes from the pattern that needs a separator before "apple".
TEST(DatabaseRegexp, RunsOverEveryRowWithOnePattern)
{
    QList<DictionaryBuilder::Row> rows;
    for (int i = 0; i < 500; ++i)
        rows.append({QStringLiteral("w%1").arg(i), i % 5 == 0 ? QStringLiteral("Apple pie") : QStringLiteral("pear"), QString(), 1});
    auto fixture = FixtureDb::fromRows(rows);
    auto db = fixture->open();
    EXPECT_EQ(db->database().select(QStringLiteral("SELECT count(*) FROM Dictionary d WHERE d.searchIn REGEXP ? OR d.searchIn REGEXP ?"),
                                    {QStringLiteral("^apple"), QStringLiteral("[ (?.,;]apple")}).at(0).at(0),
              QStringLiteral("100"));
}

} // namespace

namespace {

// The subject has 100001 characters. The repeated group must still give 1 when the end matches and
// 0 when it does not, never an error.
TEST(DatabaseRegexp, DeepMatchOnALongSubjectStillAnswers)
{
    Database db;
    QTemporaryDir dir;
    db.create(QDir(dir.path()).filePath(QStringLiteral("r.db")));
    const QString subject = QStringLiteral("ab").repeated(50000) + QStringLiteral("c");
    EXPECT_EQ(db.select(QStringLiteral("SELECT ? REGEXP ?"), {subject, QStringLiteral("^(a|b)*c$")}).at(0).at(0),
              QStringLiteral("1"));
    EXPECT_EQ(db.select(QStringLiteral("SELECT ? REGEXP ?"), {subject, QStringLiteral("^(a|b)*d$")}).at(0).at(0),
              QStringLiteral("0"));
}

} // namespace
