// One program per preference folder: the hand-over to the running program, and what a start
// that cannot hand over says.
#include "SingleInstanceProcesses.h"

TEST_F(SecondStart, BringsTheRunningWindowBack)
{
    buildDatabase();
    ASSERT_TRUE(open());
    QTemporaryDir prefs;
    SingleInstance running(prefs.path());
    ASSERT_EQ(running.claim(200), Claim::Alone);
    running.setRunning();
    app->serveLaterStarts(&running);
    MainWindow* w = window();
    w->showMinimized();

    // The second start ends once the running program has answered, its window shown.
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs.path()));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
}

// The lock is the folder's own: nothing is made in the runtime folder or the temporary folder,
// and in the preference folder only the user's lock file, empty and the user's alone, which
// means nothing once no process holds it, and while the program runs its socket, the user's
// alone.
TEST_F(SecondStart, NothingOfTheLockButTheUsersLockFileIsKeptOnDisk)
{
    QTemporaryDir base;
    const QString prefs = base.filePath(QStringLiteral("prefs"));
    const QString runtime = base.filePath(QStringLiteral("runtime"));
    const QString temporary = base.filePath(QStringLiteral("tmp"));
    for (const QString& folder : {prefs, runtime, temporary})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const EnvGuard runtimeEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const EnvGuard temporaryEnv("TMPDIR", QFile::encodeName(temporary));
    const QStringList before = entriesOf(base.path());
    const QString usersLock = prefs + u'/' + FolderLock::userLockName();
    const QString socket = prefs + u'/' + SingleInstance::socketFileName();
    const auto onlyTheUsersLockFile = [&](bool running) {
        const QStringList expected = running ? QStringList{FolderLock::userLockName(), SingleInstance::socketFileName()}
                                             : QStringList{FolderLock::userLockName()};
        EXPECT_EQ(entriesOf(prefs), expected);
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(usersLock).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        if (running) {
            ASSERT_EQ(::lstat(QFile::encodeName(socket).constData(), &st), 0);
            EXPECT_TRUE(S_ISSOCK(st.st_mode));
            EXPECT_EQ(st.st_uid, ::geteuid());
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        for (const QString& folder : {runtime, temporary})
            EXPECT_EQ(entriesOf(folder), QStringList()) << folder.toStdString();
    };
    {
        SingleInstance first(prefs);
        ASSERT_EQ(first.claim(200), Claim::Alone);
        first.setRunning();
        EXPECT_TRUE(first.isLocked());
        EXPECT_TRUE(first.isListening());
        EXPECT_TRUE(first.isListeningInTheFolder());
        EXPECT_TRUE(aLaterStartIsHandedOver(first, prefs));
        onlyTheUsersLockFile(true);
    }
    onlyTheUsersLockFile(false);
    EXPECT_EQ(entriesOf(base.path()), before);
    // Left there, it stands in no start's way.
    SingleInstance next(prefs);
    EXPECT_EQ(next.claim(200), Claim::Alone);
}

TEST_F(SecondStart, AStartingProgramHoldsTheLockBeforeItsServerListens)
{
    // The first program has taken the lock but does not listen yet: a second start finds
    // nobody to answer and must still not run.
    QTemporaryDir prefs;
    HeldLock starting(prefs.path());
    ASSERT_TRUE(starting.held());
    SingleInstance second(prefs.path());
    EXPECT_EQ(second.claim(300), Claim::Refused);
    EXPECT_EQ(second.refusal(), QStringLiteral("The preference folder \"%1\" is locked by a process of yours that answers "
                                               "nothing under the program's name: %2")
                                    .arg(QFileInfo(prefs.path()).canonicalFilePath(), processNamed(::getpid())));
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(second.isLocked());
}

// Of many starts at once one runs, and every other is handed over to it.
TEST_F(SecondStart, OfManyStartsAtOnceOneRunsAndTheOthersAreHandedOver)
{
    QTemporaryDir prefs;
    constexpr int kStarts = 8;
    Starts starts(prefs.path(), kStarts, 5000);
    starts.join();
    EXPECT_EQ(starts.count(Claim::Alone), 1);
    EXPECT_EQ(starts.count(Claim::HandedOver), kStarts - 1);
}

// A later start asks first: where the running program answers, it is handed over without
// reading the open files of any process (with tens of thousands open, that takes a while), or
// anything else of /proc.
TEST_F(SecondStart, AProgramThatAnswersIsAskedBeforeAnyProcessIsLookedAt)
{
    QTemporaryDir prefs;
    SingleInstance running(prefs.path());
    ASSERT_EQ(running.claim(200), Claim::Alone);
    running.setRunning();
    const int before = LockHolders::timesEveryProcessRead();
    const int filesBefore = LockHolders::procFilesRead();
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs.path()));
    EXPECT_EQ(LockHolders::timesEveryProcessRead(), before);
    EXPECT_EQ(LockHolders::procFilesRead(), filesBefore);
}

