// The owner of the program's end: no request is dropped, what holds the end is waited for
// (within the limit), a second request forces the end, and the end comes once.
#include "app/QuitControl.h"
#include "tests/Settle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Source = QuitControl::Source;
using State = QuitControl::State;

// Records the control's signals in order.
struct Recorder
{
    explicit Recorder(QuitControl& q)
    {
        QObject::connect(&q, &QuitControl::quitting, [this] { seen << QStringLiteral("quitting"); });
        QObject::connect(&q, &QuitControl::forced, [this] { seen << QStringLiteral("forced"); });
        QObject::connect(&q, &QuitControl::ending, [this] { seen << QStringLiteral("ending"); });
    }
    QStringList seen;
};

// Lets queued calls run until done() or a generous deadline.
template <class F>
bool waitFor(F done)
{
    const QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

// Every source starts the quit, and the end follows from the event loop when nothing holds it.
TEST(QuitControl, EverySourceEndsTheRunOnce)
{
    for (const Source source : {Source::QuitItem, Source::LastWindow, Source::Signal, Source::Session}) {
        SCOPED_TRACE(int(source));
        QuitControl q;
        Recorder r(q);
        q.request(source);
        EXPECT_EQ(q.state(), State::Quitting);
        EXPECT_EQ(r.seen, QStringList{QStringLiteral("quitting")});   // the end is not inside the request
        settle();
        EXPECT_EQ(q.state(), State::Ending);
        q.request(source);
        q.request(Source::Signal);
        settle();
        EXPECT_EQ(r.seen, (QStringList{QStringLiteral("quitting"), QStringLiteral("ending")}));
    }
}

// A part that holds the end is waited for; its release (or its going) lets the end come.
TEST(QuitControl, TheEndWaitsForWhatHoldsIt)
{
    const struct
    {
        const char* name;
        bool destroy;
    } cases[] = {{"released", false}, {"destroyed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuitControl q;
        Recorder r(q);
        auto holder = std::make_unique<QObject>();
        QObject::connect(&q, &QuitControl::quitting, holder.get(), [&q, &holder] { q.hold(holder.get()); });
        q.request(Source::QuitItem);
        settle();
        EXPECT_EQ(q.holds(), 1);
        EXPECT_EQ(q.state(), State::Quitting);
        // A closed last window meanwhile is no second request.
        q.request(Source::LastWindow);
        settle();
        EXPECT_EQ(q.state(), State::Quitting);
        if (c.destroy)
            holder.reset();
        else
            q.release(holder.get());
        settle();
        EXPECT_EQ(q.state(), State::Ending);
        EXPECT_EQ(r.seen, (QStringList{QStringLiteral("quitting"), QStringLiteral("ending")}));
    }
}

// A second request from a person, a signal or the session, or the wait limit, forces the end:
// the holders are told to stop, and the end comes without their release.
TEST(QuitControl, ASecondRequestOrTheLimitForcesTheEnd)
{
    const struct
    {
        const char* name;
        std::optional<Source> second;
    } cases[] = {{"Quit again", Source::QuitItem}, {"signal", Source::Signal}, {"session", Source::Session},
                 {"limit", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuitControl q;
        q.setWaitLimit(c.second ? QuitControl::kWaitLimitMs : 50);
        Recorder r(q);
        QObject holder;
        int stopped = 0;
        QObject::connect(&q, &QuitControl::quitting, &holder, [&q, &holder] { q.hold(&holder); });
        QObject::connect(&q, &QuitControl::forced, &holder, [&stopped] { ++stopped; });
        q.request(Source::Signal);
        settle();
        ASSERT_EQ(q.state(), State::Quitting);
        if (c.second)
            q.request(*c.second);
        EXPECT_TRUE(waitFor([&q] { return q.state() == State::Ending; }));
        EXPECT_EQ(stopped, 1);
        EXPECT_EQ(r.seen, (QStringList{QStringLiteral("quitting"), QStringLiteral("forced"), QStringLiteral("ending")}));
    }
}

// Holding is for the quit only: nothing holds a running program, nor an end that has come.
TEST(QuitControl, NothingHoldsOutsideTheQuit)
{
    QuitControl q;
    QObject holder;
    q.hold(&holder);
    EXPECT_EQ(q.holds(), 0);
    q.request(Source::QuitItem);
    settle();
    ASSERT_EQ(q.state(), State::Ending);
    q.hold(&holder);
    EXPECT_EQ(q.holds(), 0);
}
