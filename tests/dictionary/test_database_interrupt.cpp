#include "FixtureDb.h"
#include "platform/Database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A select running on one thread stops with an error when another thread interrupts its
// connection; the connection stays usable afterwards.
TEST(DatabaseInterrupt, RunningSelectStopsWithAnError)
{
    auto fixture = FixtureDb::fromLines({QStringLiteral("犬 [いぬ] /(n) dog/")});
    Database db;
    db.openReadOnly(fixture->path());

    std::atomic<bool> done{false};
    bool failed = false;
    std::thread worker([&] {
        try {
            // Far longer than any test run unless it is interrupted.
            db.select(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                     "SELECT count(*) FROM n WHERE i < 0"));
        } catch (const DatabaseError&) {
            failed = true;
        }
        done.store(true);
    });
    while (!done.load()) {
        db.interrupt();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(failed);

    const Database::Rows rows = db.select(QStringLiteral("SELECT count(*) FROM Dictionary"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], QStringLiteral("1"));
}

TEST(DatabaseInterrupt, ClosedConnectionIgnoresInterrupt)
{
    Database db;
    db.interrupt();   // nothing open: nothing to stop, no crash
    EXPECT_FALSE(db.isOpen());
}
