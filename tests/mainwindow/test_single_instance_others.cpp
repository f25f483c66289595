// One program per preference folder among other users' processes and the user's own in other
// namespaces: who runs, and who is named.
#include "SingleInstanceProcesses.h"

// Another user's process on the folder (an old folder open to everyone): its lock, the name of
// this user's program, or both. The lock decides who runs, and where another user's process
// holds it the name is the lock; a start of this user's never runs beside its program, and ends
// only when it cannot reach it, with that reason. Another user's program is never asked: it
// is connected to (and left at once) but sent nothing. The running program never answers
// another user's start, nor brings its window back for it.
TEST_F(SecondStart, AnotherUsersProgramIsNeitherAskedNorAnswered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a program of another user";
    const struct Row
    {
        const char* what;
        bool lock;             // nobody holds the folder's lock
        bool holdsName;        // nobody's program holds the hand-over name
        Claim first;           // this user's first start
        const char* said;      // on its terminal
        Claim later;           // a later start of this user's while the first runs
        const char* refusal;   // its reason (%1 the folder)
    } rows[] = {
        {"its lock", true, false, Claim::Alone,
         "The preference folder is locked by a process of another user (nobody, process ", Claim::HandedOver, ""},
        {"the name", false, true, Claim::Alone,
         "Later starts cannot reach this program: a program of another user (nobody) holds the name", Claim::Refused,
         "The preference folder \"%1\" is in use by a program of yours that later starts cannot reach: a program of "
         "another user (nobody) holds its name"},
        {"both", true, true, Claim::Refused, "", Claim::Refused,
         "The preference folder \"%1\" is in use by a program of another user (nobody)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        const QString prefs = base.filePath(QStringLiteral("prefs"));
        ASSERT_TRUE(QDir().mkpath(prefs));
        for (const QString& folder : {base.path(), prefs})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString real = QFileInfo(prefs).canonicalFilePath();
        NobodyHolds nobody(prefs, r.lock, r.holdsName);
        ASSERT_TRUE(nobody.ready());

        ::testing::internal::CaptureStderr();
        SingleInstance first(prefs);
        const Claim claim = first.claim(2000);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(claim, r.first) << first.refusal().toStdString();
        EXPECT_NE(said.find(r.said), std::string::npos) << said;
        if (claim == Claim::Alone)
            EXPECT_EQ(first.isListening(), !r.holdsName);
        else
            EXPECT_EQ(first.refusal(), QString::fromUtf8(r.refusal).arg(real));
        QString refusal;
        const Claim later = whileRunning([&] {
            SingleInstance start(prefs);
            const Claim c = start.claim(2000);
            refusal = start.refusal();
            return c;
        });
        EXPECT_EQ(later, r.later);
        if (r.later == Claim::Refused)
            EXPECT_EQ(refusal, QString::fromUtf8(r.refusal).arg(real));
        const NobodyHolds::Received received = nobody.end();
        EXPECT_EQ(received.bytes, 0) << "nobody's program was asked";
        if (r.holdsName)
            EXPECT_GT(received.connections, 0) << "nobody's program was never reached";
        // Once nobody's lock has gone, a start that takes the lock still finds the program.
        if (r.lock && claim == Claim::Alone)
            EXPECT_TRUE(aLaterStartIsHandedOver(first, prefs));
    }

    QTemporaryDir base;
    const QString prefs = base.filePath(QStringLiteral("prefs"));
    ASSERT_TRUE(QDir().mkpath(prefs));
    for (const QString& folder : {base.path(), prefs})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QByteArray name = SingleInstance(prefs).serverName();
    ASSERT_FALSE(name.isEmpty());

    // This user's program runs; a start of nobody's that asks it gets no answer at all.
    SingleInstance running(prefs);
    ASSERT_EQ(running.claim(200), Claim::Alone);
    running.setRunning();
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    const int answered = asNobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        const socklen_t length = abstractAddress(name, &address);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
            return 2;
        // The program may have closed the connection already: that is no answer either.
        [[maybe_unused]] const ssize_t sent = ::send(fd, "rapp\n", 5, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char byte;
        // Any byte within two seconds is an answer; a closed connection is none.
        return ::poll(&p, 1, 2000) == 1 && ::recv(fd, &byte, 1, 0) == 1 ? 1 : 0;
    });
    settle();
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(reopened.count(), 0);
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs));
}

