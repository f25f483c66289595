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

QString path(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("Preferences_02"));
}

QByteArray record(const char* key, int type, const QByteArray& value)
{
    return QByteArray(1, char(qstrlen(key))) + scrambled(key) + QByteArray(1, char(type)) + value;
}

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
    explicit AddressSpaceCap(qint64 headroom)
    {
        m_ok = getrlimit(RLIMIT_AS, &m_saved) == 0;
        const qint64 now = statusBytes("VmSize");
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
    rlimit m_saved{};
    bool m_ok = false;
};

} // namespace

// The file is replaced by a new one (written aside, then renamed): a second name of the old
// file keeps the old bytes, and no temporary file stays behind.
TEST(AuditPrefsFile, WriteReplacesTheFileInsteadOfRewritingIt)
{
    QTemporaryDir dir;
    const QString file = path(dir);
    const QString link = dir.filePath(QStringLiteral("old name"));
    const QByteArray before = withSection(intRecord("LastPanel", 1));
    ASSERT_TRUE(writeAllBytes(file, before));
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
TEST(AuditPrefsFile, HugeCountsAreDamageWithoutLargeAllocations)
{
    constexpr qint64 kMiB = qint64(1) << 20;
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"int list of 2^31-1 elements", withSection(record("l", 20, hex("7ffffffe") + hex("00000001")))},
        {"int list of 2^26 elements", withSection(record("l", 20, hex("03ffffff") + hex("0000000100000002")))},
        {"string list of 2^31-1 strings", withSection(record("w", 21, hex("7ffffffe") + hex("00")))},
        {"string list of 2^24 strings", withSection(record("w", 21, hex("00ffffff") + hex("016101620163")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(writeAllBytes(path(dir), c.bytes));
        const qint64 sizeBefore = statusBytes("VmSize");
        const qint64 peakBefore = statusBytes("VmPeak");
        bool threw = false;
        PrefsReadResult result = PrefsReadResult::NoFile;
        {
            AddressSpaceCap cap(1024 * kMiB);
            if (!cap.ok() || sizeBefore < 0 || peakBefore < 0)
                GTEST_SKIP() << "address space cannot be watched here";
            try {
                NuvrikPrefs p(path(dir), QStringLiteral("685"));
                result = p.readResult();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        EXPECT_FALSE(threw);
        EXPECT_EQ(result, PrefsReadResult::Damaged);
        EXPECT_LE(statusBytes("VmPeak"), qMax(peakBefore, sizeBefore + 128 * kMiB));
    }
}
