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

// An interrupt that lands between two statements is lost; the stop flag is not: while it is
// raised every statement stops, whether it reads pages already in memory or from the file.
TEST(DatabaseInterrupt, StopFlagStopsEveryStatementWhileRaised)
{
    auto fixture = FixtureDb::fromLines({QStringLiteral("犬 [いぬ] /(n) dog/")});
    Database db;
    db.openReadOnly(fixture->path());
    std::atomic<bool> stop{false};
    EXPECT_EQ(db.setStopFlag(&stop), nullptr);
    const QString statements[] = {
        QStringLiteral("SELECT count(*) FROM Dictionary"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                       "SELECT count(*) FROM n"),
        QStringLiteral("PRAGMA cipher_integrity_check"),
    };
    for (const QString& sql : statements) {
        const bool pageCheck = sql.contains(QStringLiteral("cipher"));
        stop.store(true);
        bool interrupted = false;
        Database::Rows findings;
        try {
            findings = db.select(sql);
        } catch (const DatabaseError& e) {
            interrupted = e.isInterrupt();
        }
        if (pageCheck) {
            // The page check makes its reads in one engine call: they fail, its findings say so.
            EXPECT_FALSE(interrupted);
            ASSERT_FALSE(findings.empty());
            for (const Database::Row& f : findings)
                EXPECT_TRUE(f.at(0).startsWith(QStringLiteral("error reading"))) << f.at(0).toStdString();
        } else {
            EXPECT_TRUE(interrupted) << sql.toStdString();
        }
        stop.store(false);
        Database::Rows rows;
        EXPECT_NO_THROW(rows = db.select(sql)) << sql.toStdString();
        if (pageCheck)
            EXPECT_TRUE(rows.empty()) << rows.at(0).at(0).toStdString();   // a sound file
    }
    EXPECT_EQ(db.setStopFlag(nullptr), &stop);
}