// Another user's process holds the folder's lock in a shape /proc/locks does not show as its:
// the locker it names has gone (a child of it holds the lock), the start reads /proc in a PID
// namespace of its own (the holder has no number there), or the folder is on btrfs (the device
// /proc/locks names is not the one stat shows). No program of the user's marks the folder, so
// the name stands for the lock all the same: the start runs, and later starts are handed over.
TEST_F(SecondStart, AnotherUsersLockLetsTheNameStandInWhateverProcLocksShows)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    enum class Shape { LockerGone, OwnPidNamespace, Btrfs };
    const struct Row
    {
        const char* what;
        Shape shape;
    } rows[] = {
        {"the locker gone, its child holding the lock", Shape::LockerGone},
        {"a start in a PID namespace of its own", Shape::OwnPidNamespace},
        {"a btrfs subvolume", Shape::Btrfs},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        std::optional<BtrfsSubvolume> btrfs;
        QString prefs;
        if (r.shape == Shape::Btrfs) {
            btrfs.emplace(base.path());
            if (!btrfs->ready()) {
                std::printf("[ SKIPPED  ] %s: no btrfs here (mkfs.btrfs, a loop device)\n", r.what);
                continue;
            }
            ::chmod(QFile::encodeName(base.path()).constData(), 0755);
            prefs = folderOpenToEveryone(btrfs->path());
        } else {
            prefs = folderOpenToEveryone(base.path());
        }
        std::optional<NobodysOrphanLock> orphan;
        std::optional<NobodyHolds> nobody;
        if (r.shape == Shape::LockerGone) {
            orphan.emplace(prefs);
            ASSERT_TRUE(orphan->ready());
        } else {
            nobody.emplace(prefs, true, false);
            ASSERT_TRUE(nobody->ready());
        }
        if (r.shape == Shape::OwnPidNamespace) {
            const ChildClaim apart = claimInAChild(prefs, 3000, Apart::Pids);
            ASSERT_GE(apart.claim, 0) << "the start in its own PID namespace ended with " << apart.status;
            EXPECT_EQ(apart.claim, int(Claim::Alone)) << apart.refusal.toStdString();
            continue;
        }
        ::testing::internal::CaptureStderr();
        SingleInstance first(prefs);
        const Claim claim = first.claim(3000);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(claim, Claim::Alone) << first.refusal().toStdString();
        EXPECT_NE(said.find("the program's name stands for the lock"), std::string::npos) << said;
        EXPECT_TRUE(first.isListening());
        first.setRunning();
        EXPECT_TRUE(aLaterStartIsHandedOver(first, prefs));
    }
}

