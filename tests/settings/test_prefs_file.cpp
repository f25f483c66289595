/*
 * Tests the preferences file that NuvrikPrefs reads and writes, comparing written files byte for
 * byte with layouts built from records and trailing directory entries, then reading them back. The
 * tests cover scrambling of keys and text, one record of each value type, and how sections kept
 * under other version strings are carried over while the object's own section is written last.
 * They also cover backups made on reading, writes that fail or are refused, import from an older
 * version's section, and the directory offset bounds. The last test feeds huge declared counts
 * while the process address space is capped, so oversized reservations show up as failures.
 */
#include "PrefsTestUtil.h"

#include "settings/NuvrikPrefs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {
using PrefsFile = PrefsFileTest;
} // namespace

// Applying transformByte twice must give back each of the 256 byte values, so one function both
// scrambles and unscrambles; the fixed expected outputs pin the mapping so any change to it fails
// here.
TEST(PrefsTransform, IsSelfInverseAndFrozen)
{
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(NuvrikPrefs::transformByte(NuvrikPrefs::transformByte(quint8(b))), b);
    EXPECT_EQ(NuvrikPrefs::scrambleKey(QByteArray("685")), hex("05e535"));
    EXPECT_EQ(NuvrikPrefs::scrambleKey(QByteArray("LastPanel")), hex("a270512163708030a0"));
    EXPECT_EQ(NuvrikPrefs::scrambleKey(QByteArray()), QByteArray());
    // The QString overload is checked the same way: scrambling twice returns the original text.
    EXPECT_EQ(NuvrikPrefs::scrambleKey(NuvrikPrefs::scrambleKey(QStringLiteral("Status"))), QStringLiteral("Status"));
}

// The one-key file for version "685" must equal this 23-byte golden value, both when written by a
// fresh object and after a later read.
TEST_F(PrefsFile, TwentyThreeByteExample)
{
    const QByteArray golden = hex("09a270512163708030a002000000020305e5350000000f");
    {
        NuvrikPrefs p(path(), QStringLiteral("685"));
        // The fixture's path does not exist yet, so the constructor reports NoFile and starts
        // empty.
        EXPECT_EQ(p.readResult(), PrefsReadResult::NoFile);
        EXPECT_TRUE(p.isEmpty());
        p.setValue(QStringLiteral("LastPanel"), qint32(2));
        ASSERT_TRUE(p.writeToFile());
        // A successful writeToFile clears the changed flag, so the destructor at the end of this
        // block does not write a second time.
        EXPECT_FALSE(p.changed());
    }
    EXPECT_EQ(readAllBytes(path()), golden);
    EXPECT_FALSE(QFile::exists(backup()));  // no file was read

    NuvrikPrefs again(path(), QStringLiteral("685"));
    EXPECT_EQ(again.readResult(), PrefsReadResult::Loaded);
    EXPECT_EQ(again.getIntValue(QStringLiteral("LastPanel")), 2);
    // Constructing the second object read an existing file, and that read left a copy of it at
    // backup().
    EXPECT_EQ(readAllBytes(backup()), golden);
}

