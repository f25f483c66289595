#include "StartupFixture.h"

#include "app/QuitControl.h"
#include "platform/Folders.h"
#include "program/SingleInstance.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A start on `folder` made and claimed on its own thread (as a program of its own would).
SingleInstance::Claim startOn(const QString& folder, int waitMs = 5000, const QString& runtime = QString())
{
    return SingleInstance(folder, nullptr, runtime).claim(waitMs);
}

// A later start on `folder` while `running` handles events: it must be handed over, `running`
// asked to re-open once (or more, when earlier requests waited for it).
::testing::AssertionResult aLaterStartIsHandedOver(SingleInstance& running, const QString& folder,
                                                   bool earlierRequestsWait = false, const QString& runtime = QString())
{
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    const SingleInstance::Claim claim = whileRunning([&] { return startOn(folder, 5000, runtime); });
    if (claim != SingleInstance::Claim::HandedOver)
        return ::testing::AssertionFailure() << "the later start was not handed over: " << int(claim);
    if (reopened.isEmpty() || (!earlierRequestsWait && reopened.count() != 1))
        return ::testing::AssertionFailure() << "the running program was asked to re-open " << reopened.count() << " times";
    return ::testing::AssertionSuccess();
}

QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QString privateFolderOf(const QString& preferences)
{
    return preferences + u'/' + SingleInstance::privateFolderName();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Holds the lock file as a program that is starting does (its socket not yet made).
class HeldLock
{
public:
    explicit HeldLock(const QString& preferences)
    {
        QDir().mkpath(privateFolderOf(preferences));
        QFile::setPermissions(privateFolderOf(preferences), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_fd = ::open(QFile::encodeName(privateFolderOf(preferences) + QStringLiteral("/lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};
} // namespace

TEST_F(SecondStart, BringsTheRunningWindowBack)
{
    buildDatabase();
    ASSERT_TRUE(open());
    QTemporaryDir prefs;
    SingleInstance running(prefs.path());
    ASSERT_EQ(running.claim(200), SingleInstance::Claim::Alone);
    app->serveLaterStarts(&running);
    MainWindow* w = window();
    w->showMinimized();

    // The second start ends once the running program has answered, its window shown.
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs.path()));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
}

// The lock and the socket lie in the program's own folder inside the preference folder, a
// folder nobody else may enter; the lock file names the socket. Nothing is made in the runtime
// folder nor in the shared temporary folder.
TEST_F(SecondStart, TheLockAndTheSocketLieInThePrivateFolder)
{
    QTemporaryDir prefs;
    QTemporaryDir runtime;
    SingleInstance first(prefs.path(), nullptr, runtime.path());
    ASSERT_EQ(first.claim(200), SingleInstance::Claim::Alone);
    ASSERT_TRUE(first.isListening());
    const QString folder = privateFolderOf(QFileInfo(prefs.path()).canonicalFilePath());
    EXPECT_EQ(first.folder(), folder);
    EXPECT_TRUE(Folders::isPrivateFolder(folder));
    EXPECT_EQ(entriesOf(folder), (QStringList{QStringLiteral("lock"), QStringLiteral("socket")}));
    EXPECT_EQ(first.serverPath(), folder + QStringLiteral("/socket"));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/lock")), QFile::encodeName(first.serverPath()) + '\n');
    EXPECT_TRUE(entriesOf(runtime.path()).isEmpty());
    EXPECT_TRUE(aLaterStartIsHandedOver(first, prefs.path()));
}

TEST_F(SecondStart, AStartingProgramHoldsTheLockBeforeItsServerListens)
{
    // The first program has taken the lock but not yet made its socket: a second start finds
    // nobody to answer and must still not run.
    QTemporaryDir prefs;
    HeldLock starting(prefs.path());
    ASSERT_TRUE(starting.held());
    SingleInstance second(prefs.path());
    EXPECT_EQ(second.claim(300), SingleInstance::Claim::Refused);
    EXPECT_EQ(second.refusal(), QStringLiteral("The running program did not answer"));
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(second.isLocked());
}

TEST_F(SecondStart, OfManyStartsAtOnceExactlyOneRuns)
{
    QTemporaryDir prefs;
    constexpr int kStarts = 8;
    std::atomic<int> ready{0};
    std::atomic<int> done{0};
    std::atomic<int> alone{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kStarts; ++i) {
        threads.emplace_back([&] {
            SingleInstance start(prefs.path());
            ++ready;
            while (ready.load() < kStarts) {}
            if (start.claim(300) == SingleInstance::Claim::Alone)
                ++alone;
            // The winner keeps its lock until every other start has ended.
            ++done;
            while (done.load() < kStarts)
                QThread::msleep(5);
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(alone.load(), 1);
}

TEST_F(SecondStart, TheLockGoesWithItsProgram)
{
    QTemporaryDir prefs;
    {
        SingleInstance first(prefs.path());
        ASSERT_EQ(first.claim(200), SingleInstance::Claim::Alone);
        EXPECT_TRUE(aLaterStartIsHandedOver(first, prefs.path()));
    }
    SingleInstance later(prefs.path());
    EXPECT_EQ(later.claim(200), SingleInstance::Claim::Alone);
    EXPECT_TRUE(later.isListening());
}

// One program per preference file whatever the environment: a start with another runtime
// folder, or one that reaches the same folder through a symbolic link, is handed over.
TEST_F(SecondStart, EveryStartOnThePreferenceFileFindsTheLock)
{
    QTemporaryDir base;
    const QString prefs = base.filePath(QStringLiteral("prefs"));
    const QString linked = base.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QDir().mkpath(prefs));
    ASSERT_TRUE(QFile::link(prefs, linked));
    const QString runtimeA = base.filePath(QStringLiteral("runtime-a"));
    const QString runtimeB = base.filePath(QStringLiteral("runtime-b"));
    for (const QString& r : {runtimeA, runtimeB}) {
        ASSERT_TRUE(QDir().mkpath(r));
        ASSERT_TRUE(QFile::setPermissions(r, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    SingleInstance running(prefs, nullptr, runtimeA);
    ASSERT_EQ(running.claim(200), SingleInstance::Claim::Alone);
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs, false, runtimeB)) << "another runtime folder";
    EXPECT_TRUE(aLaterStartIsHandedOver(running, linked, false, runtimeA)) << "a linked preference folder";
}

// Whatever stands at the lock's name, the private folder's or the socket's when no program
// runs is stale: the start takes it over at once (a folder set aside with what it holds, a
// link's target untouched) and runs. A live program's lock hands the start over.
TEST_F(SecondStart, WhatIsNotALiveLockIsTakenOver)
{
    enum class Shape { Empty, RandomBytes, Folder, Fifo, Link, DeadProgram, LiveProgram };
    enum class Where { Lock, PrivateFolder, Socket };
    struct Row
    {
        const char* name;
        Where where;
        Shape shape;
    };
    const Row rows[] = {
        {"empty lock file", Where::Lock, Shape::Empty},
        {"random bytes", Where::Lock, Shape::RandomBytes},
        {"folder at the lock", Where::Lock, Shape::Folder},
        {"FIFO at the lock", Where::Lock, Shape::Fifo},
        {"link at the lock", Where::Lock, Shape::Link},
        {"lock of a program that died", Where::Lock, Shape::DeadProgram},
        {"live program", Where::Lock, Shape::LiveProgram},
        {"file at the private folder", Where::PrivateFolder, Shape::RandomBytes},
        {"link at the private folder", Where::PrivateFolder, Shape::Link},
        {"FIFO at the private folder", Where::PrivateFolder, Shape::Fifo},
        {"file at the socket", Where::Socket, Shape::RandomBytes},
        {"folder at the socket", Where::Socket, Shape::Folder},
        {"FIFO at the socket", Where::Socket, Shape::Fifo},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir base;
        const QString prefs = base.filePath(QStringLiteral("prefs"));
        const QString folder = privateFolderOf(prefs);
        const QString outside = base.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(writeBytes(outside, "someone else's file"));
        if (r.where != Where::PrivateFolder) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        } else {
            ASSERT_TRUE(QDir().mkpath(prefs));
        }
        const QString at = r.where == Where::Lock ? folder + QStringLiteral("/lock")
                         : r.where == Where::Socket ? folder + QStringLiteral("/socket")
                                                    : folder;
        std::unique_ptr<SingleInstance> live;
        switch (r.shape) {
        case Shape::Empty:
            ASSERT_TRUE(writeBytes(at, QByteArray()));
            break;
        case Shape::RandomBytes:
            ASSERT_TRUE(writeBytes(at, QByteArray("\x89\x01\xff\x00garbage\n/no/such/socket\n", 28)));
            break;
        case Shape::Folder:
            ASSERT_TRUE(QDir().mkpath(at + QStringLiteral("/inside")));
            break;
        case Shape::Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
            break;
        case Shape::Link:
            ASSERT_TRUE(QFile::link(outside, at));
            break;
        case Shape::DeadProgram: {
            // A program that held the lock and named its socket, then died without a word.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const int fd = ::open(QFile::encodeName(at).constData(), O_RDWR | O_CREAT, 0600);
                ::flock(fd, LOCK_EX);
                const char line[] = "/gone/socket\n";
                [[maybe_unused]] const ssize_t n = ::write(fd, line, sizeof line - 1);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            break;
        }
        case Shape::LiveProgram:
            live = std::make_unique<SingleInstance>(prefs);
            ASSERT_EQ(live->claim(200), SingleInstance::Claim::Alone);
            break;
        }

        if (live) {
            EXPECT_TRUE(aLaterStartIsHandedOver(*live, prefs));
            continue;
        }
        // The start does not wait for an answer from nobody: a short wait is enough.
        SingleInstance start(prefs);
        ASSERT_EQ(start.claim(1000), SingleInstance::Claim::Alone) << start.refusal().toStdString();
        EXPECT_TRUE(start.isListening());
        // In its place, no other.
        EXPECT_EQ(start.folder(), privateFolderOf(QFileInfo(prefs).canonicalFilePath()));
        EXPECT_TRUE(QFileInfo(start.lockPath()).isFile() && !QFileInfo(start.lockPath()).isSymLink());
        EXPECT_TRUE(Folders::isPrivateFolder(folder));
        EXPECT_EQ(fileBytes(outside), QByteArray("someone else's file"));
        if (r.shape == Shape::Folder)
            EXPECT_TRUE(QFileInfo(at + QStringLiteral(" (stale)/inside")).isDir());
        // And it serves later starts.
        EXPECT_TRUE(aLaterStartIsHandedOver(start, prefs));
    }
}

// A preference folder whose socket path would be too long for a socket: the socket lies in
// the runtime folder, and later starts find it through the lock file.
TEST_F(SecondStart, ALongPathPutsTheSocketInTheRuntimeFolder)
{
    QTemporaryDir base;
    QTemporaryDir runtime;
    const QString prefs = base.filePath(QString(120, u'p'));
    SingleInstance running(prefs, nullptr, runtime.path());
    ASSERT_EQ(running.claim(200), SingleInstance::Claim::Alone);
    ASSERT_TRUE(running.isListening());
    EXPECT_EQ(QFileInfo(running.serverPath()).path(), QFileInfo(runtime.path()).canonicalFilePath());
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs, false, runtime.path()));
}

// A start during the running program's quit (which may wait up to a minute for a send) waits
// for its end and runs in its place, past the wait for an answer; so does one that finds the
// program no longer listening (writing its files at the end).
TEST_F(SecondStart, AStartDuringTheQuitOfTheRunningProgramRuns)
{
    for (const bool stoppedListening : {false, true}) {
        SCOPED_TRACE(stoppedListening ? "no longer listening" : "told it is ending");
        QTemporaryDir prefs;
        auto ending = std::make_unique<SingleInstance>(prefs.path());
        ASSERT_EQ(ending->claim(200), SingleInstance::Claim::Alone);
        ending->setEnding();
        if (stoppedListening)
            ending->stopListening();
        QSignalSpy told(ending.get(), &SingleInstance::toldEnding);
        std::atomic<int> claim{-1};
        std::thread second([&] {
            SingleInstance start(prefs.path());
            claim = int(start.claim(stoppedListening ? 5000 : 300, 20000));
        });
        if (!stoppedListening) {
            ASSERT_TRUE(told.wait(5000));
            // Past the second start's wait for an answer: it is still waiting for the end.
            QTest::qWait(600);
            EXPECT_EQ(claim.load(), -1);
        }
        ending.reset();
        second.join();
        EXPECT_EQ(claim.load(), int(SingleInstance::Claim::Alone));
    }
}

// The real App: once its quit is under way and held (a suggestion being sent), a later start
// is told it is ending and starts when the quit ends.
TEST_F(SecondStart, AStartDuringAHeldQuitStartsWhenTheQuitEnds)
{
    buildDatabase();
    ASSERT_TRUE(open());
    QTemporaryDir prefs;
    auto running = std::make_unique<SingleInstance>(prefs.path());
    ASSERT_EQ(running->claim(200), SingleInstance::Claim::Alone);
    app->serveLaterStarts(running.get());
    QObject sending;
    QObject::connect(app->quitControl(), &QuitControl::quitting, &sending, [&] { app->quitControl()->hold(&sending); });
    QSignalSpy reopened(running.get(), &SingleInstance::reopenRequested);
    QSignalSpy told(running.get(), &SingleInstance::toldEnding);
    app->quitControl()->request(QuitControl::Source::QuitItem);
    ASSERT_EQ(app->quitControl()->holds(), 1);

    std::atomic<int> claim{-1};
    std::thread later([&] { claim = int(SingleInstance(prefs.path()).claim(300, 20000)); });
    ASSERT_TRUE(told.wait(5000));
    EXPECT_EQ(reopened.count(), 0);
    QTest::qWait(600);
    EXPECT_EQ(claim.load(), -1);
    QSignalSpy ending(app->quitControl(), &QuitControl::ending);
    app->quitControl()->release(&sending);
    ASSERT_TRUE(ending.wait(5000));
    running.reset();   // the program's end
    later.join();
    EXPECT_EQ(claim.load(), int(SingleInstance::Claim::Alone));
}

// The hand-over while the running program is busy: its window hidden, minimised, a lookup
// running or a modal window open. The second start ends only when the window is back in front.
TEST_F(SecondStart, BringsTheWindowBackWhateverTheRunningProgramIsDoing)
{
    enum class Busy { Hidden, Minimised, LookupRunning, ModalWindow };
    buildDatabase();
    ASSERT_TRUE(open());
    QTemporaryDir prefs;
    SingleInstance running(prefs.path());
    ASSERT_EQ(running.claim(200), SingleInstance::Claim::Alone);
    // Only the re-open: the hidden window is no quit here.
    QObject::connect(&running, &SingleInstance::reopenRequested, app.get(),
                     [this] { app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
    MainWindow* w = window();
    auto secondStart = [&] { return startOn(prefs.path(), SingleInstance::kHandOverMs) != SingleInstance::Claim::HandedOver; };

    for (const Busy busy : {Busy::Hidden, Busy::Minimised, Busy::LookupRunning, Busy::ModalWindow}) {
        SCOPED_TRACE(int(busy));
        w->Show();
        bool notHandedOver = true;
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
            const bool shownInModalLoop = w->isVisible();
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

// A start that cannot make the lock anywhere cannot be sure it is alone: it ends with its
// reason and does not run.
TEST_F(SecondStart, AStartThatCannotMakeTheLockEnds)
{
    QTemporaryDir base;
    const QString notAFolder = base.filePath(QStringLiteral("file"));
    ASSERT_TRUE(writeBytes(notAFolder, "x"));
    SingleInstance start(notAFolder, nullptr, base.filePath(QStringLiteral("no-runtime")));
    EXPECT_EQ(start.claim(200), SingleInstance::Claim::Refused);
    EXPECT_TRUE(start.refusal().startsWith(QStringLiteral("The program's lock cannot be made in")))
        << start.refusal().toStdString();
    EXPECT_FALSE(start.isLocked());
    EXPECT_FALSE(start.isListening());
    EXPECT_EQ(fileBytes(notAFolder), QByteArray("x"));
}

// A running program that is busy (it handles no event meanwhile) keeps its socket: a later
// start never takes it over, and ends when no answer comes.
TEST_F(SecondStart, ALiveServerIsNeverRemoved)
{
    QTemporaryDir prefs;
    SingleInstance running(prefs.path());
    ASSERT_EQ(running.claim(200), SingleInstance::Claim::Alone);

    SingleInstance::Claim busyAnswer = SingleInstance::Claim::Alone;
    std::thread other([&] { busyAnswer = startOn(prefs.path(), 300); });
    other.join();   // this thread, the running program, is busy meanwhile
    EXPECT_EQ(busyAnswer, SingleInstance::Claim::Refused);

    // The running program still answers later starts (and the requests that waited for it).
    EXPECT_TRUE(running.isListening());
    EXPECT_TRUE(QFileInfo(running.serverPath()).exists());
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs.path(), true));
}
