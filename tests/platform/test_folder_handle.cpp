// Open folders: the lock's folder followed wherever it is moved, and folders below one reached
// without a symbolic link.
#include "platform/FolderHandle.h"
#include "platform/FolderLock.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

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
