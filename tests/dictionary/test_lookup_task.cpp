/*
 * Drives LookupTask against a fixture database and a FakeSearchWindow that records the calls the
 * task makes on it. ThreadFixture wires the window and database into the task and picks
 * synchronous or asynchronous mode; run() puts the query and kind into the window's fields and
 * calls Run(). In asynchronous mode Run() returns while the lookup is still going, so waitIdle
 * pumps the event loop until isRunning() turns false before anything is checked. The tests then
 * compare the page text, style block, entry list, page history, beeps, alerts and busy flags the
 * task leaves in the window.
 */
#include "dictionary/LookupTask.h"
#include "dictionary/style/CStyleData.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "platform/RecordingAlertSink.h"
#include "test_lookup_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order: the fixture files first, then the database opened from
// them, then the window and the task that use both.
struct ThreadFixture
{
    LookupFixtureDb files;
    // Runs during member initialization and relies on files being declared above it.
    std::unique_ptr<EIdb> db = files.open();
    FakeSearchWindow win;
    LookupTask task;

    // With the default false the whole lookup finishes inside Run(), so results can be checked
    // right after run().
    explicit ThreadFixture(bool async = false)
    {
        task.setWin(&win, db.get());
        task.setAsynchronous(async);
    }

    // Only the window's field and kind are set; everything else the window holds stays from
    // earlier runs, which the history and superseding tests depend on.
    void run(const QString& field, int kind = 0)
    {
        win.field = field;
        win.kind = kind;
        task.Run();
    }
};

// Returns true once the task is idle, false if it still runs after ms milliseconds; processEvents
// runs this thread's event loop in 20 ms slices so work the task posts back here can be delivered.
bool waitIdle(LookupTask& t, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (t.isRunning() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !t.isRunning();
}

// A one-entry list with its trailing query item, used as the window's earlier state that tests
// expect to be kept or replaced.
EntryList someList()
{
    EntryList l;
    l.addEntry("old", "page", "", "Extra");
    l.addQuery("old");
    return l;
}

} // namespace

TEST(LookupTask, FoundOneEntry)
{
    ThreadFixture f;
    f.win.list = someList();
    f.run(QStringLiteral("  red "), 2);
    // The second value stays 0 unless more rows matched than were shown; CountsAndCap shows 121
    // matches giving {120, 121}.
    EXPECT_EQ(f.win.foundCalls, (QList<std::pair<int, int>>{{1, 0}}));
    // CR line breaks: a headword line, then translation and dictionary-label lines indented with a
    // tab; the headword is shown trimmed.
    EXPECT_EQ(f.win.viewText, QByteArray("\r  red\r\t    rosso\r\t    [Main Dictionary] Google | Images\r"));
    EXPECT_FALSE(f.win.viewStyle.isEmpty());
    // Four items per entry (headword, translation, searchAlt, dictionary), then the query exactly
    // as typed, spaces included.
    EXPECT_EQ(f.win.list.values(), (QStringList{"red", "rosso", "rose", "Main Dictionary", "  red "}));
    ASSERT_EQ(f.win.pages.count(), 1);
    const PageRecord* p = f.win.pages.current();
    EXPECT_EQ(p->query, "  red ");
    EXPECT_EQ(p->statusLine, "Found: 1");
    EXPECT_EQ(p->pageText, f.win.viewText);
    EXPECT_EQ(p->styleBlock(), f.win.viewStyle);
    EXPECT_EQ(p->entries, f.win.list);
    EXPECT_EQ(f.win.addPageCalls, 1);
    EXPECT_EQ(f.win.undoDone, 0);
    EXPECT_EQ(f.win.noSearch, 1);
    EXPECT_EQ(f.win.busyOnCalls, 1);
    EXPECT_FALSE(f.win.busy);
    EXPECT_FALSE(f.win.avoidClick);
    EXPECT_EQ(f.win.selectAllCalls, 1);
    EXPECT_EQ(f.win.beeps, 0);
    EXPECT_TRUE(f.win.showCalls.isEmpty());
    EXPECT_FALSE(f.task.isRunning());
}

