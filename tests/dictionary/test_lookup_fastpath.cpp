// The in-memory scan must give exactly the rows, count and order of the plain statement; the
// worker's page check, the dictionary filter, long and decomposed queries.
#include "dictionary/LookupFastPath.h"
#include "dictionary/LookupQuery.h"
#include "dictionary/SearchPattern.h"
#include "dictionary/LookupTask.h"
#include "platform/Alerts.h"
#include "platform/DatabaseStopVfs.h"
#include "platform/RecordingAlertSink.h"
#include "FixtureDb.h"
#include "test_lookup_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Thin wrapper so the tests below read the same as the other lookup tests.
Database::Page plain(Database& db, const QString& query, int kind, const QList<int>& ids)
{
    return plainStatementPage(db, query, kind, ids);
}

std::unique_ptr<ScanIndex> loadIndex(Database& db)
{
    return preparedIndex(db);
}

// Every scan kernel answers, as the plain statement does.
void expectSame(Database& db, ScanIndex& index, const QString& query, int kind, const QList<int>& ids)
{
    EXPECT_TRUE(expectScanSameAsStatement(db, index, query, kind, ids)) << query.toStdString();
}

std::unique_ptr<FixtureDb> edgeFixture()
{
    return fixtureWithExtraBook(edgeCaseRows());
}

// Alters one byte of the file in place to damage a page. XOR with a nonzero constant always
// changes the byte.
void flipByte(const QString& path, qint64 offset)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    char c = 0;
    ASSERT_EQ(f.read(&c, 1), 1);
    c = char(c ^ 0x5a);
    // The read moved the position one byte forward, so the code seeks back to overwrite the same
    // byte. On a failed ASSERT, only this helper returns.
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(&c, 1), 1);
}

} // namespace

TEST(LookupFastPath, StatementWithoutIndex)
{
    auto fx = edgeFixture();
    auto db = fx->open();
    auto index = loadIndex(db->database());
    ASSERT_TRUE(index);
    bool used = true;
    // No index: the statement.
    const Database::Page page = LookupFastPath::select(db->database(), nullptr, "dog", 2, {}, &used);
    EXPECT_FALSE(used);
    EXPECT_EQ(page.total, plain(db->database(), "dog", 2, {}).total);
}

TEST(LookupFastPath, PageCheckFindsADamagedPage)
{
    auto fx = edgeFixture();
    const qint64 size = QFileInfo(fx->path()).size();
    {
        auto db = fx->open();
        auto index = loadIndex(db->database());
        EXPECT_TRUE(index);
    }
    flipByte(fx->path(), size - 4096 + 700);   // inside the last page
    Database db;
    db.openReadOnly(fx->path());
    const std::atomic<bool> stop{false};
    // Preparation runs the page check before building the index, so a damaged page gives a report
    // and no index.
    const LookupPreparation prepared = LookupPreparation::run(db, stop);
    EXPECT_FALSE(prepared.damage.isEmpty());
    EXPECT_FALSE(prepared.index);
}

// A stop raised before the page check starts (after its caller last looked at the flag) ends
// it at once: interrupted, with no findings, on a sound and on a damaged file alike; the
// connection checks again once the flag is down.
TEST(LookupFastPath, PageCheckStopsWhenStopWasRaisedBefore)
{
    for (const bool damaged : {false, true}) {
        auto fx = edgeFixture();
        if (damaged)
            flipByte(fx->path(), QFileInfo(fx->path()).size() - 4096 + 700);
        Database db;
        db.openReadOnly(fx->path());
        const std::atomic<bool> stop{true};
        bool interrupted = false;
        QString damage;
        try {
            // The flag is already up, so checkPages throws an interrupt. The assignment to damage
            // never happens, which keeps it empty.
            damage = LookupPreparation::checkPages(db, stop);
        } catch (const DatabaseError& e) {
            interrupted = e.isInterrupt();
        }
        EXPECT_TRUE(interrupted) << "damaged " << damaged;
        EXPECT_TRUE(damage.isEmpty()) << damage.toStdString();
        const std::atomic<bool> go{false};
        // The same connection, with the flag down, checks every page: no findings on the sound
        // file and a finding on the damaged one.
        EXPECT_EQ(LookupPreparation::checkPages(db, go).isEmpty(), !damaged);
    }
}

