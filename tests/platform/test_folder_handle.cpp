// Open folders: the lock's folder followed wherever it is moved, and folders below one reached
// without a symbolic link.
#include "platform/FolderHandle.h"
#include "platform/FolderLock.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

// The handle on the locked folder is that very folder: moved away, with a new folder made at its
// name, a write through the handle lands in the moved folder and the new one takes nothing. So
// for the lock on the folder itself and for the ".lock" file a folder that takes no lock holds.
// The handle holds no lock: once the lock goes, the folder can be locked again.
TEST(FolderLock, TheHeldFolderIsTheLockedOneWhereverItIsMoved)
{
    for (const bool folderLocks : {true, false}) {
        SCOPED_TRACE(folderLocks ? "the folder locked" : "its .lock file locked");
        if (!folderLocks)
            FolderLock::setLockCallForTests([](int fd, int operation) {
                struct stat st {};
                if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                    errno = ENOLCK;
                    return -1;
                }
                return ::flock(fd, operation);
            });
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("prefs"));
        const QString aside = base.filePath(QStringLiteral("aside"));
        ASSERT_TRUE(QDir().mkpath(folder));
        FolderHandle held;
        {
            FolderLock lock(folder);
            ASSERT_EQ(lock.tryTake(), FolderLock::Result::Taken);
            held = lock.heldFolder();
            ASSERT_TRUE(held.isValid());
            EXPECT_EQ(held.identity(), FolderLock::identityOf(folder));
            ASSERT_TRUE(QDir().rename(folder, aside));
            ASSERT_TRUE(QDir().mkpath(folder));
            EXPECT_EQ(held.identity(), FolderLock::identityOf(aside));
            QString error;
            EXPECT_TRUE(SafeFile::writeFile(held, QStringLiteral("Preferences_02"), "settings", &error))
                << error.toStdString();
            EXPECT_EQ(contents(aside + QStringLiteral("/Preferences_02")), QByteArray("settings"));
            EXPECT_EQ(entriesIn(folder), QStringList());
        }
        FolderLock again(aside);
        EXPECT_EQ(again.tryTake(), FolderLock::Result::Taken);
        FolderLock::setLockCallForTests({});
    }
    FolderLock unlocked(QDir::tempPath());
    EXPECT_FALSE(unlocked.heldFolder().isValid());
}

// A folder below a handle is reached one step at a time, never through a symbolic link, each
// step a folder of this user; a link at any step gives no folder.
TEST(FolderHandle, AFolderBelowIsNeverReachedThroughALink)
{
    QTemporaryDir root, elsewhere;
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("A/B"))));
    ASSERT_TRUE(QDir().mkpath(elsewhere.filePath(QStringLiteral("B"))));
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(QStringLiteral("L"))));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("B")), root.filePath(QStringLiteral("A/M"))));
    const FolderHandle handle = FolderHandle::open(root.path());
    ASSERT_TRUE(handle.isValid());
    const struct
    {
        const char* rel;
        QString reached;   // the folder reached; "" for none
    } cases[] = {
        {"", root.path()},
        {"A", root.filePath(QStringLiteral("A"))},
        {"A/B", root.filePath(QStringLiteral("A/B"))},
        {"L", QString()},
        {"L/B", QString()},
        {"A/M", QString()},
        {"A/missing", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        const FolderHandle below = handle.subfolder(QString::fromLatin1(c.rel));
        EXPECT_EQ(below.isValid(), !c.reached.isEmpty());
        if (below.isValid())
            EXPECT_EQ(below.identity(), FolderLock::identityOf(c.reached));
    }
    EXPECT_TRUE(FolderHandle::openWithoutLinks(root.filePath(QStringLiteral("A/B"))).isValid());
    EXPECT_FALSE(FolderHandle::openWithoutLinks(root.filePath(QStringLiteral("L/B"))).isValid());
    EXPECT_FALSE(FolderHandle::openWithoutLinks(QStringLiteral("relative")).isValid());
}