// Sets one value through each setter overload, compares the file with records built by rec, then
// checks that every value reads back unchanged.
TEST_F(PrefsFile, OneRecordOfEveryKind)
{
    {
        NuvrikPrefs p(path(), QStringLiteral("685"));
        p.setValue(QStringLiteral("b"), true);
        p.setValue(QStringLiteral("d"), 1.5);
        p.setValue(QStringLiteral("i"), qint32(-2));
        auto ints = std::make_shared<PrefsIntArray>();
        ints->arr = {1, -1};
        p.setValue(QStringLiteral("l"), ints);
        p.setValue(QStringLiteral("s"), QString::fromUtf8("Caf\xC3\xA9"));
        p.setValue(QStringLiteral("t"), PrefDate(3000000000.5));
        auto strs = std::make_shared<PrefStringArray>();
        strs->arr = {QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"), QString()};
        p.setValue(QStringLiteral("w"), strs);
        ASSERT_TRUE(p.writeToFile());
    }
    QByteArray expected;
    // Each record is a key length byte (1 for these one-letter keys), the scrambled key, a type
    // byte, then the value bytes.
    auto rec = [&](const char* key, int type, const QByteArray& value) {
        expected += QByteArray(1, char(1)) + scrambled(key) + QByteArray(1, char(type)) + value;
    };
    rec("b", 11, hex("01"));
    // A double is written as eight bytes; 1.5 gives 3ff8 followed by zeros, the big-endian IEEE
    // form.
    rec("d", 5, hex("3ff8000000000000"));
    rec("i", 2, hex("fffffffe"));
    // The list count is stored one below the element count: the two elements {1, -1} give a count
    // word of 1, then each element as a big-endian 32-bit value.
    rec("l", 20, hex("00000001" "00000001" "ffffffff"));
    // Text is stored with a 16-bit length and one byte per character rather than UTF-8, then
    // scrambled: "Café" is five UTF-8 bytes but has length 4.
    rec("s", 8, hex("0004") + scrambled(QByteArray("Caf\x8E")));
    rec("t", 7, hex("41e65a0bc0100000"));
    // Strings inside a list take a one-byte length followed by their UTF-8 bytes unscrambled, so
    // the six bytes of the first string appear as given, and the empty string is a single zero
    // length byte.
    rec("w", 21, hex("00000001" "06e697a5e69cac" "00"));
    // The directory follows the records; the entry for "685" holds the offset where its section
    // ends, here the size of all the records.
    const qint32 dirStart = qint32(expected.size());
    expected += dirEntry("685", dirStart);
    EXPECT_EQ(readAllBytes(path()), expected);

    NuvrikPrefs p(path(), QStringLiteral("685"));
    ASSERT_EQ(p.readResult(), PrefsReadResult::Loaded);
    EXPECT_TRUE(p.getBoolValue(QStringLiteral("b")));
    EXPECT_EQ(p.getDblValue(QStringLiteral("d")), 1.5);
    EXPECT_EQ(p.getIntValue(QStringLiteral("i")), -2);
    EXPECT_EQ(p.getIntArrValue(QStringLiteral("l"))->arr, (QList<qint32>{1, -1}));
    EXPECT_EQ(p.getStrValue(QStringLiteral("s")), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(p.getPrefDateValue(QStringLiteral("t")).totalSeconds, 3000000000.5);
    EXPECT_EQ(p.getStringArrValue(QStringLiteral("w"))->arr,
              (QStringList{QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"), QString()}));
}

TEST_F(PrefsFile, EmptyStoreFileReadsAsEmptyStore)
{
    {
        NuvrikPrefs p(path(), QStringLiteral("685"));
        ASSERT_TRUE(p.writeToFile());
    }
    // With no values the whole file is one directory entry whose section ends at 0.
    EXPECT_EQ(readAllBytes(path()), dirEntry("685", 0));
    NuvrikPrefs p(path(), QStringLiteral("685"));
    EXPECT_EQ(p.readResult(), PrefsReadResult::Loaded);
    EXPECT_TRUE(p.isEmpty());
    // An empty own section reads as Loaded, not as damage.
    EXPECT_FALSE(p.isDamaged());
    EXPECT_TRUE(QFile::exists(path()));
    // And writing it again once it holds values makes the usual file.
    p.setValue(QStringLiteral("LastPanel"), qint32(2));
    ASSERT_TRUE(p.writeToFile());
    EXPECT_EQ(readAllBytes(path()), hex("09a270512163708030a002000000020305e5350000000f"));
}

// The three sections lie back to back, and each directory entry holds the cumulative end offset,
// for example endOwn = endA + size of the own section.
TEST_F(PrefsFile, OtherSectionsKeptOwnSectionMovedToEnd)
{
    const QByteArray secA = intRecord("x", 7);              // version "500"
    const QByteArray secOwn = intRecord("old", 1);          // version "685"
    const QByteArray secB = intRecord("y", 8) + QByteArray(1, char(1)) + scrambled("z") + QByteArray(1, char(99)) + hex("00");
    // Section B holds an unknown type byte: it is never parsed and is carried over as is.
    const qint32 endA = qint32(secA.size());
    const qint32 endOwn = endA + qint32(secOwn.size());
    const qint32 endB = endOwn + qint32(secB.size());
    const QByteArray file = secA + secOwn + secB + dirEntry("500", endA) + dirEntry("685", endOwn)
                          + dirEntry("700", endB);
    ASSERT_TRUE(writeAllBytes(path(), file));

    NuvrikPrefs p(path(), QStringLiteral("685"));
    ASSERT_EQ(p.readResult(), PrefsReadResult::Loaded);
    EXPECT_EQ(p.getIntValue(QStringLiteral("old")), 1);
    p.removeValue(QStringLiteral("old"));
    p.setValue(QStringLiteral("new"), qint32(3));
    ASSERT_TRUE(p.writeToFile());

    const QByteArray own = intRecord("new", 3);
    // After the write, section B moves up to follow A, so its end is endA plus its size, and the
    // own section goes last, ending after B.
    const qint32 newEndB = endA + qint32(secB.size());
    const QByteArray expected = secA + secB + own + dirEntry("500", endA) + dirEntry("700", newEndB)
                              + dirEntry("685", newEndB + qint32(own.size()));
    EXPECT_EQ(readAllBytes(path()), expected);

    // A reader for another version still finds its section in the rewritten file.
    NuvrikPrefs other(path(), QStringLiteral("500"));
    EXPECT_EQ(other.getIntValue(QStringLiteral("x")), 7);
}

TEST_F(PrefsFile, OnlyOtherSectionsReadsEmptyAndAppends)
{
    const QByteArray secA = intRecord("x", 7);
    const QByteArray file = secA + dirEntry("500", qint32(secA.size()));
    ASSERT_TRUE(writeAllBytes(path(), file));
    NuvrikPrefs p(path(), QStringLiteral("685"));
    EXPECT_EQ(p.readResult(), PrefsReadResult::NoSection);
    EXPECT_TRUE(p.isEmpty());
    EXPECT_EQ(readAllBytes(backup()), file);
    p.setValue(QStringLiteral("a"), false);
    ASSERT_TRUE(p.writeToFile());
    // A false Boolean record is key length 1, the scrambled key, type byte 0b and value 00.
    const QByteArray own = QByteArray(1, char(1)) + scrambled("a") + hex("0b00");
    EXPECT_EQ(readAllBytes(path()), secA + own + dirEntry("500", qint32(secA.size()))
                                      + dirEntry("685", qint32(secA.size() + own.size())));
}

TEST_F(PrefsFile, EmptySectionsAreDropped)
{
    // "400" is empty (end 0), "500" holds one record, own section "685" will be empty.
    const QByteArray secA = intRecord("x", 7);
    const qint32 endA = qint32(secA.size());
    ASSERT_TRUE(writeAllBytes(path(), secA + dirEntry("400", 0) + dirEntry("500", endA)));
    {
        NuvrikPrefs p(path(), QStringLiteral("685"));
        ASSERT_EQ(p.readResult(), PrefsReadResult::NoSection);
        ASSERT_TRUE(p.writeToFile());
    }
    // Both the empty "400" entry and the empty own section are left out, leaving only section
    // "500".
    EXPECT_EQ(readAllBytes(path()), secA + dirEntry("500", endA));
}

TEST_F(PrefsFile, DuplicateKeysLaterWins)
{
    const QByteArray sec = intRecord("k", 1) + intRecord("k", 2);
    ASSERT_TRUE(writeAllBytes(path(), sec + dirEntry("685", qint32(sec.size()))));
    NuvrikPrefs p(path(), QStringLiteral("685"));
    // Both records are read and the later one replaces the earlier value.
    EXPECT_EQ(p.getIntValue(QStringLiteral("k")), 2);
}

TEST_F(PrefsFile, EmptyStringIsZeroLength)
{
    {
        NuvrikPrefs p(path(), QStringLiteral("685"));
        p.setValue(QStringLiteral("s"), QString());
        ASSERT_TRUE(p.writeToFile());
    }
    // The empty string keeps its record: type byte 8 followed by a 16-bit length of zero.
    const QByteArray rec = QByteArray(1, char(1)) + scrambled("s") + hex("080000");
    EXPECT_EQ(readAllBytes(path()), rec + dirEntry("685", qint32(rec.size())));
    NuvrikPrefs p(path(), QStringLiteral("685"));
    EXPECT_TRUE(p.hasKey(QStringLiteral("s")));
    EXPECT_EQ(p.getStrValue(QStringLiteral("s")), QString());
}

TEST_F(PrefsFile, DestructorWritesOnlyWhenChanged)
{
    {
        NuvrikPrefs p(path(), QStringLiteral("685"));
        p.setValue(QStringLiteral("LastPanel"), qint32(2));
    }
    // The destructor wrote because a value changed; 23 bytes is the size of the one-key golden
    // file.
    EXPECT_EQ(readAllBytes(path()).size(), 23);
    ASSERT_TRUE(writeAllBytes(path(), dirEntry("685", 0)));
    {
        NuvrikPrefs p(path(), QStringLiteral("685"));  // read only: nothing changed
    }
    EXPECT_EQ(readAllBytes(path()), dirEntry("685", 0));
}

TEST_F(PrefsFile, LockedFileIsUnlockedAndWritten)
{
    ASSERT_TRUE(writeAllBytes(path(), dirEntry("685", 0)));
    // Leaves the file with read permission only, so writing needs the write bit restored first.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadUser);
    NuvrikPrefs p(path(), QStringLiteral("685"));
    p.setValue(QStringLiteral("LastPanel"), qint32(2));
    ASSERT_TRUE(p.writeToFile());
    // After the write the owner can write the file again.
    EXPECT_TRUE(QFile::permissions(path()) & QFileDevice::WriteOwner);
    EXPECT_EQ(readAllBytes(path()).size(), 23);
}

TEST_F(PrefsFile, WriteFailureIsReportedAndDestructorDoesNotThrow)
{
    // The parent folders do not exist, so no file can be created at this path.
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/Preferences_02"));
    {
        NuvrikPrefs p(missingFolder, QStringLiteral("685"));
        p.setValue(QStringLiteral("a"), qint32(1));
        EXPECT_FALSE(p.writeToFile());
        EXPECT_FALSE(p.lastError().isEmpty());
        // The failed write leaves changed set, which is why the destructor tries again.
        EXPECT_TRUE(p.changed());
    }  // destructor tries again and must not throw
    // Neither the failed call nor the destructor's second attempt created a file.
    EXPECT_FALSE(QFile::exists(missingFolder));
}

TEST_F(PrefsFile, WriteRefusesToReplaceAFileDamagedSinceTheRead)
{
    // Constructed while no file exists; the test then puts unparseable bytes at the path before
    // writing.
    NuvrikPrefs p(path(), QStringLiteral("685"));
    ASSERT_TRUE(writeAllBytes(path(), QByteArray("garbage!")));
    p.setValue(QStringLiteral("a"), qint32(1));
    EXPECT_FALSE(p.writeToFile());
    // The write is refused and the bytes on disk stay exactly as the test put them.
    EXPECT_EQ(readAllBytes(path()), QByteArray("garbage!"));
}

TEST_F(PrefsFile, OlderVersionImport)
{
    const QByteArray secOld = intRecord("x", 7);
    ASSERT_TRUE(writeAllBytes(path(), secOld + dirEntry("600", qint32(secOld.size()))));
    {
        // The third argument names the older version whose section is imported when the file has
        // no section of its own.
        NuvrikPrefs p(path(), QStringLiteral("685"), QStringLiteral("600"));
        EXPECT_TRUE(p.Imported());
        EXPECT_EQ(p.version(), QStringLiteral("685"));
        EXPECT_EQ(p.getIntValue(QStringLiteral("x")), 7);
    }
    // The import counts as a change, so the destructor wrote a copy of the old records as the
    // "685" section, ending at twice the old section's size.
    EXPECT_EQ(readAllBytes(path()), secOld + secOld + dirEntry("600", qint32(secOld.size()))
                                       + dirEntry("685", qint32(2 * secOld.size())));
    NuvrikPrefs again(path(), QStringLiteral("685"), QStringLiteral("600"));
    // This read finds its own section, so nothing is imported again.
    EXPECT_FALSE(again.Imported());
    EXPECT_EQ(again.getIntValue(QStringLiteral("x")), 7);
}

TEST_F(PrefsFile, OlderVersionImportWhenOwnSectionIsEmpty)
{
    const QByteArray secOld = intRecord("x", 7);
    // "685" has an entry with an empty section (same end as the entry before it).
    ASSERT_TRUE(writeAllBytes(path(), secOld + dirEntry("600", qint32(secOld.size()))
                                          + dirEntry("685", qint32(secOld.size()))));
    NuvrikPrefs p(path(), QStringLiteral("685"), QStringLiteral("600"));
    EXPECT_TRUE(p.Imported());
    EXPECT_EQ(p.getIntValue(QStringLiteral("x")), 7);
    // With no file at all, nothing is imported and nothing gets created on disk.
    NuvrikPrefs none(dir.filePath(QStringLiteral("absent")), QStringLiteral("685"), QStringLiteral("600"));
    EXPECT_FALSE(none.Imported());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("absent"))));
}

// The damage test's bounds: a directory at offset 3 (the smallest section, one Boolean record
// under the empty key) is sound; offsets 1 and 2 are damage.
TEST_F(PrefsFile, DirectoryOffsetBounds)
{
    const QByteArray smallest = hex("000b01") + dirEntry("685", 3);
    ASSERT_EQ(smallest.size(), 11);
    ASSERT_TRUE(writeAllBytes(path(), smallest));
    {
        NuvrikPrefs p(path(), QStringLiteral("685"));
        ASSERT_EQ(p.readResult(), PrefsReadResult::Loaded);
        EXPECT_EQ(p.keys(), QStringList{QString()});
        EXPECT_TRUE(p.getBoolValue(QString()));
    }
    // The record is cut to 1 or 2 bytes and the directory points at that offset, so the section is
    // too short to hold one record.
    for (const qint32 d : {1, 2}) {
        const QByteArray bad = hex("000b01").left(d) + dirEntry("685", d);
        ASSERT_TRUE(writeAllBytes(path(), bad));
        // Removes the backup left by the previous read so each pass starts without one.
        QFile::remove(backup());
        NuvrikPrefs p(path(), QStringLiteral("685"));
        EXPECT_EQ(p.readResult(), PrefsReadResult::Damaged) << d;
    }
}

namespace {

QString prefsPath(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("Preferences_02"));
}

// Unlike rec above, takes any key, using its length as the first byte.
QByteArray record(const char* key, int type, const QByteArray& value)
{
    return QByteArray(1, char(qstrlen(key))) + scrambled(key) + QByteArray(1, char(type)) + value;
}

// Wraps the bytes as the only section, for version "685".
QByteArray withSection(const QByteArray& section)
{
    return section + dirEntry("685", qint32(section.size()));
}

// A size line of /proc/self/status ("VmSize", "VmPeak") in bytes; -1 when unknown.
qint64 statusBytes(const QByteArray& field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = field + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Caps the address space of the process while alive, so that an allocation far beyond the
// file's size fails instead of quietly reserving gigabytes.
class AddressSpaceCap
{
public:
    // Sets the soft limit to the current size plus headroom, lowered to the hard limit when that
    // is finite, because a soft limit above the hard one cannot be set.
    explicit AddressSpaceCap(qint64 headroom)
    {
        m_ok = getrlimit(RLIMIT_AS, &m_saved) == 0;
        const qint64 now = statusBytes("VmSize");
        // A failed getrlimit or an unreadable VmSize leaves m_ok false, so the limit is never
        // changed and the destructor restores nothing.
        if (!m_ok || now <= 0) {
            m_ok = false;
            return;
        }
        rlimit capped = m_saved;
        capped.rlim_cur = rlim_t(now + headroom);
        if (m_saved.rlim_max != RLIM_INFINITY && capped.rlim_cur > m_saved.rlim_max)
            capped.rlim_cur = m_saved.rlim_max;
        m_ok = setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~AddressSpaceCap()
    {
        if (m_ok)
            setrlimit(RLIMIT_AS, &m_saved);
    }
    bool ok() const { return m_ok; }

private:
    // Limits in force before the cap, restored by the destructor.
    rlimit m_saved{};
    // True only when the cap was actually set.
    bool m_ok = false;
};

} // namespace

// The file is replaced by a new one (written aside, then renamed): a second name of the old
// file keeps the old bytes, and no temporary file stays behind.
TEST(PrefsFileSafety, WriteReplacesTheFileInsteadOfRewritingIt)
{
    QTemporaryDir dir;
    const QString file = prefsPath(dir);
    const QString link = dir.filePath(QStringLiteral("old name"));
    const QByteArray before = withSection(intRecord("LastPanel", 1));
    ASSERT_TRUE(writeAllBytes(file, before));
    // A hard link shares the file's bytes; if a write rewrote the file in place, the link would
    // see the new bytes too.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);

    struct Step
    {
        const char* name;
        qint32 value;
    };
    const Step steps[] = {{"first write", 2}, {"second write", 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        NuvrikPrefs p(file, QStringLiteral("685"));
        ASSERT_EQ(p.readResult(), PrefsReadResult::Loaded);
        p.setValue(QStringLiteral("LastPanel"), s.value);
        ASSERT_TRUE(p.writeToFile()) << p.lastError().toStdString();
        EXPECT_EQ(readAllBytes(file), withSection(intRecord("LastPanel", s.value)));
        EXPECT_EQ(readAllBytes(link), before);  // the old file was never opened for writing
        // Exactly these three names must be present; any leftover temporary file would add a name
        // and fail the check.
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Preferences_02"), QStringLiteral("Preferences_02 2"),
                                      QStringLiteral("old name")}));
    }
}

// Counts read from the file are checked before anything is reserved for them: a count far
// beyond the bytes that remain is damage, and reading it reserves no memory for it (the peak
// address space does not grow by the reservation). The address space is capped meanwhile so
// that a fault cannot take the machine's memory.
TEST(PrefsFileSafety, HugeCountsAreDamageWithoutLargeAllocations)
{
    constexpr qint64 kMiB = qint64(1) << 20;
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // Counts are one below the element count, so 7ffffffe declares 2^31-1 elements while the bytes
    // that follow hold at most a few.
    const Case cases[] = {
        {"int list of 2^31-1 elements", withSection(record("l", 20, hex("7ffffffe") + hex("00000001")))},
        {"int list of 2^26 elements", withSection(record("l", 20, hex("03ffffff") + hex("0000000100000002")))},
        {"string list of 2^31-1 strings", withSection(record("w", 21, hex("7ffffffe") + hex("00")))},
        {"string list of 2^24 strings", withSection(record("w", 21, hex("00ffffff") + hex("016101620163")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(writeAllBytes(prefsPath(dir), c.bytes));
        const qint64 sizeBefore = statusBytes("VmSize");
        const qint64 peakBefore = statusBytes("VmPeak");
        bool threw = false;
        PrefsReadResult result = PrefsReadResult::NoFile;
        {
            // Allows about 1 GiB beyond the current size while the file is read.
            AddressSpaceCap cap(1024 * kMiB);
            // Skips when the limit cannot be set or /proc cannot be read, since the checks below
            // depend on both.
            if (!cap.ok() || sizeBefore < 0 || peakBefore < 0)
                GTEST_SKIP() << "address space cannot be watched here";
            // A reservation that hits the cap throws bad_alloc; catching it turns that into a
            // failed expectation instead of an aborted test.
            try {
                NuvrikPrefs p(prefsPath(dir), QStringLiteral("685"));
                result = p.readResult();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        EXPECT_FALSE(threw);
        EXPECT_EQ(result, PrefsReadResult::Damaged);
        // The peak may grow by at most 128 MiB over the size measured before the read, unless an
        // earlier peak was already higher.
        EXPECT_LE(statusBytes("VmPeak"), qMax(peakBefore, sizeBefore + 128 * kMiB));
    }
}