TEST(LookupTask, CountsAndCap)
{
    // "more" matches 121 rows but only 120 are shown, so a capped lookup reports the real total as
    // the second value.
    const struct { QString query; QList<std::pair<int, int>> found; int entries; } cases[] = {
        {"zzz", {}, 0}, {"five", {{5, 0}}, 5}, {"many", {{120, 0}}, 120}, {"more", {{120, 121}}, 120},
    };
    for (const auto& c : cases) {
        ThreadFixture f;
        f.run(c.query, 0);
        EXPECT_EQ(f.win.foundCalls, c.found) << c.query.toStdString();
        if (c.entries > 0) {
            // Each shown entry adds four list items and the query adds one, and each entry has one
            // label line containing "] G".
            EXPECT_EQ(f.win.list.count(), 4 * c.entries + 1) << c.query.toStdString();
            EXPECT_EQ(f.win.viewText.count("] G"), c.entries);
        } else {
            // A lookup that finds nothing records no page.
            EXPECT_TRUE(f.win.pages.isEmpty());
        }
    }
}

TEST(LookupTask, EmptyQueryOnlyBeeps)
{
    ThreadFixture f;
    f.win.list = someList();
    f.win.viewText = "page";
    // Only spaces counts as empty: one beep and no busy state, database work or selectAll, so
    // list, view and history stay as they were.
    f.run(QStringLiteral("   "));
    EXPECT_EQ(f.win.beeps, 1);
    EXPECT_EQ(f.win.busyOnCalls, 0);
    EXPECT_EQ(f.win.selectAllCalls, 0);
    EXPECT_EQ(f.win.list, someList());
    EXPECT_EQ(f.win.viewText, "page");
    EXPECT_TRUE(f.win.pages.isEmpty());
}

TEST(LookupTask, KindOutOfRangeSetToBeginWith)
{
    // Out-of-range rows are written back to the window as kind 0 (recorded in kindSets) before
    // searching; valid row 2 below writes nothing.
    for (int row : {-1, 1, 4}) {
        ThreadFixture f;
        f.run(QStringLiteral("ros"), row);
        EXPECT_EQ(f.win.kindSets, QList<int>{0}) << row;
        EXPECT_EQ(f.win.foundCalls, (QList<std::pair<int, int>>{{2, 0}})) << row;   // red (rosso), rosebud
    }
    ThreadFixture f;
    f.run(QStringLiteral("ros"), 2);
    EXPECT_TRUE(f.win.kindSets.isEmpty());
}

TEST(LookupTask, NotFoundWhilePageShownBeepsAndRestores)
{
    ThreadFixture f;
    f.run(QStringLiteral("red"), 2);
    // Copied by value so the comparison does not depend on what later lookups do to the history.
    const PageRecord page = *f.win.pages.current();
    // A failed lookup while a page is shown beeps and re-shows the current history page once,
    // restoring view, list and status, while the field keeps the new query and history stays at
    // one page.
    f.run(QStringLiteral("nothing here"), 2);
    EXPECT_EQ(f.win.beeps, 1);
    EXPECT_EQ(f.win.pages.count(), 1);
    EXPECT_EQ(f.win.showCalls, QList<bool>{false});
    EXPECT_EQ(f.win.viewText, page.pageText);
    EXPECT_EQ(f.win.list, page.entries);
    EXPECT_EQ(f.win.status, page.statusLine);
    EXPECT_EQ(f.win.field, "nothing here");
    EXPECT_EQ(f.win.foundCalls.size(), 1);
    EXPECT_FALSE(f.win.busy);
    EXPECT_FALSE(f.win.avoidClick);
}

TEST(LookupTask, NotFoundWithEmptyViewAndNoHistory)
{
    ThreadFixture f;
    f.win.list = someList();
    // With no page shown and no history there is nothing to restore: no beep and no re-show, the
    // prior list stays, and selectAll still runs on the field.
    f.run(QStringLiteral("nothing"), 0);
    EXPECT_EQ(f.win.beeps, 0);
    EXPECT_TRUE(f.win.showCalls.isEmpty());
    EXPECT_EQ(f.win.list, someList());
    EXPECT_FALSE(f.win.busy);
    EXPECT_EQ(f.win.selectAllCalls, 1);
}

