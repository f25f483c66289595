#include "FileSizeLimit.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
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
