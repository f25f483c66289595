#include "StartupFixture.h"

#include "app/startup/SingleInstance.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <QUuid>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// A later start of `running`'s name in `folder` (empty: the runtime folder), while `running`
// handles events: it must be handed over, `running` asked to re-open once (or more, when
// earlier requests waited for it).
::testing::AssertionResult aLaterStartIsHandedOver(SingleInstance& running, const QString& folder = QString(),
                                                   bool earlierRequestsWait = false)
{
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    const QString name = running.name();
    const SingleInstance::Claim claim = whileRunning([&] { return SingleInstance(name, nullptr, folder).claim(5000); });
    if (claim != SingleInstance::Claim::HandedOver)
        return ::testing::AssertionFailure() << "the later start was not handed over: " << int(claim);
    if (reopened.isEmpty() || (!earlierRequestsWait && reopened.count() != 1))
        return ::testing::AssertionFailure() << "the running program was asked to re-open " << reopened.count() << " times";
    return ::testing::AssertionSuccess();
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
    // Not sure to be alone: it ends with a message instead of running beside the first.
    EXPECT_EQ(second.claim(200), SingleInstance::Claim::Refused);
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
        ASSERT_EQ(first.claim(200), SingleInstance::Claim::Alone);
        EXPECT_TRUE(first.isListening());
        // A second start is sent to the first and ends.
        EXPECT_TRUE(aLaterStartIsHandedOver(first, locks.path()));
    }
    SingleInstance later(name, nullptr, locks.path());
    EXPECT_EQ(later.claim(200), SingleInstance::Claim::Alone);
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
        ASSERT_EQ(ending->claim(200), SingleInstance::Claim::Alone);
        if (stoppedListening)
            ending->stopListening();   // as at quit
        bool secondRuns = false;
        bool secondListens = false;
        std::thread second([&] {
            SingleInstance start(name, nullptr, locks.path());
            secondRuns = start.claim(SingleInstance::kHandOverMs) == SingleInstance::Claim::Alone;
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
    ASSERT_EQ(running.claim(200), SingleInstance::Claim::Alone);
    QObject::connect(&running, &SingleInstance::reopenRequested, app.get(),
                     [this] { app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
    MainWindow* w = window();
    auto secondStart = [&] {
        return SingleInstance(name, nullptr, locks.path()).claim(SingleInstance::kHandOverMs) != SingleInstance::Claim::HandedOver;
    };

    for (const Busy busy : {Busy::Hidden, Busy::Minimised, Busy::LookupRunning, Busy::ModalWindow}) {
        SCOPED_TRACE(int(busy));
        w->Show();
        bool notHandedOver = true;
        bool shownInModalLoop = false;
        switch (busy) {
        case Busy::Hidden:
            w->hide();
            notHandedOver = whileRunning(secondStart);
            break;
        case Busy::Minimised:
            w->showMinimized();
            notHandedOver = whileRunning(secondStart);
            break;
        case Busy::LookupRunning:
            w->showMinimized();
            ASSERT_TRUE(lookUp(QStringLiteral("apple"), false));
            notHandedOver = whileRunning(secondStart);
            if (w->lookupTask->isRunning())
                QSignalSpy(w->lookupTask, &LookupTask::lookupFinished).wait(5000);
            break;
        case Busy::ModalWindow: {
            w->hide();
            QDialog modal;
            modal.setModal(true);
            std::thread other([&] {
                notHandedOver = secondStart();
                QMetaObject::invokeMethod(&modal, &QDialog::accept, Qt::QueuedConnection);
            });
            modal.exec();   // the request is handled in the modal window's loop
            shownInModalLoop = w->isVisible();
            other.join();
            EXPECT_TRUE(shownInModalLoop);
            break;
        }
        }
        EXPECT_FALSE(notHandedOver);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isMinimized());
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_FALSE(w->windowHandle()->windowStates() & Qt::WindowMinimized);
    }
}

namespace {
// Sets an environment variable for the life of the object.
class EnvVar
{
public:
    EnvVar(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvVar()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
} // namespace

// The socket is made where only this user can reach it: in the runtime folder beside the
// lock, not under a name in the shared temporary folder that anyone could take first.
TEST_F(SecondStart, TheSocketLiesInThePrivateRuntimeFolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    EnvVar xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_EQ(first.claim(200), SingleInstance::Claim::Alone);
    ASSERT_TRUE(first.isListening());
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + u'/' + name));
    const QStringList made = QDir(runtime.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(made, (QStringList{name + QStringLiteral(".lock"), name + QStringLiteral(".socket")}));
    EXPECT_TRUE(aLaterStartIsHandedOver(first));
}

// A start whose folder others can enter, or whose lock cannot be made, cannot be sure it is
// alone: it ends with a message and does not run.
TEST_F(SecondStart, AStartThatCannotBeSureItIsAloneEnds)
{
    struct Row
    {
        const char* name;
        QFileDevice::Permissions folderMode;
        int nameLength;  // a lock file's name longer than a name can be
    };
    const QFileDevice::Permissions privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const Row rows[] = {
        {"folder open to others", privateMode | QFileDevice::ReadOther | QFileDevice::ExeOther, 0},
        {"folder open to the group", privateMode | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup, 0},
        {"lock file cannot be made", privateMode, 300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir locks;
        ASSERT_TRUE(QFile::setPermissions(locks.path(), r.folderMode));
        const QString name = r.nameLength ? QString(r.nameLength, u'n') : uniqueName();
        SingleInstance start(name, nullptr, locks.path());
        EXPECT_EQ(start.claim(200), SingleInstance::Claim::Refused);
        EXPECT_FALSE(start.isLocked());
        EXPECT_FALSE(start.isListening());
        EXPECT_TRUE(QDir(locks.path()).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
    }
}

// A running program that is busy (it handles no event meanwhile) keeps its socket: a later
// start never takes the name from a live server, and ends when no answer comes.
TEST_F(SecondStart, ALiveServerIsNeverRemoved)
{
    QTemporaryDir locks;
    const QString name = uniqueName();
    SingleInstance running(name, nullptr, locks.path());
    ASSERT_EQ(running.claim(200), SingleInstance::Claim::Alone);

    SingleInstance::Claim busyAnswer = SingleInstance::Claim::Alone;
    bool otherListens = true;
    std::thread other([&] {
        busyAnswer = SingleInstance(name, nullptr, locks.path()).claim(300);
        SingleInstance beside(name, nullptr, locks.path());
        otherListens = beside.listen();
    });
    other.join();   // this thread, the running program, is busy meanwhile
    EXPECT_EQ(busyAnswer, SingleInstance::Claim::Refused);
    EXPECT_FALSE(otherListens);

    // The running program still answers later starts (and the requests that waited for it).
    EXPECT_TRUE(running.isListening());
    EXPECT_TRUE(aLaterStartIsHandedOver(running, locks.path(), true));
}

// A socket left by a program that ended without closing it does not keep later starts out.
TEST_F(SecondStart, ASocketLeftByAnEndedProgramIsReplaced)
{
    QTemporaryDir locks;
    const QString name = uniqueName();
    {
        SingleInstance ended(name, nullptr, locks.path());
        const QByteArray path = QFile::encodeName(ended.serverPath());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path));
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);   // the file stays, nobody listens
        ASSERT_TRUE(QFileInfo::exists(ended.serverPath()));
    }
    SingleInstance next(name, nullptr, locks.path());
    EXPECT_EQ(next.claim(200), SingleInstance::Claim::Alone);
    EXPECT_TRUE(next.isListening());
    EXPECT_TRUE(aLaterStartIsHandedOver(next, locks.path()));
}