// Names inside a folder given as paths ("A/file"): every call reaches the folder that holds the
// last part step by step from the folder, so a folder of the path that is a symbolic link leads
// nowhere: nothing is written, read, renamed or removed through it.
TEST(FolderHandle, APathInsideAFolderIsNeverFollowedThroughALink)
{
    QTemporaryDir root, elsewhere;
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("A")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(QStringLiteral("L"))));
    for (const QString& folder : {root.filePath(QStringLiteral("A")), elsewhere.path()}) {
        QFile file(folder + QStringLiteral("/file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\n");
    }
    const FolderHandle handle = FolderHandle::open(root.path());
    for (const char* in : {"A", "L"}) {
        SCOPED_TRACE(in);
        const bool reached = QLatin1String(in) == QLatin1String("A");
        const QString at = QLatin1String(in) + QStringLiteral("/");
        const FolderPlace place = handle.placeOf(at + QStringLiteral("file"));
        EXPECT_EQ(place.folder.isValid(), reached);
        EXPECT_EQ(place.name, QByteArray("file"));
        QByteArray bytes;
        EXPECT_EQ(SafeFile::readRegularFile(handle, at + QStringLiteral("file"), 100, &bytes) == SafeFile::ReadStatus::Ok,
                  reached);
        EXPECT_EQ(SafeFile::isRegularFile(handle, at + QStringLiteral("file")), reached);
        EXPECT_EQ(SafeFile::entryKind(handle, at + QStringLiteral("file")) != SafeFile::EntryKind::None, reached);
        EXPECT_EQ(SafeFile::writeFile(handle, at + QStringLiteral("new"), "new\n"), reached);
        EXPECT_EQ(SafeFile::canWrite(handle, at + QStringLiteral("file"), "new\n"), reached);
        EXPECT_EQ(SafeFile::renameEntry(handle, at + QStringLiteral("new"), at + QStringLiteral("renamed")), reached);
        EXPECT_EQ(SafeFile::removeFile(handle, at + QStringLiteral("renamed")), reached);
    }
    EXPECT_EQ(entriesIn(root.filePath(QStringLiteral("A"))), QStringList{QStringLiteral("file")});
    EXPECT_EQ(entriesIn(elsewhere.path()), QStringList{QStringLiteral("file")});
    EXPECT_EQ(contents(elsewhere.filePath(QStringLiteral("file"))), QByteArray("old\n"));
}

// A folder made in a held folder is held as made: moved away once made, the handle still leads
// to it. A name that is a symbolic link, a file or another user's folder gives no folder, and
// nothing is made through a link. The deepest folder there is of a path, and what is missing
// below it.
TEST(FolderHandle, AFolderMadeIsHeldAndNoneIsReachedThroughALink)
{
    QTemporaryDir root, elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(QStringLiteral("L"))));
    QFile file(root.filePath(QStringLiteral("F")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Theirs")));
    ASSERT_EQ(::chown(QFile::encodeName(root.filePath(QStringLiteral("Theirs"))).constData(), 65534, 65534), 0);
    const FolderHandle handle = FolderHandle::open(root.path());
    QByteArray madeIdentity;
    FolderHandle::setMadeHookForTests([&](const FolderHandle& made) {
        madeIdentity = made.identity();
        QDir().rename(made.path(), made.path() + QStringLiteral(".moved"));
    });
    const FolderHandle made = handle.makeSubfolder(QStringLiteral("New"));
    FolderHandle::setMadeHookForTests({});
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(made.identity(), madeIdentity);
    EXPECT_EQ(made.identity(), FolderHandle::identityOf(root.filePath(QStringLiteral("New.moved"))));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root.filePath(QStringLiteral("New.moved"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
    const FolderHandle again = handle.makeSubfolder(QStringLiteral("New.moved"));   // there already
    EXPECT_EQ(again.identity(), madeIdentity);
    for (const char* name : {"L", "F", "Theirs", "", "..", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(handle.makeSubfolder(QLatin1String(name)).isValid());
    }
    EXPECT_EQ(entriesIn(elsewhere.path()), QStringList());

    QStringList missing;
    const FolderHandle deepest = FolderHandle::openDeepest(root.filePath(QStringLiteral("L/x/y")), &missing);
    EXPECT_EQ(deepest.identity(), FolderHandle::identityOf(elsewhere.path()));   // as the path reaches it
    EXPECT_EQ(missing, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(FolderHandle::openDeepest(root.filePath(QStringLiteral("New.moved")), &missing).identity(), madeIdentity);
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_FALSE(FolderHandle::openDeepest(root.filePath(QStringLiteral("F/x")), &missing).isValid());
    EXPECT_TRUE(missing.isEmpty());
}