// A program runs with its name for the lock (another user's process held the lock when it
// started); then that lock is let go. A start that now takes the free lock still finds the
// program by its mark: it asks it as any start does (waiting while it is starting or busy, to
// the limits), is handed over once it answers, ends when it stays silent, and never runs beside
// it; a start in another network namespace, which cannot reach it, ends saying so.
TEST_F(SecondStart, AProgramWhoseNameStoodForTheLockKeepsTheFolderOnceTheLockIsFree)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    enum class Then { Starting, Busy, Stopped, OtherNetwork };
    const struct Row
    {
        const char* what;
        Then then;
        Claim later;
        const char* refusal = "";   // %1 the folder, %2 the program as named
    } rows[] = {
        {"its start-up longer than the start's first wait", Then::Starting, Claim::HandedOver},
        {"its thread busy longer than the start's first wait", Then::Busy, Claim::HandedOver},
        {"stopped (never answers)", Then::Stopped, Claim::Refused, "The running program did not answer: %2"},
        {"a start in another network namespace", Then::OtherNetwork, Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a process of yours that this start cannot reach: %2 runs "
         "in another network namespace"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        const QString prefs = folderOpenToEveryone(base.path());
        const QString real = QFileInfo(prefs).canonicalFilePath();
        auto refusal = [&](const QString& program) {
            return QString::fromUtf8(r.refusal).replace(QStringLiteral("%1"), real).replace(QStringLiteral("%2"), program);
        };
        std::optional<NobodyHolds> nobody(std::in_place, prefs, true, false);
        ASSERT_TRUE(nobody->ready());
        if (r.then == Then::Stopped) {
            // The program in a process of its own, stopped once it runs.
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t test = ::getpid();
            const pid_t program = ::fork();
            if (program == 0) {
                ::close(ready[0]);
                nobody->forgetInChild();
                EndsWithTheTest::arm(test);
                SingleInstance running(prefs);
                const char claimed = running.claim(3000) == Claim::Alone ? 'a' : 'x';
                running.setRunning();
                if (::write(ready[1], &claimed, 1) != 1)
                    ::_exit(1);
                for (;;)
                    ::pause();
            }
            ::close(ready[1]);
            char claimed = 0;
            ASSERT_EQ(::read(ready[0], &claimed, 1), 1);
            ::close(ready[0]);
            EXPECT_EQ(claimed, 'a') << "the program did not run";
            ::kill(program, SIGSTOP);
            nobody.reset();   // the lock is let go
            SingleInstance later(prefs);
            EXPECT_EQ(later.claim(3000), r.later);
            EXPECT_EQ(later.refusal(), refusal(processNamed(program)));
            EXPECT_FALSE(later.isListening());
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
            continue;
        }
        SingleInstance running(prefs);
        ASSERT_EQ(running.claim(3000), Claim::Alone);
        EXPECT_FALSE(running.isLocked());
        if (r.then != Then::Starting)
            running.setRunning();
        nobody.reset();   // the lock is let go
        if (r.then == Then::OtherNetwork) {
            const ChildClaim apart = claimInAChild(prefs, 2000, Apart::Network);
            ASSERT_GE(apart.claim, 0) << "the start in another network namespace ended with " << apart.status;
            EXPECT_EQ(apart.claim, int(r.later));
            EXPECT_EQ(apart.refusal, refusal(processNamed(::getpid())));
        } else {
            // The program's thread does not get to the request for longer than the program's
            // server waits for it (it answers "starting" or "busy" meanwhile), then it does.
            QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
            std::atomic<int> later{-1};
            std::thread other([&] { later = int(startOn(prefs, 10000)); });
            const QDeadlineTimer asked(30000);
            while (running.waitingRequests() == 0 && !asked.hasExpired() && later.load() < 0)
                QThread::msleep(1);
            QThread::msleep(HandOverServer::kReopenWaitMs + 1000);   // busy past the server's wait
            static_cast<void>(QTest::qWaitFor([&] { return later.load() >= 0; }, 30000));   // checked below
            other.join();
            EXPECT_EQ(later.load(), int(r.later));
            EXPECT_GE(reopened.count(), 1);
        }
        // The program still serves later starts.
        EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs, true));
    }
}

