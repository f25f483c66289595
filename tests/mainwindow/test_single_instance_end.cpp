// One program per preference folder: starts during the running program's end, earlier versions'
// lock folder, and folders that take no lock.
#include "SingleInstanceKit.h"

// How long the starts of the quit tests wait for an answer: the program answers from a thread
// of its own at once, but a loaded machine may leave that thread unscheduled for a while.
constexpr int kStartsWaitMs = 2000;

// Earlier versions kept their lock in a private folder inside the preference folder. It goes
// where it is the program's own and no program holds it; whatever else stands there stays,
// untouched, and the start runs all the same.
TEST_F(SecondStart, ARetiredLockFolderGoesOnlyWhereItIsTheProgramsOwn)
{
    enum class Shape { LockAndSocket, LockOnly, HeldLock, OtherEntry, LinkAtLock, HardLinkAtLock, FileAtFolder,
                       LinkAtFolder, OthersFolder, OthersHeldLock };
    const struct Row
    {
        const char* name;
        Shape shape;
        bool removed;
    } rows[] = {
        {"lock and socket", Shape::LockAndSocket, true},
        {"lock alone", Shape::LockOnly, true},
        {"a lock a program still holds (removed once it has gone)", Shape::HeldLock, true},
        {"another entry beside them", Shape::OtherEntry, false},
        {"a link at the lock", Shape::LinkAtLock, false},
        {"a hard link to a file of the user's at the lock", Shape::HardLinkAtLock, true},
        {"a file at the folder's name", Shape::FileAtFolder, false},
        {"a link at the folder's name", Shape::LinkAtFolder, false},
        {"another user's folder", Shape::OthersFolder, false},
        {"a folder open to everyone, another user holding its lock", Shape::OthersHeldLock, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if ((r.shape == Shape::OthersFolder || r.shape == Shape::OthersHeldLock) && ::geteuid() != 0)
            continue;   // only root can give a folder away, or run a process of another user
        QTemporaryDir base;
        const QString prefs = base.filePath(QStringLiteral("prefs"));
        const QString retired = prefs + u'/' + SingleInstance::retiredFolderName();
        const QString lock = retired + QStringLiteral("/lock");
        const QString outside = base.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(prefs));
        ASSERT_TRUE(writeBytes(outside, "someone else's file"));
        if (r.shape != Shape::FileAtFolder && r.shape != Shape::LinkAtFolder) {
            ASSERT_TRUE(QDir().mkpath(retired));
            QFile::setPermissions(retired, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        int heldFd = -1;
        int socketFd = -1;
        std::optional<HeldBy> othersLock;
        switch (r.shape) {
        case Shape::OthersHeldLock:
            ASSERT_TRUE(writeBytes(lock, QByteArray()));
            for (const QString& folder : {base.path(), prefs, retired})
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            othersLock.emplace(lock, HeldBy::Lock::Flock, HeldBy::Who::Nobody);
            ASSERT_TRUE(othersLock->ready());
            break;
        case Shape::LockAndSocket:
        case Shape::OtherEntry:
        case Shape::OthersFolder: {
            ASSERT_TRUE(writeBytes(lock, QFile::encodeName(retired + QStringLiteral("/socket\n"))));
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(retired + QStringLiteral("/socket"));
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            if (r.shape == Shape::OtherEntry)
                ASSERT_TRUE(writeBytes(retired + QStringLiteral("/notes"), "mine"));
            if (r.shape == Shape::OthersFolder)
                ASSERT_EQ(::chown(QFile::encodeName(retired).constData(), kNobody, kNobody), 0);
            break;
        }
        case Shape::LockOnly:
            ASSERT_TRUE(writeBytes(lock, QByteArray()));
            break;
        case Shape::HeldLock:
            ASSERT_TRUE(writeBytes(lock, QByteArray()));
            heldFd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(heldFd, LOCK_EX | LOCK_NB), 0);
            break;
        case Shape::LinkAtLock:
            ASSERT_TRUE(QFile::link(outside, lock));
            break;
        case Shape::HardLinkAtLock:
            ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(lock).constData()), 0);
            break;
        case Shape::FileAtFolder:
            ASSERT_TRUE(writeBytes(retired, "a file of the user's"));
            break;
        case Shape::LinkAtFolder:
            ASSERT_TRUE(QFile::link(base.path(), retired));
            break;
        }
        const QStringList inside = entriesOf(retired);

        SingleInstance start(prefs);
        if (r.shape == Shape::HeldLock) {
            // A program of an earlier version holds the folder: the start waits for its end, and
            // ends with the reason when it does not come; nothing is touched meanwhile.
            EXPECT_EQ(start.claim(300), Claim::Refused);
            EXPECT_EQ(start.refusal(), QStringLiteral("The preference folder \"%1\" is in use by an earlier version of the program "
                                                      "(it holds \"%2\")")
                                           .arg(QFileInfo(prefs).canonicalFilePath(), QFileInfo(lock).canonicalFilePath()));
            EXPECT_FALSE(start.isLocked());
            EXPECT_FALSE(start.isListening());
            EXPECT_EQ(entriesOf(retired), inside);
            ::close(heldFd);   // its end
            heldFd = -1;
        }
        EXPECT_EQ(start.claim(1000), Claim::Alone) << start.refusal().toStdString();
        start.setRunning();
        EXPECT_TRUE(start.isListening());
        if (r.removed) {
            EXPECT_FALSE(QFileInfo::exists(retired));
        } else {
            EXPECT_TRUE(QFileInfo(retired).exists() || QFileInfo(retired).isSymLink());
            EXPECT_EQ(entriesOf(retired), inside);
        }
        // Nothing was written through a link.
        EXPECT_EQ(fileBytes(outside), QByteArray("someone else's file"));
        EXPECT_TRUE(aLaterStartIsHandedOver(start, prefs));
        if (heldFd >= 0)
            ::close(heldFd);
        if (socketFd >= 0)
            ::close(socketFd);
    }
}