// A stop raised from another thread while the check of the bundled file runs ends it at once:
// no page read gets through after the flag is up, and the check ends interrupted, with no
// findings, by the flag alone.
TEST(LookupFastPathBundled, PageCheckStopsWhenStopIsRaisedWhileItRuns)
{
    EIdb eidb;
    if (!openBundledDatabase(eidb)) GTEST_SKIP() << "bundled database not built";
    Database db;
    db.openReadOnly(eidb.database().path());
    // Assumes 4096-byte pages. Requiring more than 100 makes a single read a small part of the
    // check.
    const qint64 pages = QFileInfo(db.path()).size() / 4096;
    ASSERT_GT(pages, 100);

    // The check's first read asks another thread to raise the flag and goes on once it is up;
    // every read let through is counted.
    struct Reads
    {
        std::atomic<bool> stop{false};
        std::atomic<bool> begun{false};
        std::atomic<int> count{0};
    } reads;
    // The first read marks the check as begun and waits until the quitter raises stop. Later reads
    // are only counted.
    DatabaseStopVfs::setReadObserver([](void* context) {
        auto* r = static_cast<Reads*>(context);
        if (r->count.fetch_add(1) == 0) {
            r->begun.store(true);
            while (!r->stop.load())
                std::this_thread::yield();
        }
    }, &reads);
    std::thread quitter([&] {
        while (!reads.begun.load())
            std::this_thread::yield();
        reads.stop.store(true);
    });
    bool interrupted = false;
    QString damage;
    try {
        damage = LookupPreparation::checkPages(db, reads.stop);
    } catch (const DatabaseError& e) {
        interrupted = e.isInterrupt();
    }
    // The observer is removed before reads goes out of scope, because it holds a pointer to that
    // stack object.
    DatabaseStopVfs::setReadObserver(nullptr, nullptr);
    // If the check read nothing, begun is set here so the quitter's wait ends and join does not
    // hang.
    if (!reads.begun.exchange(true))   // the check read nothing: let the quitter end
        ADD_FAILURE() << "the page check read no page";
    quitter.join();
    // Only the first read, the one that waited for the flag, may get through.
    EXPECT_EQ(reads.count.load(), 1) << "of " << pages << " pages";
    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(damage.isEmpty()) << damage.toStdString();
}