TEST(LookupTask, DatabaseErrorRunsEndStepsAndRestoresEntryList)
{
    // The file opens but its tables lack the queried columns, so the lookup itself fails.
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.vdb");
    {
        Database raw;
        raw.create(path);
        // The dictionary's tables without their columns: it opens, and every lookup fails.
        raw.execScript("CREATE TABLE books (x INTEGER); CREATE TABLE Dictionary (x INTEGER);");
    }
    // Both modes must end the same way on failure: busy and avoidClick cleared, the earlier list
    // and view kept, no page, lookupFinished emitted once, and one alert.
    for (bool async : {false, true}) {
        SCOPED_TRACE(async);
        RecordingAlertSink alerts;
        // The alert sink is global, so the previous one is put back at the end of each pass.
        AlertSink* previous = Alerts::setSink(&alerts);
        EIdb db;
        db.Open(path);
        FakeSearchWindow win;
        win.list = someList();
        win.viewText = "shown page";
        LookupTask task;
        task.setWin(&win, &db);
        task.setAsynchronous(async);
        int finished = 0;
        QObject::connect(&task, &LookupTask::lookupFinished, [&] { ++finished; });
        win.field = "red";
        task.Run();
        ASSERT_TRUE(waitIdle(task));
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(win.busy);
        EXPECT_EQ(win.busyOnCalls, 1);
        EXPECT_FALSE(win.avoidClick);
        EXPECT_EQ(win.list, someList());
        EXPECT_EQ(win.viewText, "shown page");
        EXPECT_EQ(win.beeps, 0);
        EXPECT_TRUE(win.foundCalls.isEmpty());
        EXPECT_TRUE(win.pages.isEmpty());
        EXPECT_EQ(win.selectAllCalls, 1);
        // The failure is told to the user: a beep and a message naming the query.
        EXPECT_EQ(alerts.beeps, 1);
        ASSERT_EQ(alerts.alerts.size(), 1);
        EXPECT_TRUE(alerts.alerts[0].heading.contains("red"));
        EXPECT_FALSE(alerts.alerts[0].explanation.isEmpty());
        Alerts::setSink(previous);
    }
}

TEST(LookupTask, NoDatabaseIsAFailedLookupNotACrash)
{
    RecordingAlertSink alerts;
    AlertSink* previous = Alerts::setSink(&alerts);
    FakeSearchWindow win;
    win.list = someList();
    LookupTask task;
    // A null database goes down the failure path without starting work: the task is not left
    // running and one alert is raised.
    task.setWin(&win, nullptr);
    win.field = "red";
    task.Run();
    EXPECT_FALSE(task.isRunning());
    EXPECT_FALSE(win.busy);
    EXPECT_EQ(win.list, someList());
    EXPECT_EQ(alerts.alerts.size(), 1);
    Alerts::setSink(previous);
}

TEST(LookupTask, ApostropheAndCraftedQueries)
{
    ThreadFixture f;
    f.run(QStringLiteral("it's"), 2);
    EXPECT_EQ(f.win.foundCalls, (QList<std::pair<int, int>>{{1, 0}}));
    // Kind 3 with quote-laden text searches for that text literally, finds nothing and beeps, so
    // the found count stays at one.
    f.run(QStringLiteral("x' OR '1'='1"), 3);
    EXPECT_EQ(f.win.foundCalls.size(), 1);
    EXPECT_EQ(f.win.beeps, 1);
    f.run(QStringLiteral("'); DROP TABLE Dictionary; --"), 0);
    // A normal lookup still finding rows after the DROP TABLE query shows the Dictionary table was
    // not touched.
    f.run(QStringLiteral("red"), 0);
    EXPECT_EQ(f.win.foundCalls.size(), 2);
}

TEST(LookupTask, DictionaryFilterFromWindow)
{
    ThreadFixture f;
    // Restricts the lookup to the Extra book, so the first entry must come from it even though
    // "apple" may match elsewhere.
    f.win.dictionaries = {int(f.files.extra)};
    f.run(QStringLiteral("apple"), 3);
    EXPECT_EQ(f.win.list.values().mid(0, 4), (QStringList{"りんご", "apple", "ringo", "Extra"}));
    EXPECT_EQ(f.win.foundCalls, (QList<std::pair<int, int>>{{1, 0}}));
}

TEST(LookupTask, HistoryAfterBackThenNewPage)
{
    ThreadFixture f;
    f.run("red", 2);
    f.run("cat", 2);
    f.run("apple", 2);
    ASSERT_EQ(f.win.pages.count(), 3);
    // Two steps back reach the first page, "red"; the next append then drops the later pages,
    // leaving "rosebud" as page 2 of 2.
    ASSERT_TRUE(f.win.pages.back());
    ASSERT_TRUE(f.win.pages.back());
    // Copies the current history record back into the window, query field included.
    f.win.showHistoryPage(true);
    EXPECT_EQ(f.win.field, "red");
    f.run("rosebud", 2);
    EXPECT_EQ(f.win.pages.count(), 2);
    EXPECT_EQ(f.win.pages.currentPage(), 2);
    EXPECT_EQ(f.win.pages.current()->query, "rosebud");
    EXPECT_EQ(f.win.pages.current()->entries.headword(0), "rosebud");
    EXPECT_TRUE(f.win.pages.back());
    f.win.showHistoryPage(true);
    EXPECT_EQ(f.win.field, "red");
    EXPECT_EQ(f.win.list.headword(0), "red");
}