// A start during the running program's quit (which may wait up to a minute for a send, then
// writes its files) is told the program is ending, and waits as long as the program says so,
// however long that is past its wait for an answer; the program answers while its own thread
// is busy writing. A start whose request waited for the program's thread when the quit began
// is told so too. Once it has gone, one of the waiting starts runs and the others are handed
// over to it. The same where the folder takes no lock (the name is the lock).
TEST_F(SecondStart, StartsDuringTheQuitWaitForItsEndThenOneRuns)
{
    constexpr int kStarts = 3;
    for (const bool locks : {true, false})
    for (const bool busyWriting : {false, true}) {
        SCOPED_TRACE(busyWriting ? "its thread busy writing" : "its event loop running");
        SCOPED_TRACE(locks ? "the folder locked" : "a folder that takes no lock");
        std::optional<LockCallGuard> noLocksHere;
        if (!locks)
            noLocksHere.emplace(noLocks);
        QTemporaryDir prefs;
        auto ending = std::make_unique<SingleInstance>(prefs.path());
        ASSERT_EQ(ending->claim(200), Claim::Alone);
        ending->setRunning();
        // The starts ask while the program's thread is busy (no event handled): a request
        // waits for it when the quit begins.
        Starts starts(prefs.path(), kStarts, kStartsWaitMs);
        const QDeadlineTimer asked(30000);
        while (ending->waitingRequests() == 0 && !asked.hasExpired())
            QThread::msleep(1);
        EXPECT_GT(ending->waitingRequests(), 0);
        ending->setEnding();
        QElapsedTimer endingFor;
        endingFor.start();
        // Each start told it is ending several times over has waited well past its wait. The
        // program's own thread meanwhile handles events, or none at all (writing its files).
        auto toldOften = [&] { return ending->timesToldEnding() >= 4 * kStarts && endingFor.elapsed() > 2 * kStartsWaitMs; };
        if (busyWriting) {
            const QDeadlineTimer deadline(30000);
            while (!toldOften() && !deadline.hasExpired())
                QThread::msleep(10);
        } else {
            static_cast<void>(QTest::qWaitFor(toldOften, 30000));   // checked below
        }
        EXPECT_TRUE(toldOften()) << ending->timesToldEnding();
        EXPECT_EQ(starts.ended(), 0);
        ending.reset();   // the program's end
        starts.join();
        EXPECT_EQ(starts.count(Claim::Alone), 1);
        EXPECT_EQ(starts.count(Claim::HandedOver), kStarts - 1);
    }
}

