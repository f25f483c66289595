#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(SafeFile, ReadsOnlyRegularFilesWithinTheLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath("plain");
    ASSERT_TRUE(SafeFile::writeAtomically(plain, "0123456789"));
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    using R = SafeFile::ReadResult;
    struct Case { QString path; qint64 limit; R result; QByteArray bytes; };
    const Case cases[] = {
        {plain, 10, R::Ok, "0123456789"},
        {plain, 9, R::TooLarge, ""},
        {dir.filePath("missing"), 10, R::Missing, ""},
        {fifo, 10, R::NotRegular, ""},             // would block a plain open
        {QStringLiteral("/dev/zero"), 10, R::NotRegular, ""},   // endless device
        {dir.path(), 10, R::NotRegular, ""},
    };
    for (const Case& c : cases) {
        QByteArray out = "stale";
        EXPECT_EQ(SafeFile::readRegularFile(c.path, c.limit, &out), c.result) << qPrintable(c.path);
        EXPECT_EQ(out, c.bytes) << qPrintable(c.path);
    }
}

TEST(SafeFile, FailedWriteKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("page");
    ASSERT_TRUE(SafeFile::writeAtomically(path, "old"));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    QString error;
    EXPECT_FALSE(SafeFile::writeAtomically(path, "new", &error));
    EXPECT_FALSE(error.isEmpty());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(path), "old");
}

TEST(SafeFile, WriteReplacesWholeFileAndRefusesAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("page");
    ASSERT_TRUE(SafeFile::writeAtomically(path, QByteArray(5000, 'a')));
    ASSERT_TRUE(SafeFile::writeAtomically(path, "short"));
    EXPECT_EQ(readAll(path), "short");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);   // no temporary left

    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_FALSE(SafeFile::writeAtomically(dir.filePath("folder"), "x"));
    EXPECT_FALSE(SafeFile::writeAtomically(dir.filePath("missing-folder/page"), "x"));
}

// A write that stops half-way (here: the file size limit) is reported, and the old file stays.
TEST(SafeFile, ShortWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("page");
    ASSERT_TRUE(SafeFile::writeAtomically(path, "old"));

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = SafeFile::writeAtomically(path, QByteArray(100000, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
