#include "FileSizeLimit.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
} // namespace

TEST(SafeFileWrite, FailedWriteKeepsOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(SafeFile::writeFile(path, "old bytes"));
    const QByteArray big(4096, 'x');
    QString error;
    bool written = true;
    {
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        written = SafeFile::writeFile(path, big, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(path), QByteArray("old bytes"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("file")});
    ASSERT_TRUE(SafeFile::writeFile(path, big));
    EXPECT_EQ(contents(path), big);
}

TEST(SafeFileWrite, UnopenedSaveFileIsRefused)
{
    QTemporaryDir dir;
    QSaveFile file(dir.filePath(QStringLiteral("never")));
    EXPECT_FALSE(SafeFile::commitAll(file, "abc"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never"))));
}

TEST(SafeFileRead, OnlyRegularFilesWithinTheLimit)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("regular"));
    ASSERT_TRUE(SafeFile::writeFile(regular, "0123456789"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString linked = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(regular, linked));
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    struct Case { const char* name; QString path; qint64 limit; SafeFile::ReadStatus status; QByteArray bytes; };
    using S = SafeFile::ReadStatus;
    const Case cases[] = {
        {"regular file", regular, 10, S::Ok, "0123456789"},
        {"link to a regular file", linked, 100, S::Ok, "0123456789"},
        {"over the limit", regular, 9, S::TooLarge, {}},
        {"missing", dir.filePath(QStringLiteral("none")), 100, S::Missing, {}},
        {"dangling link", dangling, 100, S::Missing, {}},
        {"folder", dir.filePath(QStringLiteral("folder")), 100, S::NotRegular, {}},
        {"FIFO without a writer", fifo, 100, S::NotRegular, {}},
        {"link to /dev/zero", zero, 1 << 20, S::NotRegular, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out = "stale";
        EXPECT_EQ(SafeFile::readRegularFile(c.path, c.limit, &out), c.status);
        EXPECT_EQ(out, c.bytes);
    }
}

namespace {
bool isFifo(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}
} // namespace

// A write goes through a symbolic link only to a regular file the caller recognises as its own;
// any other link is replaced by the new file, and what it pointed to is never written.
TEST(SafeFileWrite, LinksAreWrittenThroughOnlyToOwnFiles)
{
    const SafeFile::OwnFile own{100, [](const QByteArray& b) { return b.startsWith("OWN"); }};
    struct Case {
        const char* name;
        std::function<bool(const QString& target)> make;   // makes what the link points to
        bool through;                                      // written through, the link kept
        std::function<bool(const QString& target)> untouched;
    };
    const Case cases[] = {
        {"FIFO", [](const QString& t) { return ::mkfifo(QFile::encodeName(t).constData(), 0600) == 0; }, false,
         isFifo},
        {"a file not ours", [](const QString& t) { return SafeFile::writeFile(t, "user's notes"); }, false,
         [](const QString& t) { return contents(t) == "user's notes"; }},
        {"a missing file", [](const QString&) { return true; }, false,
         [](const QString& t) { return !QFileInfo::exists(t) && !QFileInfo(t).isSymLink(); }},
        {"a folder", [](const QString& t) { return QDir().mkdir(t); }, false,
         [](const QString& t) { return QFileInfo(t).isDir() && QDir(t).isEmpty(); }},
        {"our own file", [](const QString& t) { return SafeFile::writeFile(t, "OWN old"); }, true,
         [](const QString&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        const QString link = dir.filePath(QStringLiteral("file"));
        ASSERT_TRUE(c.make(target));
        ASSERT_TRUE(QFile::link(target, link));
        const bool existed = QFileInfo::exists(target);
        QString error;
        ASSERT_TRUE(SafeFile::writeFile(link, "OWN new", &error, own)) << error.toStdString();
        EXPECT_EQ(contents(link), QByteArray("OWN new"));
        EXPECT_EQ(QFileInfo(link).isSymLink(), c.through);
        if (c.through)
            EXPECT_EQ(contents(target), QByteArray("OWN new"));
        else
            EXPECT_TRUE(c.untouched(target));
        // Nothing is left beside either.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("file")});
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  existed ? QStringList{QStringLiteral("target")} : QStringList());
    }
}

// Without a way to recognise its own files, a writer never goes through a link; a FIFO in the
// file's place is replaced without being opened. (No link to a device of the machine here: a
// writer that followed it would replace the device when run as root.)
TEST(SafeFileWrite, WithoutOwnFilesNoLinkIsFollowed)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString own = elsewhere.filePath(QStringLiteral("own"));
    ASSERT_TRUE(SafeFile::writeFile(own, "OWN old"));
    const QString linked = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(own, linked));
    const QString fifo = elsewhere.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toFifo = dir.filePath(QStringLiteral("to fifo"));
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    const QString fifoHere = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoHere).constData(), 0600), 0);
    for (const QString& path : {linked, toFifo, fifoHere}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(SafeFile::writeFile(path, "new"));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(contents(path), QByteArray("new"));
    }
    EXPECT_EQ(contents(own), QByteArray("OWN old"));
    EXPECT_TRUE(isFifo(fifo));
}

// A replaced file keeps its permissions, writable by its owner; a new file takes the usual ones.
TEST(SafeFileWrite, PermissionsCarryOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(SafeFile::writeFile(path, "a"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0440), 0);
    ASSERT_TRUE(SafeFile::writeFile(path, "b"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(contents(path), QByteArray("b"));
}

// The trial write says what the write would meet, and leaves nothing behind.
TEST(SafeFileWrite, TrialWriteLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(SafeFile::writeFile(path, "old"));
    EXPECT_TRUE(SafeFile::canWrite(path, QByteArray(4096, 'x')));
    EXPECT_FALSE(SafeFile::canWrite(dir.filePath(QStringLiteral("missing/file")), "x"));
    {
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        QString error;
        EXPECT_FALSE(SafeFile::canWrite(path, QByteArray(4096, 'x'), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(contents(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("file")});
}