// The real App: once its quit is under way and held (a suggestion being sent), later starts
// are told it is ending; when the quit ends, one of them runs and the others are handed over.
TEST_F(SecondStart, StartsDuringAHeldQuitWaitThenOneRuns)
{
    buildDatabase();
    ASSERT_TRUE(open());
    QTemporaryDir prefs;
    auto running = std::make_unique<SingleInstance>(prefs.path());
    ASSERT_EQ(running->claim(200), Claim::Alone);
    running->setRunning();
    app->serveLaterStarts(running.get());
    QObject sending;
    QObject::connect(app->quitControl(), &QuitControl::quitting, &sending, [&] { app->quitControl()->hold(&sending); });
    QSignalSpy reopened(running.get(), &SingleInstance::reopenRequested);
    app->quitControl()->request(QuitControl::Source::QuitItem);
    ASSERT_EQ(app->quitControl()->holds(), 1);

    constexpr int kStarts = 3;
    Starts later(prefs.path(), kStarts, kStartsWaitMs);
    QElapsedTimer endingFor;
    endingFor.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return running->timesToldEnding() >= 4 * kStarts && endingFor.elapsed() > 2 * kStartsWaitMs; },
                                30000))
        << running->timesToldEnding();
    EXPECT_EQ(later.ended(), 0);
    EXPECT_EQ(reopened.count(), 0);
    QSignalSpy ending(app->quitControl(), &QuitControl::ending);
    app->quitControl()->release(&sending);
    ASSERT_TRUE(ending.wait(5000));
    running.reset();   // the program's end
    later.join();
    EXPECT_EQ(later.count(Claim::Alone), 1);
    EXPECT_EQ(later.count(Claim::HandedOver), kStarts - 1);
}

// A program that keeps saying it is ending (its writes never finish) ends a later start's wait
// with that reason once the limit has passed.
TEST_F(SecondStart, AnEndThatNeverFinishesEndsTheWaitWithItsReason)
{
    QTemporaryDir prefs;
    SingleInstance ending(prefs.path());
    ASSERT_EQ(ending.claim(200), Claim::Alone);
    ending.setEnding();
    SingleInstance later(prefs.path());
    EXPECT_EQ(later.claim(kStartsWaitMs, 1000), Claim::Refused);
    EXPECT_EQ(later.refusal(), QStringLiteral("The running program has been ending for 1 s; its writes do not finish"));
    EXPECT_GE(ending.timesToldEnding(), 2);
    EXPECT_FALSE(later.isLocked());
}

