/*
 * Checks how NuvrikPrefs treats a preferences file whose bytes do not parse, and the backup copy
 * it keeps beside that file. A parameterized fixture runs every hand-built damaged file from
 * damageCases() in two ways. With a sound backup present, the backup must become the file's only
 * content. Without one, no file may be left at all. The remaining tests cover sound files, whose
 * reads copy the file over the backup with the file's own permissions, and a missing file, which
 * produces no backup.
 */
#include "PrefsTestUtil.h"

#include "settings/NuvrikPrefs.h"
#include "tests/Umask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// A sound file for section "685". It holds one int record LastPanel = 2, then a directory entry
// whose value is the section's size, so the section ends where the directory begins.
QByteArray goodFile()
{
    const QByteArray sec = intRecord("LastPanel", 2);
    return sec + dirEntry("685", qint32(sec.size()));
}

// Puts one hand-made section under a valid "685" entry, so that in each case using it only the
// section's records are at fault.
QByteArray withSection(const QByteArray& section)
{
    return section + dirEntry("685", qint32(section.size()));
}

// Builds a record byte by byte (key length, scrambled key, type byte, raw value), so cases can use
// type bytes and value lengths that intRecord would not produce.
QByteArray rec(const char* key, int type, const QByteArray& value)
{
    return QByteArray(1, char(qstrlen(key))) + scrambled(key) + QByteArray(1, char(type)) + value;
}

struct DamageCase
{
    const char* name;
    QByteArray bytes;
};

// Rebuilt on each call. Both the instantiation and each test index into it, so every call must
// give the same order and count.
QList<DamageCase> damageCases()
{
    const QByteArray good = goodFile();
    // Cases built from badTail keep a sound file except its last four bytes, which each case
    // replaces with the directory offset its name describes.
    QByteArray badTail = good;
    badTail.chop(4);
    QByteArray lastEndNotDir = intRecord("a", 1);
    lastEndNotDir += dirEntry("685", 3);  // section end is not where the directory starts
    lastEndNotDir += be32(qint32(intRecord("a", 1).size()));
    // Each case must be refused as a whole. One bad length, count or type byte in the own section,
    // or an untrustworthy directory, makes the file Damaged rather than partly loaded.
    return {
        {"empty file", QByteArray()},
        {"three bytes", hex("000000")},
        {"seven bytes", hex("00000000000000")},
        {"directory past the end", badTail + be32(qint32(good.size()))},
        {"directory offset negative", badTail + be32(-1)},
        {"directory offset one", hex("00") + dirEntry("685", 1).left(8) + be32(1)},
        {"directory offset huge", badTail + be32(0x7fffffff)},
        {"entry name runs past the end", intRecord("a", 1) + hex("ff3132") + be32(qint32(intRecord("a", 1).size()))},
        {"last end differs from directory start", lastEndNotDir},
        {"section ends decrease", intRecord("a", 1) + intRecord("b", 2) + dirEntry("500", 10) + dirEntry("685", 5)},
        {"unknown type byte", withSection(rec("k", 3, hex("00000000")))},
        {"type byte zero", withSection(rec("k", 0, QByteArray()))},
        {"record crosses section end", withSection(rec("k", 2, hex("0000")))},
        {"key runs past section", withSection(hex("20") + scrambled("abc"))},
        {"string length negative", withSection(rec("s", 8, hex("ffff")))},
        {"string length too long", withSection(rec("s", 8, hex("7fff") + "abc"))},
        {"int list count huge", withSection(rec("l", 20, hex("7fffffff") + hex("00000001")))},
        {"int list count below -1", withSection(rec("l", 20, hex("fffffffe")))},
        {"int list short of elements", withSection(rec("l", 20, hex("00000002") + hex("0000000100000002")))},
        {"string list count huge", withSection(rec("w", 21, hex("40000000") + hex("00")))},
        {"string list string too long", withSection(rec("w", 21, hex("00000000") + hex("09") + "abc"))},
        {"double cut short", withSection(rec("d", 5, hex("3ff0")))},
        {"date cut short", withSection(rec("t", 7, hex("41e6")))},
        {"boolean missing", withSection(rec("b", 11, QByteArray()))},
    };
}

class PrefsRecovery : public ::testing::TestWithParam<int>
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("Preferences_02")); }
    QString backup() const { return path() + QStringLiteral(" 2"); }
    QTemporaryDir dir;
};
} // namespace

TEST_P(PrefsRecovery, DamageRestoresBackup)
{
    const DamageCase c = damageCases().at(GetParam());
    SCOPED_TRACE(c.name);
    const QByteArray good = goodFile();
    ASSERT_TRUE(writeAllBytes(path(), c.bytes));
    ASSERT_TRUE(writeAllBytes(backup(), good));
    {
        NuvrikPrefs p(path(), QStringLiteral("685"));
        EXPECT_EQ(p.readResult(), PrefsReadResult::Damaged);
        EXPECT_TRUE(p.isDamaged());
        EXPECT_TRUE(p.backupRestored());
        EXPECT_TRUE(p.isEmpty());  // no value of the damaged file is used
        p.setValue(QStringLiteral("LastPanel"), qint32(9));
        // A store read from a damaged file refuses to write even after a change, so the restored
        // backup is not overwritten by the new value.
        EXPECT_FALSE(p.writeToFile());
    }  // nor does the destructor write
    // Both files now hold the sound bytes: the damaged file was replaced by the backup, and the
    // damaged read did not refresh the backup.
    EXPECT_EQ(readAllBytes(path()), good);
    EXPECT_EQ(readAllBytes(backup()), good);

    NuvrikPrefs next(path(), QStringLiteral("685"));
    EXPECT_EQ(next.readResult(), PrefsReadResult::Loaded);
    EXPECT_EQ(next.getIntValue(QStringLiteral("LastPanel")), 2);
}