// Anyone who can read the folder can lock the byte that marks it for this user, or lock the
// folder. A mark or a lock counts as a program of the user's only where a process of the user's
// holds it: another user's stops no start. A process of the user's that holds it and answers
// nothing ends the start, which names it (and its network namespace where it is another); a
// mark whose holder this start cannot see at all (it reads /proc in a PID namespace of its own)
// ends it too, saying so, also where another user's lock on the folder leaves the name to
// stand for it. The same holder, or the same process's lock, on btrfs.
TEST_F(SecondStart, AMarkOrALockCountsOnlyWhereAProcessOfTheUsersHoldsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    using Lock = HeldBy::Lock;
    using Who = HeldBy::Who;
    const struct Row
    {
        const char* what;
        Lock lock;
        Who who;
        Apart holderApart;
        Apart startApart;
        bool btrfs;
        Claim claim;
        const char* refusal;   // %1 the folder, %2 the holder as named
        bool othersLock = false;   // another user's process holds the folder's lock too
    } rows[] = {
        {"another user's mark", Lock::Mark, Who::Nobody, Apart::Not, Apart::Not, false, Claim::Alone, ""},
        {"another user's shared lock over the marks", Lock::WideShared, Who::Nobody, Apart::Not, Apart::Not, false,
         Claim::Alone, ""},
        {"another user's mark, the start in a PID namespace of its own", Lock::Mark, Who::Nobody, Apart::Not,
         Apart::Pids, false, Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a program of yours, by a process this start cannot see "
         "(in another PID namespace, or another user's), and nothing answers under the program's name"},
        {"a process of the user's marking it, silent", Lock::Mark, Who::Me, Apart::Not, Apart::Not, false,
         Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a process of yours that answers nothing under the "
         "program's name: %2"},
        {"a process of the user's marking it in another network namespace", Lock::Mark, Who::Me, Apart::Network,
         Apart::Not, false, Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a process of yours that this start cannot reach: %2 runs "
         "in another network namespace"},
        {"a process of the user's marking it, silent, another user's lock on the folder", Lock::Mark, Who::Me,
         Apart::Not, Apart::Not, false, Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a process of yours that answers nothing under the "
         "program's name: %2",
         true},
        {"a process of the user's marking it in another network namespace, another user's lock on the folder",
         Lock::Mark, Who::Me, Apart::Network, Apart::Not, false, Claim::Refused,
         "The preference folder \"%1\" is marked as in use by a process of yours that this start cannot reach: %2 runs "
         "in another network namespace",
         true},
        {"the user's own lock on the folder", Lock::Flock, Who::Me, Apart::Not, Apart::Not, false, Claim::Refused,
         "The preference folder \"%1\" is locked by a process of yours that answers nothing under the program's name: %2"},
        {"the user's own lock on the folder, on btrfs", Lock::Flock, Who::Me, Apart::Not, Apart::Not, true,
         Claim::Refused,
         "The preference folder \"%1\" is locked by a process of yours that answers nothing under the program's name: %2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        std::optional<BtrfsSubvolume> btrfs;
        QString prefs;
        if (r.btrfs) {
            btrfs.emplace(base.path());
            if (!btrfs->ready()) {
                std::printf("[ SKIPPED  ] %s: no btrfs here (mkfs.btrfs, a loop device)\n", r.what);
                continue;
            }
            prefs = btrfs->path() + QStringLiteral("/prefs");
            ASSERT_TRUE(QDir().mkpath(prefs));
        } else {
            // An old folder open to everyone to read, as a folder made 0755 is.
            prefs = base.filePath(QStringLiteral("prefs"));
            ASSERT_TRUE(QDir().mkpath(prefs));
            for (const QString& folder : {base.path(), prefs})
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        }
        const QString real = QFileInfo(prefs).canonicalFilePath();
        HeldBy held(prefs, r.lock, r.who, r.holderApart);
        ASSERT_TRUE(held.ready());
        std::optional<HeldBy> othersLock;
        if (r.othersLock) {
            othersLock.emplace(prefs, Lock::Flock, Who::Nobody);
            ASSERT_TRUE(othersLock->ready());
        }
        const QString refusal = QString::fromUtf8(r.refusal).replace(QStringLiteral("%1"), real).replace(QStringLiteral("%2"), held.named());
        if (r.startApart == Apart::Pids) {
            const ChildClaim apart = claimInAChild(prefs, 1000, Apart::Pids);
            ASSERT_GE(apart.claim, 0) << "the start in its own PID namespace ended with " << apart.status;
            EXPECT_EQ(apart.claim, int(r.claim));
            EXPECT_EQ(apart.refusal, refusal);
            continue;
        }
        SingleInstance start(prefs);
        EXPECT_EQ(start.claim(1000), r.claim) << start.refusal().toStdString();
        EXPECT_EQ(start.refusal(), r.claim == Claim::Refused ? refusal : QString());
        if (r.claim == Claim::Alone) {
            start.setRunning();
            EXPECT_TRUE(aLaterStartIsHandedOver(start, prefs));
        } else {
            EXPECT_FALSE(start.isListening());
        }
    }
}

// Another user's process holds the folder's lock, so the name stands for it, and marks it too
// (anyone may), so every start looks for the holders of marks; the first start's look at the processes is slow (every process's open files read: seconds where they
// keep many open, more under load). A later start that comes meanwhile is told the first is
// starting, waits for it, and is handed over: it neither runs beside it nor ends naming it.
TEST_F(SecondStart, AStartThatLooksSlowlyAtTheProcessesKeepsLaterStartsWaiting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    constexpr int kWaitMs = 1500;
    QTemporaryDir base;
    const QString prefs = folderOpenToEveryone(base.path());
    const HeldBy lock(prefs, HeldBy::Lock::Flock, HeldBy::Who::Nobody);
    const HeldBy mark(prefs, HeldBy::Lock::Mark, HeldBy::Who::Nobody);
    ASSERT_TRUE(lock.ready() && mark.ready());
    // The first start's first read lasts until the later start has ended, or three of its
    // waits: longer than the later start would wait for a mark that answers nothing. (Its later
    // reads take what they take: every one held so would add up, on a busy machine, to the
    // minute a start waits for a program that is starting.)
    const pid_t test = ::getpid();
    std::atomic<bool> looking{false};
    std::atomic<bool> laterEnded{false};
    LockHolders::setEveryProcessReadHookForTests([&] {
        if (::getpid() != test || looking.exchange(true))
            return;
        const QDeadlineTimer pause(3 * kWaitMs);
        while (!laterEnded && !pause.hasExpired())
            QThread::msleep(5);
    });
    std::atomic<int> firstClaim{-1};
    std::thread first([&] {
        startAndServe(prefs, kWaitMs, [&](Claim claim) { firstClaim = int(claim); }, [&] { return laterEnded.load(); });
    });
    const QDeadlineTimer found(30000);
    while (!looking && !found.hasExpired())
        QThread::msleep(1);
    const bool firstLooked = looking;
    const ChildClaim later = claimInAChild(prefs, kWaitMs, Apart::Not);
    laterEnded = true;
    first.join();
    LockHolders::setEveryProcessReadHookForTests({});
    EXPECT_TRUE(firstLooked);
    EXPECT_EQ(firstClaim.load(), int(Claim::Alone));
    EXPECT_EQ(later.claim, int(Claim::HandedOver)) << "status " << later.status << ": " << later.refusal.toStdString();
}

// A process of the user's marks the folder and answers nothing; a while into a start's wait
// another takes its place and the first ends (as starts of a crowd come and go). The start
// waits the whole wait for the one there now, and names it, not the one that has gone.
TEST_F(SecondStart, TheWaitCountsFromTheHolderThereNow)
{
    constexpr int kWaitMs = 6000;
    constexpr int kSwapAfterMs = 1000;
    QTemporaryDir prefs;
    const QString real = QFileInfo(prefs.path()).canonicalFilePath();
    auto first = std::make_unique<HeldBy>(prefs.path(), HeldBy::Lock::Mark, HeldBy::Who::Me);
    ASSERT_TRUE(first->ready());
    const int looked = LockHolders::timesEveryProcessRead();
    std::atomic<bool> ended{false};
    Claim claim = Claim::Alone;
    QString refusal;
    std::thread later([&] {
        SingleInstance start(prefs.path());
        claim = start.claim(kWaitMs);
        refusal = start.refusal();
        ended = true;
    });
    // The start has found the first holder; a while later the second comes and the first goes.
    const QDeadlineTimer found(30000);
    while (LockHolders::timesEveryProcessRead() == looked && !found.hasExpired())
        QThread::msleep(1);
    QElapsedTimer sinceFound;
    sinceFound.start();
    while (sinceFound.elapsed() < kSwapAfterMs)
        QThread::msleep(10);
    const HeldBy second(prefs.path(), HeldBy::Lock::Mark, HeldBy::Who::Me);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    // The first goes once the start's look at the processes under way as the second came has
    // ended: a look lists the processes as it begins, and a process that marks the folder
    // appears to later looks only (a start that comes marks the folder before it looks, so of
    // two starts one at least sees the other; a process that just marks it, as here, is seen
    // from the next look on).
    const int lookUnderWay = LockHolders::timesEveryProcessRead();
    const QDeadlineTimer nextLook(30000);
    while (LockHolders::timesEveryProcessRead() == lookUnderWay && !ended && !nextLook.hasExpired())
        QThread::msleep(1);
    const bool endedBefore = ended;
    first.reset();
    later.join();
    EXPECT_TRUE(second.ready());
    EXPECT_FALSE(endedBefore);
    EXPECT_EQ(claim, Claim::Refused);
    EXPECT_EQ(refusal, QStringLiteral("The preference folder \"%1\" is marked as in use by a process of yours that answers "
                                      "nothing under the program's name: %2")
                           .arg(real, second.named()));
    EXPECT_GE(sinceSecond.elapsed(), kWaitMs);
}

// The locker /proc/locks names for another user's lock has gone, a child of it holding the lock
// on, and a process of this user's has taken its number: that process holds nothing, so the
// name stands for the lock and the start runs.
TEST_F(SecondStart, AnotherUsersGoneLockersNumberTakenByAProcessOfTheUsersIsNoHolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user and choose a process number";
    QTemporaryDir base;
    const QString prefs = folderOpenToEveryone(base.path());
    NobodysOrphanLock orphan(prefs);
    ASSERT_TRUE(orphan.ready());
    // A process of this user's under the gone locker's number (others may take the next number first).
    pid_t reused = -1;
    int down[2];
    ASSERT_EQ(::pipe(down), 0);
    for (int attempt = 0; attempt < 50 && reused != orphan.locker(); ++attempt) {
        if (reused > 0) {
            ::kill(reused, SIGKILL);
            ::waitpid(reused, nullptr, 0);
        }
        QFile last(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
        if (!last.open(QIODevice::WriteOnly) || last.write(QByteArray::number(orphan.locker() - 1)) <= 0)
            GTEST_SKIP() << "this machine does not let the test choose a process number";
        last.close();
        reused = ::fork();
        if (reused == 0) {
            ::close(down[1]);
            char byte;
            while (::read(down[0], &byte, 1) > 0) {}
            ::_exit(0);
        }
    }
    ::close(down[0]);
    const bool taken = reused == orphan.locker();
    if (taken) {
        SingleInstance start(prefs);
        EXPECT_EQ(start.claim(1000), Claim::Alone) << start.refusal().toStdString();
        EXPECT_TRUE(start.isListening());
    }
    ::close(down[1]);
    ::waitpid(reused, nullptr, 0);
    if (!taken)
        GTEST_SKIP() << "other processes kept taking the gone locker's number";
}

// Another user's process holds the lock of a folder others may read (but not write), in a shape
// that keeps the lock from deciding (its locker gone, a child of it holding on); two starts of
// the user's come at once, one in a network namespace of its own, the lower-numbered one slow to
// look at the processes. One runs; the other never runs beside it and ends saying it cannot
// reach it, naming it.
TEST_F(SecondStart, OfTwoStartsAtOnceBesideAnotherUsersLockOneRuns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    constexpr int kWaitMs = 1500;
    QTemporaryDir base;
    const QString prefs = base.filePath(QStringLiteral("prefs"));
    ASSERT_TRUE(QDir().mkpath(prefs));
    for (const QString& folder : {base.path(), prefs})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    NobodysOrphanLock lock(prefs);
    ASSERT_TRUE(lock.ready());
    const TwoStartsAtOnce starts(prefs, kWaitMs, 2 * kWaitMs);
    const int ran = starts.claim(0) == int(Claim::Alone) ? 0 : 1;
    ASSERT_EQ(starts.claim(ran), int(Claim::Alone)) << starts.refusal(ran).toStdString();
    const int other = 1 - ran;
    EXPECT_EQ(starts.claim(other), int(Claim::Refused)) << "both ran";
    EXPECT_EQ(starts.refusal(other), QStringLiteral("The preference folder \"%1\" is locked by a process of yours that this "
                                                    "start cannot reach: %2 runs in another network namespace")
                                         .arg(QFileInfo(prefs).canonicalFilePath(), starts.named(ran)));
}

// Another user can keep no start from running by the user's lock file: where another user's file
// stands at its name (a folder open to everyone, with the sticky bit), or the user's own file is
// open to others, a process of theirs that holds it is passed over: the start runs without the
// user's lock, the folder's own lock deciding.
TEST_F(SecondStart, AnotherUsersHoldOnTheUsersLockFileStopsNoStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another user";
    const struct Row
    {
        const char* name;
        mode_t folderMode;
        uid_t fileOwner;
        mode_t fileMode;
    } rows[] = {
        {"another user's file, in a folder open to everyone with the sticky bit", 01777, kNobody, 0666},
        {"the user's own file, open to others", 0755, ::geteuid(), 0644},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir base;
        const QString prefs = base.filePath(QStringLiteral("prefs"));
        const QString file = prefs + u'/' + FolderLock::userLockName();
        ASSERT_TRUE(QDir().mkpath(prefs));
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(prefs).constData(), r.folderMode), 0);
        ASSERT_TRUE(writeBytes(file, QByteArray()));
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), r.fileOwner, r.fileOwner == kNobody ? kNobody : gid_t(-1)), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), r.fileMode), 0);
        const HeldBy held(file, HeldBy::Lock::Flock, HeldBy::Who::Nobody);
        ASSERT_TRUE(held.ready());
        SingleInstance start(prefs);
        EXPECT_EQ(start.claim(1000), Claim::Alone) << start.refusal().toStdString();
        EXPECT_TRUE(start.isLocked());
        start.setRunning();
        EXPECT_TRUE(aLaterStartIsHandedOver(start, prefs));
    }
}