TEST(LookupTask, AsynchronousFoundAndSuperseded)
{
    ThreadFixture f(true);
    f.win.list = someList();
    int finished = 0;
    QObject::connect(&f.task, &LookupTask::lookupFinished, [&] { ++finished; });
    f.run("red", 2);
    // While the asynchronous lookup runs the window is busy, clicks are held off and the list is
    // already cleared.
    EXPECT_TRUE(f.task.isRunning());
    EXPECT_TRUE(f.win.busy);
    EXPECT_TRUE(f.win.avoidClick);
    EXPECT_TRUE(f.win.list.isEmpty());
    f.run("cat", 2);   // supersedes the first
    ASSERT_TRUE(waitIdle(f.task));
    // Only the lookup that was not superseded finishes, adds a page and fills the list.
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(f.win.pages.count(), 1);
    EXPECT_EQ(f.win.pages.current()->query, "cat");
    EXPECT_EQ(f.win.list.headword(0), "cat");
    EXPECT_FALSE(f.win.busy);
    EXPECT_FALSE(f.win.avoidClick);

    // Superseded by a lookup that finds nothing: the list from before both comes back.
    f.run("red", 2);
    f.run("zzzz", 2);
    ASSERT_TRUE(waitIdle(f.task));
    EXPECT_EQ(f.win.pages.count(), 1);
    EXPECT_EQ(f.win.list.headword(0), "cat");
    // The single beep comes from the not-found "zzzz" lookup.
    EXPECT_EQ(f.win.beeps, 1);
}

// The page takes its colours from the window it serves.
TEST(LookupTask, PageColoursComeFromTheWindow)
{
    ThreadFixture f;
    f.run(QStringLiteral("red"), 2);
    ASSERT_EQ(f.win.pages.count(), 1);
    bool hit = false;
    bool label = false;
    // Style block colour channels are 16-bit, so shifting right by 8 gives the 8-bit components to
    // compare with the window's colours.
    for (const CStyleData::Element& e : CStyleData::parseBinaryData(f.win.viewStyle)) {
        const QColor c(e.red >> 8, e.green >> 8, e.blue >> 8);
        hit = hit || c == f.win.hitColor();
        label = label || c == f.win.labelColor();
    }
    EXPECT_TRUE(hit);
    EXPECT_TRUE(label);
}

// The page that reaches the window and its history is the page composed from the found rows
// with the window's texts, colours and result font, whether the rows were read on the worker
// or on the caller's connection.
TEST(LookupTask, ShownPageIsTheComposedPage)
{
    const struct
    {
        QString query;
        int kind;
    } cases[] = {
        {"red", 2},   {"apple", 0}, {"many", 0},    {"more", 3},  {"x", 3},  {"1.", 3},
        {"it's", 0},  {"strasse", 0}, {"りんご", 2}, {"e", 3},     {"cat", 2}, {"o", 0},
    };
    for (const bool async : {false, true}) {
        ThreadFixture f(async);
        for (const auto& c : cases) {
            SCOPED_TRACE((c.query + QStringLiteral(" kind %1 async %2").arg(c.kind).arg(async)).toStdString());
            // Cleared so a page left from the previous case cannot satisfy the comparison.
            f.win.viewText.clear();
            f.run(c.query, c.kind);
            ASSERT_TRUE(waitIdle(f.task));
            const EntryList& entries = f.win.list;
            ASSERT_GT(entries.entryCount(), 0);
            // Rebuilds the found rows from the window's list and composes the page independently,
            // so the worker path and the caller path must both give these exact bytes.
            QList<ResultRow> rows;
            for (int e = 0; e < entries.entryCount(); ++e)
                rows.append({entries.headword(e), entries.translation(e), entries.dictionary(e), entries.searchAlt(e)});
            const ResultPage want = composeResultPage(rows, SearchPattern::makePattern(c.query), c.kind,
                                                      ResultPageTexts::current(f.win.hitColor(), f.win.labelColor()),
                                                      f.win.font, f.win.size);
            EXPECT_EQ(f.win.viewText, want.text);
            EXPECT_EQ(f.win.viewStyle, want.styleBlock);
            ASSERT_NE(f.win.pages.current(), nullptr);
            EXPECT_EQ(f.win.pages.current()->pageText, want.text);
            EXPECT_EQ(f.win.pages.current()->styleBlock(), want.styleBlock);
            // The window's list ends with the query item, which the composed page's entries lack.
            EXPECT_EQ(want.entries.values(), entries.values().mid(0, entries.count() - 1));
        }
    }
}