TEST(LookupFastPath, DamagedFileReportedOnceNamingIt)
{
    auto fx = edgeFixture();
    flipByte(fx->path(), QFileInfo(fx->path()).size() - 4096 + 700);
    RecordingAlertSink alerts;
    // Alerts go to the recording sink until the previous sink is put back at the end.
    AlertSink* previous = Alerts::setSink(&alerts);
    {
        EIdb db;
        db.Open(fx->path());
        FakeSearchWindow win;
        LookupTask task;
        task.setWin(&win, &db);
        for (const char* q : {"dog", "water"}) {
            win.field = QString::fromUtf8(q);
            // Runs the lookup asynchronously and pumps events for up to 5000 ms, until the task
            // ends and some alert exists. Two queries test that the damage is reported once, not
            // once per lookup.
            task.Run();
            QElapsedTimer timer;
            timer.start();
            while ((task.isRunning() || alerts.alerts.isEmpty()) && timer.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    int damaged = 0;
    for (const auto& a : alerts.alerts)
        if (a.heading.contains("damaged")) {
            ++damaged;
            // The heading names the file and the explanation gives its full path.
            EXPECT_TRUE(a.heading.contains(QFileInfo(fx->path()).fileName()));
            EXPECT_TRUE(a.explanation.contains(fx->path()));
        }
    EXPECT_EQ(damaged, 1);
    Alerts::setSink(previous);
}

TEST(LookupFastPath, ManySelectedDictionariesKeepTheStatementSmall)
{
    auto fx = edgeFixture();
    auto db = fx->open();
    auto index = loadIndex(db->database());
    QList<int> many;
    // Ids 1500 down to 4, then 3 and 1: 1499 ids in descending order. The results must equal those
    // of the filter {1, 3}.
    for (int id = 1500; id >= 4; --id)
        many.append(id);
    many.append({3, 1});
    for (int kind : {0, 2, 3}) {
        const Database::Page want = plain(db->database(), "dog", kind, {1, 3});
        EXPECT_GT(want.total, 0);
        const Database::Page got = SearchPattern::select(db->database(), "dog", kind, many);
        EXPECT_EQ(got.total, want.total);
        EXPECT_EQ(got.rows, want.rows);
        expectSame(db->database(), *index, "dog", kind, many);
    }
    // The SQL text is the same length for 1499 ids as for one, so the ids are not written into the
    // statement.
    EXPECT_EQ(SearchPattern::statement("dog", 0, many).sql.size(), SearchPattern::statement("dog", 0, {7}).sql.size());
}

TEST(LookupFastPath, LongestQueryServedForEveryKind)
{
    auto fx = edgeFixture();
    auto db = fx->open();
    auto index = loadIndex(db->database());
    for (const QString& letter : {QStringLiteral("a"), QStringLiteral("å"), QStringLiteral("ß"), QStringLiteral("犬")})
        for (int kind : {0, 2, 3}) {
            // Each letter here is one UTF-16 unit, so the query is exactly kMaxQueryCharacters
            // long.
            const QString q = letter.repeated(kMaxQueryCharacters / letter.size());
            EXPECT_NO_THROW(plain(db->database(), q, kind, {})) << letter.toStdString() << kind;
            bool used = false;
            EXPECT_NO_THROW(LookupFastPath::select(db->database(), index.get(), q, kind, {}, &used));
            // Even a query of the longest length must be answered by the scan, for every kind.
            EXPECT_TRUE(used) << letter.toStdString() << kind;
        }
}

TEST(LookupQuery, TrimmedAndComposed)
{
    // Each input is trimmed and composed: "cafe" plus U+0301 becomes "café", and か plus U+3099
    // becomes が. ß stays as it is, and a lone tab gives an empty query.
    const std::pair<QString, QString> cases[] = {
        {"  cafe\u0301 ", "café"},
        {"\u304b\u3099\u304f\u3099", "がぐ"},
        {"Stra\u00dfe", "Straße"},
        {"n\u0303and\u00fa", "ñandú"},
        {"\t", ""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(lookupQueryOf(in), want) << in.toStdString();
}

TEST(LookupQuery, DecomposedQueryFindsTheComposedEntries)
{
    auto fx = edgeFixture();
    auto db = fx->open();
    RecordingAlertSink alerts;
    AlertSink* previous = Alerts::setSink(&alerts);
    QList<std::pair<int, int>> found;
    for (const QString& q : {QStringLiteral("café"), QStringLiteral("cafe\u0301")}) {
        FakeSearchWindow win;
        LookupTask task;
        task.setWin(&win, db.get());
        // Runs synchronously so foundCalls is filled when Run returns.
        task.setAsynchronous(false);
        win.field = q;
        win.kind = 2;
        task.Run();
        ASSERT_EQ(win.foundCalls.size(), 1) << q.toStdString();
        found.append(win.foundCalls.first());
    }
    // The composed and decomposed spellings report the same result, with no alert.
    EXPECT_EQ(found[0], found[1]);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    Alerts::setSink(previous);
}

// The bundled database: a corpus of queries of one, two and three or more characters, kana,
// kanji and Latin, with their case and accent variants, per kind, also with a dictionary filter.
namespace {

QStringList bundledCorpus()
{
    // Each Latin word is added as written, in upper case, and with an accented variant when that
    // differs.
    const QStringList latin = {"a", "e", "i", "o", "u", "n", "s", "y", "c", "k", "x", "to", "of", "in", "at", "be",
                               "ss", "dog", "cat", "the", "and", "ing", "sea", "old", "rose", "water", "computer",
                               "it's", "o'clock", "a.m.", "(n)", "1.", "cafe", "naive", "resume", "strasse",
                               "facade", "nandu", "cd-rom", "to eat", "a+b", "kelvin", "mountain", "program"};
    const QStringList other = {"ß", "?", "(", "-", "水", "犬", "日", "人", "本", "外科", "治癒", "起立", "日本",
                               "日本語", "いぬ", "みず", "ねこ", "する", "たべる", "ている", "カタカナ",
                               "コンピュータ", "ひらがな", "ア", "ん", "ー", "ＣＤ", "ｱ"};
    QStringList out = other;
    for (const QString& w : latin) {
        out << w << w.toUpper();
        QString accented = w;
        const QString plainLetters = QStringLiteral("aeiouncy"), accents = QStringLiteral("áéîöüñçÿ");
        // Only the first letter found in "aeiouncy" takes the accent at the same index, so "dog"
        // becomes "dög" and "x" has no variant.
        for (qsizetype i = 0; i < accented.size(); ++i) {
            const qsizetype k = plainLetters.indexOf(accented.at(i));
            if (k >= 0) {
                accented[i] = accents.at(k);
                break;
            }
        }
        // Then each "ss" becomes ß, so "strasse" gives "stráße".
        accented.replace(QStringLiteral("ss"), QStringLiteral("ß"));
        if (accented != w)
            out << accented;
    }
    // Drops repeats such as the variant "ß" of "ss", which already appears among the other
    // queries.
    out.removeDuplicates();
    return out;
}

void bundledKind(int kind, int part)
{
    EIdb db;
    // GTEST_SKIP here returns from this helper and marks the calling test skipped.
    if (!openBundledDatabase(db)) GTEST_SKIP() << "bundled database not built";
    auto index = loadIndex(db.database());
    ASSERT_TRUE(index);
    const QStringList corpus = bundledCorpus();
    ASSERT_GE(corpus.size(), 100);
    const QList<int> filters[] = {{3}, {1}, {2, 3}};
    for (qsizetype i = 0; i < corpus.size(); ++i) {
        // inBundledPart picks this part's share of the corpus.
        if (!inBundledPart(i, part))
            continue;
        expectSame(db.database(), *index, corpus.at(i), kind, {});
        // Every third query also runs under a filter, which rotates with i: i = 0 uses {3}, i = 3
        // uses {1}, i = 6 uses {2, 3}.
        if (i % 3 == 0)
            expectSame(db.database(), *index, corpus.at(i), kind, filters[(i / 3) % 3]);
    }
}

} // namespace

class LookupFastPathBundledPart : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P(LookupFastPathBundledPart, SameAsPlainStatement)
{
    bundledKind(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// One test per kind and part, three kinds times kBundledParts parts, named for example
// "Equal_part2" for part index 1.
INSTANTIATE_TEST_SUITE_P(Kinds, LookupFastPathBundledPart,
                         ::testing::Combine(::testing::Values(int(SearchPattern::BeginWith), int(SearchPattern::Equal),
                                                              int(SearchPattern::Contain)),
                                            ::testing::Range(0, kBundledParts)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             const int kind = std::get<0>(info.param);
                             const char* name = kind == SearchPattern::BeginWith ? "BeginWith"
                                              : kind == SearchPattern::Equal     ? "Equal"
                                                                                 : "Contain";
                             return std::string(name) + "_part" + std::to_string(std::get<1>(info.param) + 1);
                         });
