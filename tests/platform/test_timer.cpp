/*
 * Checks the timer and clock used in place of real time. A Qt-driven timer is switched between
 * Off, Repeating and Once while its fired signal is counted. A manual timer fires only when
 * called, and only while on. A fake clock moves only by the seconds it is told.
 */
#include "platform/Clock.h"
#include "platform/RepeatingTimer.h"
#include "tests/platform/ScriptedHttpServer.h"
#include <gtest/gtest.h>

namespace {

TEST(RepeatingTimer, ModesOfTheRealTimer)
{
    QtRepeatingTimer timer(60000);
    EXPECT_EQ(timer.period(), 60000);
    EXPECT_EQ(timer.mode(), RepeatingTimer::Off);
    int fired = 0;
    QObject::connect(&timer, &RepeatingTimer::fired, [&] { ++fired; });

    // Cutting the period from 60000 to 1 lets three firings arrive after only a few turns of the
    // event loop.
    timer.setPeriod(1);
    timer.setMode(RepeatingTimer::Repeating);
    ASSERT_TRUE(waitUntil([&] { return fired >= 3; }));
    EXPECT_EQ(timer.mode(), RepeatingTimer::Repeating);

    timer.setMode(RepeatingTimer::Off);
    const int stoppedAt = fired;
    // Five turns of up to 10 ms each give a stopped timer room to fire again, so an unchanged
    // count shows it really stopped.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, stoppedAt);

    timer.setMode(RepeatingTimer::Once);
    ASSERT_TRUE(waitUntil([&] { return fired == stoppedAt + 1; }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, stoppedAt + 1);
    // A Once timer puts itself back to Off after its single firing.
    EXPECT_EQ(timer.mode(), RepeatingTimer::Off);

    // 7 is none of the modes, and the timer is left Off.
    timer.setMode(7);
    EXPECT_EQ(timer.mode(), RepeatingTimer::Off);
}

TEST(RepeatingTimer, ManualTimerFiresOnlyWhenOn)
{
    ManualTimer timer(60000);
    int fired = 0;
    QObject::connect(&timer, &RepeatingTimer::fired, [&] { ++fired; });
    EXPECT_FALSE(timer.fire());
    timer.setMode(RepeatingTimer::Repeating);
    EXPECT_TRUE(timer.fire());
    EXPECT_TRUE(timer.fire());
    timer.setMode(RepeatingTimer::Once);
    EXPECT_TRUE(timer.fire());
    // Two repeating fires plus the one Once allows make 3; the refused calls emit nothing.
    EXPECT_FALSE(timer.fire());
    EXPECT_EQ(fired, 3);
}

TEST(Clock, FakeClockMovesOnlyWhenTold)
{
    FakeClock clock;
    const QDateTime start = clock.now();
    // 86401 seconds is one day and one second.
    clock.advanceSeconds(86401);
    EXPECT_EQ(start.secsTo(clock.now()), 86401);
    const QDateTime a = systemClock().now();
    EXPECT_LE(a, systemClock().now());
}

} // namespace
