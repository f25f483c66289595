#include "StartupFixture.h"

#include "app/startup/SingleInstance.h"

#include <QDialog>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <QUuid>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using SecondStart = StartupFixture;

namespace {
// Runs a second start (another program, here another thread) while this thread goes on with
// its event loop, as the running program does; returns what the second start returned.
template <typename F>
auto whileRunning(F secondStart)
{
    QEventLoop loop;
    decltype(secondStart()) result{};
    std::thread other([&] {
        result = secondStart();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    other.join();
    return result;
}
} // namespace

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
    // The second start ends once the running program has answered, its window shown.
    EXPECT_TRUE(whileRunning([&name] { return SingleInstance(name).notifyRunning(3000); }));
    EXPECT_EQ(reopened.count(), 1);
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
        QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
        EXPECT_FALSE(whileRunning([&] { return SingleInstance(name, nullptr, locks.path()).claim(5000); }));
        EXPECT_EQ(reopened.count(), 1);
    }
    SingleInstance later(name, nullptr, locks.path());
    EXPECT_TRUE(later.claim(200));
    EXPECT_TRUE(later.isListening());
}

// A second start that reaches a program while it is ending (its request taken by nobody, or
// no longer listened for) runs in its place once the lock is free, instead of ending with
// nothing on the screen.
TEST_F(SecondStart, AStartDuringTheQuitOfTheRunningProgramRuns)
{
    for (const bool stoppedListening : {false, true}) {
        QTemporaryDir locks;
        const QString name = uniqueName();
        auto ending = std::make_unique<SingleInstance>(name, nullptr, locks.path());
        ASSERT_TRUE(ending->claim(200));
        if (stoppedListening)
            ending->stopListening();   // as at quit
        bool secondRuns = false;
        bool secondListens = false;
        std::thread second([&] {
            SingleInstance start(name, nullptr, locks.path());
            secondRuns = start.claim(SingleInstance::kHandOverMs);
            secondListens = start.isListening();
        });
        // The ending program handles no more events; its request waits, then the program goes
        // (and its lock and server with it).
        QThread::msleep(300);
        ending.reset();
        second.join();
        EXPECT_TRUE(secondRuns) << stoppedListening;
        EXPECT_TRUE(secondListens) << stoppedListening;
    }
}

// The hand-over while the running program is busy: its window hidden, minimised, a lookup
// running or a modal window open. The second start ends only when the window is back in front.
TEST_F(SecondStart, BringsTheWindowBackWhateverTheRunningProgramIsDoing)
{
    enum class Busy { Hidden, Minimised, LookupRunning, ModalWindow };
    buildDatabase();
    ASSERT_TRUE(open());
    QTemporaryDir locks;
    const QString name = uniqueName();
    SingleInstance running(name, nullptr, locks.path());
    ASSERT_TRUE(running.claim(200));
    QObject::connect(&running, &SingleInstance::reopenRequested, app.get(),
                     [this] { app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
    MainWindow* w = window();
    auto secondStart = [&] { return SingleInstance(name, nullptr, locks.path()).claim(SingleInstance::kHandOverMs); };

    for (const Busy busy : {Busy::Hidden, Busy::Minimised, Busy::LookupRunning, Busy::ModalWindow}) {
        SCOPED_TRACE(int(busy));
        w->Show();
        bool secondRuns = true;
        bool shownInModalLoop = false;
        switch (busy) {
        case Busy::Hidden:
            w->hide();
            secondRuns = whileRunning(secondStart);
            break;
        case Busy::Minimised:
            w->showMinimized();
            secondRuns = whileRunning(secondStart);
            break;
        case Busy::LookupRunning:
            w->showMinimized();
            ASSERT_TRUE(lookUp(QStringLiteral("apple"), false));
            secondRuns = whileRunning(secondStart);
            if (w->lookupTask->isRunning())
                QSignalSpy(w->lookupTask, &LookupTask::lookupFinished).wait(5000);
            break;
        case Busy::ModalWindow: {
            w->hide();
            QDialog modal;
            modal.setModal(true);
            std::thread other([&] {
                secondRuns = secondStart();
                QMetaObject::invokeMethod(&modal, &QDialog::accept, Qt::QueuedConnection);
            });
            modal.exec();   // the request is handled in the modal window's loop
            shownInModalLoop = w->isVisible();
            other.join();
            EXPECT_TRUE(shownInModalLoop);
            break;
        }
        }
        EXPECT_FALSE(secondRuns);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isMinimized());
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_FALSE(w->windowHandle()->windowStates() & Qt::WindowMinimized);
    }
}