// A start in another network namespace (a sandbox's) cannot reach the name, and other users'
// connections to the name may fill its queue: the program that holds the user's lock is asked on
// its socket file first, which only the user's processes reach, from any namespace. A socket
// left there by a program that has gone is replaced; anything else at the name stays as it is,
// and such a start ends saying why, naming the program.
TEST_F(SecondStart, AStartInAnotherNetworkNamespaceReachesTheProgramByItsSocketFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a network namespace of its own";
    enum class Before { Nothing, LeftSocket, Link };
    const struct Row
    {
        const char* what;
        Before before;
        Claim later;
    } rows[] = {
        {"nothing at the socket file's name", Before::Nothing, Claim::HandedOver},
        {"a socket left by a program that has gone", Before::LeftSocket, Claim::HandedOver},
        {"a link of the user's at the name", Before::Link, Claim::Refused},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir prefs;
        const QString real = QFileInfo(prefs.path()).canonicalFilePath();
        const QByteArray socketFile = QFile::encodeName(prefs.filePath(SingleInstance::socketFileName()));
        const QByteArray target = QFile::encodeName(prefs.filePath(QStringLiteral("kept")));
        if (r.before == Before::LeftSocket) {
            const int left = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(size_t(socketFile.size()), sizeof address.sun_path);
            std::memcpy(address.sun_path, socketFile.constData(), size_t(socketFile.size()));
            ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), socklen_t(sizeof address)), 0);
            ::close(left);
        }
        if (r.before == Before::Link) {
            ASSERT_TRUE(writeBytes(QFile::decodeName(target), "kept"));
            ASSERT_EQ(::symlink(target.constData(), socketFile.constData()), 0);
        }
        ::testing::internal::CaptureStderr();
        SingleInstance running(prefs.path());
        ASSERT_EQ(running.claim(200), Claim::Alone);
        const std::string said = ::testing::internal::GetCapturedStderr();
        running.setRunning();
        EXPECT_EQ(running.isListeningInTheFolder(), r.before != Before::Link);
        if (r.before == Before::Link)
            EXPECT_NE(said.find("Later starts in other network namespaces cannot reach this program: \"" + socketFile.toStdString()
                                + "\" is no socket of the user's"),
                      std::string::npos)
                << said;
        QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
        const ChildClaim apart = claimInAChild(prefs.path(), 2000, Apart::Network);
        ASSERT_GE(apart.claim, 0) << "the start in another network namespace ended with " << apart.status;
        EXPECT_EQ(apart.claim, int(r.later)) << apart.refusal.toStdString();
        EXPECT_EQ(reopened.count(), r.later == Claim::HandedOver ? 1 : 0);
        if (r.later == Claim::Refused)
            EXPECT_EQ(apart.refusal, QStringLiteral("The preference folder \"%1\" is locked by a process of yours that this "
                                                    "start cannot reach: %2 runs in another network namespace")
                                         .arg(real, processNamed(::getpid())));
        // A start here is handed over all the same; what stood at the name stays.
        EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs.path()));
        if (r.before == Before::Link) {
            char link[PATH_MAX] = {};
            ASSERT_GT(::readlink(socketFile.constData(), link, sizeof link - 1), 0);
            EXPECT_EQ(QByteArray(link), target);
            EXPECT_EQ(fileBytes(QFile::decodeName(target)), QByteArray("kept"));
        }
    }
}
