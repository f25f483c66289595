#include "StartupFixture.h"

#include "app/startup/SingleInstance.h"

#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using SecondStart = StartupFixture;

TEST_F(SecondStart, BringsTheRunningWindowBack)
{
    buildDatabase();
    ASSERT_TRUE(open());
    const QString name = QStringLiteral("dict-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QObject::connect(&running, &SingleInstance::reopenRequested, app.get(),
                     [this] { app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
    MainWindow* w = window();
    w->close();
    ASSERT_FALSE(w->isVisible());

    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    SingleInstance second(name);
    EXPECT_TRUE(second.notifyRunning());
    ASSERT_TRUE(reopened.count() > 0 || reopened.wait(3000));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(SecondStart, NoRunningProgramMeansAFirstStart)
{
    const QString name = QStringLiteral("dict-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance alone(name);
    EXPECT_FALSE(alone.notifyRunning(200));
    EXPECT_TRUE(alone.listen());
    EXPECT_TRUE(alone.isListening());
    // The default name is per edition, user and preferences folder.
    EXPECT_TRUE(SingleInstance::defaultName().startsWith(QStringLiteral("dictionary_app-je902-")));
}

namespace {
QString uniqueName()
{
    return QStringLiteral("dict-test-") + QUuid::createUuid().toString(QUuid::Id128);
}
} // namespace

TEST_F(SecondStart, AStartingProgramHoldsTheLockBeforeItsServerListens)
{
    // The first program has taken the lock but not yet made its server: a second start
    // finds nobody to answer and must still not run.
    QTemporaryDir locks;
    const QString name = uniqueName();
    SingleInstance first(name, nullptr, locks.path());
    ASSERT_TRUE(first.lock());
    ASSERT_FALSE(first.isListening());
    SingleInstance second(name, nullptr, locks.path());
    EXPECT_FALSE(second.claim(200));
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(second.isLocked());
}

TEST_F(SecondStart, OfManyStartsAtOnceExactlyOneRuns)
{
    QTemporaryDir locks;
    const QString name = uniqueName();
    constexpr int kStarts = 8;
    std::vector<std::unique_ptr<SingleInstance>> starts;
    for (int i = 0; i < kStarts; ++i)
        starts.push_back(std::make_unique<SingleInstance>(name, nullptr, locks.path()));
    std::atomic<int> ready{0};
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (auto& s : starts) {
        threads.emplace_back([&, inst = s.get()] {
            ++ready;
            while (ready.load() < kStarts) {}
            if (inst->lock())
                ++taken;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(taken.load(), 1);
}

TEST_F(SecondStart, TheLockGoesWithItsProgram)
{
    QTemporaryDir locks;
    const QString name = uniqueName();
    {
        SingleInstance first(name, nullptr, locks.path());
        ASSERT_TRUE(first.claim(200));
        EXPECT_TRUE(first.isListening());
        // A second start is sent to the first and ends.
        SingleInstance second(name, nullptr, locks.path());
        QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
        EXPECT_FALSE(second.claim(2000));
        EXPECT_TRUE(reopened.count() > 0 || reopened.wait(3000));
    }
    SingleInstance later(name, nullptr, locks.path());
    EXPECT_TRUE(later.claim(200));
    EXPECT_TRUE(later.isListening());
}