// A program that holds the name but neither the folder's lock nor a mark (its name stood for
// the lock, and the folder takes no mark), its thread busy: it answers "busy" each time it is
// asked. A later start takes the free lock, but never runs beside the program that answered
// it: it asks again within its wait, and ends saying the program is busy, naming it.
TEST_F(SecondStart, AProgramThatAnsweredBusyIsNeverRunBeside)
{
    QTemporaryDir prefs;
    HandOverServer busy;
    ASSERT_TRUE(busy.listen(SingleInstance(prefs.path()).serverName()));
    busy.setRunning();
    ::testing::internal::CaptureStderr();
    Claim claim = Claim::Alone;
    QString refusal;
    // This thread, the program's, handles no event meanwhile.
    std::thread later([&] {
        SingleInstance start(prefs.path());
        claim = start.claim(5000);
        refusal = start.refusal();
    });
    later.join();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(claim, Claim::Refused);
    EXPECT_EQ(refusal, QStringLiteral("The running program is busy: it did not bring its window back in time: ")
                           + processNamed(::getpid()));
    EXPECT_EQ(said.find("holds the name"), std::string::npos) << said;
}

TEST_F(SecondStart, TheLockGoesWithItsProgram)
{
    QTemporaryDir prefs;
    {
        SingleInstance first(prefs.path());
        ASSERT_EQ(first.claim(200), Claim::Alone);
        first.setRunning();
        EXPECT_TRUE(aLaterStartIsHandedOver(first, prefs.path()));
    }
    SingleInstance later(prefs.path());
    EXPECT_EQ(later.claim(200), Claim::Alone);
    EXPECT_TRUE(later.isListening());
}

// Every start on the folder finds the running program, whatever path reaches the folder: a
// symbolic link, a path too long for a socket file.
TEST_F(SecondStart, EveryPathToTheFolderFindsTheRunningProgram)
{
    QTemporaryDir base;
    const QString prefs = base.filePath(QStringLiteral("prefs"));
    const QString linked = base.filePath(QStringLiteral("linked"));
    const QString longPath = base.filePath(QString(200, u'p') + u'/' + QString(200, u'q'));
    ASSERT_TRUE(QDir().mkpath(prefs));
    ASSERT_TRUE(QFile::link(prefs, linked));
    for (const QString& folder : {prefs, longPath}) {
        SCOPED_TRACE(folder.size());
        SingleInstance running(folder);
        ASSERT_EQ(running.claim(200), Claim::Alone);
        running.setRunning();
        ASSERT_TRUE(running.isListening());
        EXPECT_TRUE(aLaterStartIsHandedOver(running, folder));
        if (folder == prefs)
            EXPECT_TRUE(aLaterStartIsHandedOver(running, linked)) << "a linked preference folder";
    }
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
    running.setRunning();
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
            // As the program hides it: the mini window stands in for it. (Hidden with no other
            // window left, it would be the last window closed: a quit.)
            IconizeWindow::iconize();
            ASSERT_FALSE(w->isVisible());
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
        // A busy program is no quit (whose end would close the window again).
        EXPECT_FALSE(app->quitControl()->isQuitting());
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isMinimized());
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_FALSE(w->windowHandle()->windowStates() & Qt::WindowMinimized);
    }
}