// Where the folder's file system locks no folder, an empty lock file in it is locked instead
// (never written); what stands at its name and takes no lock ends every start, and is named.
// Where nothing can be locked at all, the name is the lock: the start that takes it runs, and
// later starts are handed over to it. Where the folder cannot be found, a start runs: nothing
// can be saved there.
TEST_F(SecondStart, WhereTheFolderCannotBeLocked)
{
    enum class Locks { FilesOnly, None };
    enum class Folder { TakesFiles, ReadOnly, IsAFile };
    enum class AtLockName { Nothing, Fifo, Link, Folder };
    const struct Row
    {
        const char* name;
        Locks locks;
        Folder folder;
        AtLockName atLockName;
        Claim first;
        const char* standing = "";   // what stands at the lock file's name, as the refusal says
    } rows[] = {
        {"no folder locks: the lock file", Locks::FilesOnly, Folder::TakesFiles, AtLockName::Nothing, Claim::Alone},
        {"no folder locks, a FIFO at the lock file's name", Locks::FilesOnly, Folder::TakesFiles, AtLockName::Fifo,
         Claim::Refused, "a FIFO"},
        {"no folder locks, a link at the lock file's name", Locks::FilesOnly, Folder::TakesFiles, AtLockName::Link,
         Claim::Refused, "a symbolic link"},
        {"no folder locks, a folder at the lock file's name", Locks::FilesOnly, Folder::TakesFiles, AtLockName::Folder,
         Claim::Refused, "a folder"},
        {"no locks, a folder that takes files", Locks::None, Folder::TakesFiles, AtLockName::Nothing, Claim::Alone},
        {"no locks, a read-only folder", Locks::None, Folder::ReadOnly, AtLockName::Nothing, Claim::Alone},
        {"no locks, a file in the folder's place", Locks::None, Folder::IsAFile, AtLockName::Nothing, Claim::Alone},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const LockCallGuard lockCall([locks = r.locks](int fd, int operation) {
            struct stat st{};
            if (locks == Locks::None || (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))) {
                errno = locks == Locks::None ? ENOLCK : EBADF;
                return -1;
            }
            return ::flock(fd, operation);
        });
        QTemporaryDir base;
        // Open to the user nobody, as whom a read-only folder is tried as root.
        QFile::setPermissions(base.path(), QFile::permissions(base.path()) | QFile::ReadGroup | QFile::ExeGroup
                                              | QFile::ReadOther | QFile::ExeOther);
        QString prefs = base.filePath(QStringLiteral("prefs"));
        const QString outside = base.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(writeBytes(outside, "someone else's file"));
        if (r.folder == Folder::IsAFile) {
            ASSERT_TRUE(writeBytes(prefs, "x"));
            prefs += QStringLiteral("/edition");
        } else {
            ASSERT_TRUE(QDir().mkpath(prefs));
        }
        const QString lockFile = prefs + u'/' + FolderLock::fallbackName();
        switch (r.atLockName) {
        case AtLockName::Nothing:
            break;
        case AtLockName::Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
            break;
        case AtLockName::Link:
            ASSERT_TRUE(QFile::link(outside, lockFile));
            break;
        case AtLockName::Folder:
            ASSERT_TRUE(QDir().mkpath(lockFile));
            break;
        }
        std::optional<ReadOnlyFolder> readOnly;
        if (r.folder == Folder::ReadOnly) {
            readOnly.emplace(prefs);
            ASSERT_TRUE(readOnly->active());
        }
        auto first = std::make_unique<SingleInstance>(prefs);
        EXPECT_EQ(first->claim(200), r.first) << first->refusal().toStdString();
        first->setRunning();
        const QString real = QFileInfo(prefs).canonicalFilePath();
        if (r.first == Claim::Refused) {
            EXPECT_EQ(first->refusal(), QStringLiteral("The preference folder \"%1\" cannot be locked: \"%1/%2\" is %3, not a file to lock")
                                            .arg(real, FolderLock::fallbackName(), QLatin1String(r.standing)));
            EXPECT_FALSE(first->isListening());
        }
        if (r.locks == Locks::FilesOnly && r.atLockName == AtLockName::Nothing) {
            EXPECT_EQ(entriesOf(prefs), (QStringList{FolderLock::fallbackName(), FolderLock::userLockName(),
                                                     SingleInstance::socketFileName()}));
            EXPECT_EQ(QFileInfo(lockFile).size(), 0);
        }
        if (r.first == Claim::Alone && r.folder != Folder::IsAFile)
            EXPECT_TRUE(aLaterStartIsHandedOver(*first, prefs)) << "a later start";
        first.reset();
        readOnly.reset();
        if (r.first == Claim::Alone && r.folder != Folder::IsAFile)
            EXPECT_EQ(SingleInstance(prefs).claim(200), Claim::Alone) << "once the first has gone";
        if (r.folder == Folder::IsAFile)
            EXPECT_EQ(fileBytes(base.filePath(QStringLiteral("prefs"))), QByteArray("x"));
        EXPECT_EQ(fileBytes(outside), QByteArray("someone else's file"));
    }
}