TEST_P(PrefsRecovery, DamageWithoutBackupDeletesFile)
{
    const DamageCase c = damageCases().at(GetParam());
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeAllBytes(path(), c.bytes));
    {
        NuvrikPrefs p(path(), QStringLiteral("685"));
        EXPECT_TRUE(p.isDamaged());
        EXPECT_FALSE(p.backupRestored());
    }
    // Without a backup the damaged file is deleted rather than kept, and the read creates no
    // backup either.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(QFile::exists(backup()));
    NuvrikPrefs next(path(), QStringLiteral("685"));
    EXPECT_EQ(next.readResult(), PrefsReadResult::NoFile);
    EXPECT_TRUE(next.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefsRecovery, ::testing::Range(0, int(damageCases().size())));

namespace {
using PrefsReadFailure = PrefsFileTest;
} // namespace

// A read that parses copies the file over whatever backup was there, even when it finds no own
// section, and leaves the file's bytes unchanged.
TEST_F(PrefsReadFailure, ReadsOfSoundFilesRefreshBackup)
{
    struct Case { const char* name; QByteArray bytes; PrefsReadResult result; };
    const QByteArray other = intRecord("x", 1);
    const Case cases[] = {
        {"own section", goodFile(), PrefsReadResult::Loaded},
        {"other section only", other + dirEntry("500", qint32(other.size())), PrefsReadResult::NoSection},
        {"empty directory", dirEntry("685", 0), PrefsReadResult::Loaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAllBytes(backup(), QByteArray("old backup")));
        ASSERT_TRUE(writeAllBytes(path(), c.bytes));
        NuvrikPrefs p(path(), QStringLiteral("685"));
        EXPECT_EQ(p.readResult(), c.result);
        EXPECT_EQ(readAllBytes(backup()), c.bytes);
        EXPECT_EQ(readAllBytes(path()), c.bytes);
    }
}

// The backup made at every read grants no more than the file itself: it takes the file's
// permissions (writable by its owner), made new or replacing an older backup, whatever the umask.
TEST_F(PrefsReadFailure, TheBackupTakesTheFilesPermissions)
{
    // backup is -1 when the case starts with no backup; otherwise it is the mode given to an old
    // one. For example, a 0400 file gives a 0600 backup, because the owner's write bit is added.
    struct Case { const char* name; mode_t file; int backup; mode_t expected; };
    const Case cases[] = {
        {"0600 file, no backup", 0600, -1, 0600},
        {"0640 file, no backup", 0640, -1, 0640},
        {"0644 file, no backup", 0644, -1, 0644},
        {"0400 file, no backup", 0400, -1, 0600},
        {"0600 file, a 0644 backup", 0600, 0644, 0600},
        {"0644 file, a 0600 backup", 0644, 0600, 0644},
    };
    // Returns the permission bits, or all ones when stat fails, so a missing backup cannot match
    // an expected mode.
    auto modeOf = [](const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(~0u);
    };
    // Under umask 022 a plainly created file would get 0644, so the 0600 and 0640 cases show that
    // the mode comes from the file, not the umask.
    const Umask mask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        QFile::remove(backup());
        ASSERT_TRUE(writeAllBytes(path(), goodFile()));
        ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), c.file), 0);
        if (c.backup >= 0) {
            ASSERT_TRUE(writeAllBytes(backup(), QByteArray("old backup")));
            ASSERT_EQ(::chmod(QFile::encodeName(backup()).constData(), mode_t(c.backup)), 0);
        }
        {
            const NuvrikPrefs p(path(), QStringLiteral("685"));
            EXPECT_EQ(p.readResult(), PrefsReadResult::Loaded);
        }
        EXPECT_EQ(readAllBytes(backup()), goodFile());
        EXPECT_EQ(modeOf(backup()), c.expected) << std::oct << modeOf(backup());
        EXPECT_EQ(modeOf(path()), c.file);   // only read
    }
}

TEST_F(PrefsReadFailure, MissingFileMakesNoBackup)
{
    NuvrikPrefs p(path(), QStringLiteral("685"));
    EXPECT_EQ(p.readResult(), PrefsReadResult::NoFile);
    EXPECT_TRUE(p.isEmpty());
    EXPECT_FALSE(QFile::exists(backup()));
}

// Section "500" holds a record with type byte 99, yet section "685" loads, so only the requested
// section's records are parsed.
TEST_F(PrefsReadFailure, DamageInAnotherSectionIsNotRead)
{
    const QByteArray bad = rec("k", 99, QByteArray());
    const QByteArray own = intRecord("a", 4);
    const QByteArray file = bad + own + dirEntry("500", qint32(bad.size()))
                          + dirEntry("685", qint32(bad.size() + own.size()));
    ASSERT_TRUE(writeAllBytes(path(), file));
    NuvrikPrefs p(path(), QStringLiteral("685"));
    EXPECT_EQ(p.readResult(), PrefsReadResult::Loaded);
    EXPECT_EQ(p.getIntValue(QStringLiteral("a")), 4);
}