// A running program that is busy (it handles no event meanwhile) keeps serving: a later start
// ends when no answer comes in time, and later starts are still handed over.
TEST_F(SecondStart, ABusyProgramKeepsServingLaterStarts)
{
    QTemporaryDir prefs;
    SingleInstance running(prefs.path());
    ASSERT_EQ(running.claim(200), Claim::Alone);
    running.setRunning();

    Claim busyAnswer = Claim::Alone;
    std::thread other([&] { busyAnswer = startOn(prefs.path(), 300); });
    other.join();   // this thread, the running program, is busy meanwhile
    EXPECT_EQ(busyAnswer, Claim::Refused);

    // The running program still answers later starts (and the requests that waited for it).
    EXPECT_TRUE(running.isListening());
    EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs.path(), true));
}

// Another process holds the socket's name (another user's flooding it fills its queue): the
// program runs all the same (the lock decides who runs) and says on the terminal what later
// starts can reach. Where it holds the user's lock, they reach it by its socket file, which only
// the user's processes can; elsewhere (a folder open to everyone) nothing answers them, and
// they end with that reason.
TEST_F(SecondStart, ATakenSocketNameIsSaid)
{
    const struct Row
    {
        const char* what;
        bool openToEveryone;
        bool queueFull;
    } rows[] = {
        {"the user's folder", false, false},
        {"the user's folder, the name's queue full", false, true},
        {"a folder open to everyone", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        const QString prefs = r.openToEveryone ? folderOpenToEveryone(base.path()) : base.path();
        const QString real = QFileInfo(prefs).canonicalFilePath();
        const QByteArray name = SingleInstance(prefs).serverName();
        ASSERT_FALSE(name.isEmpty());
        const int squatter = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        const socklen_t length = abstractAddress(name, &address);
        ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&address), length), 0);
        ASSERT_EQ(::listen(squatter, 0), 0);
        std::vector<int> queued;
        while (r.queueFull) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            queued.push_back(fd);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
                ASSERT_EQ(errno, EAGAIN);
                break;
            }
        }

        ::testing::internal::CaptureStderr();
        SingleInstance running(prefs);
        const Claim claim = running.claim(200);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(claim, Claim::Alone);
        EXPECT_TRUE(running.isLocked());
        EXPECT_FALSE(running.isListening());
        EXPECT_EQ(running.isListeningInTheFolder(), !r.openToEveryone);
        const std::string held = "another program holds the name \"@" + name.toStdString() + "\".\n";
        EXPECT_EQ(said, r.openToEveryone ? "Later starts cannot reach this program: " + held
                                         : "Later starts reach this program only by \"" + real.toStdString() + "/"
                                               + SingleInstance::socketFileName().toStdString() + "\": " + held);
        running.setRunning();
        if (r.openToEveryone) {
            SingleInstance later(prefs);
            EXPECT_EQ(later.claim(300), Claim::Refused);
            EXPECT_EQ(later.refusal(), QStringLiteral("The running program did not answer: ") + processNamed(::getpid()));
        } else {
            EXPECT_TRUE(aLaterStartIsHandedOver(running, prefs));
        }
        for (int fd : queued)
            ::close(fd);
        ::close(squatter);
    }
}

// A program of the user's that has stopped holds the folder: starts at once each ask it once,
// wait their wait for its answer and no longer, and end naming it by the connection they made.
TEST_F(SecondStart, AStoppedProgramEndsEachStartsWaitOnceNamingIt)
{
    constexpr int kWaitMs = 4000;
    constexpr int kStarts = 3;
    QTemporaryDir prefs;
    StoppedProgram stopped(prefs.path());
    ASSERT_TRUE(stopped.ready());
    std::vector<std::thread> starts;
    std::vector<QString> refusals(kStarts);
    std::vector<Claim> claims(kStarts, Claim::Alone);
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < kStarts; ++i)
        starts.emplace_back([&, i] {
            SingleInstance start(prefs.path());
            claims[size_t(i)] = start.claim(kWaitMs);
            refusals[size_t(i)] = start.refusal();
        });
    for (std::thread& t : starts)
        t.join();
    EXPECT_GE(took.elapsed(), kWaitMs);
    for (int i = 0; i < kStarts; ++i) {
        EXPECT_EQ(claims[size_t(i)], Claim::Refused);
        EXPECT_EQ(refusals[size_t(i)], QStringLiteral("The running program did not answer: ") + stopped.named());
    }
    EXPECT_EQ(stopped.connections(), kStarts) << "a start asked it more than once";
}
