// The store under faults: failing writes, damaged backups, files that are not regular files
// and files with more than one section of this version.
#include "../platform/FileSizeLimit.h"
#include "../platform/ReadOnlyFolder.h"
#include "PrefsTestUtil.h"

#include "settings/NuvrikPrefs.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <functional>
#include <optional>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kVersion = QStringLiteral("685");

QByteArray section(const QByteArray& key, qint32 v)
{
    return intRecord(key, v);
}

bool isFifoEntry(const QString& p)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

using PrefsFaults = PrefsFileTest;
} // namespace

TEST_F(PrefsFaults, FailingWritesKeepFileAndBackup)
{
    // A file and an older backup, both larger than what the device still takes.
    const QByteArray sec = section("LastPanel", 2) + section("WINwidth", 700);
    const QByteArray file = sec + dirEntry("685", qint32(sec.size()));
    const QByteArray olderSec = section("LastPanel", 1);
    const QByteArray older = olderSec + dirEntry("685", qint32(olderSec.size()));
    ASSERT_TRUE(writeAllBytes(path(), file));
    ASSERT_TRUE(writeAllBytes(backup(), older));

    bool written = true;
    bool changedAfter = false;
    PrefsReadResult result = PrefsReadResult::NoFile;
    {
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.active());
        NuvrikPrefs p(path(), kVersion);  // a start: the backup copy fails
        result = p.readResult();
        p.setValue(QStringLiteral("LastPanel"), qint32(3));
        written = p.writeToFile();        // a quit: the file's write fails
        changedAfter = p.changed();
    }  // the destructor's second try fails as well
    EXPECT_EQ(result, PrefsReadResult::Loaded);
    EXPECT_FALSE(written);
    EXPECT_TRUE(changedAfter);
    EXPECT_EQ(readAllBytes(path()), file);
    EXPECT_EQ(readAllBytes(backup()), older);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary left

    // Once there is room again the same store writes.
    NuvrikPrefs next(path(), kVersion);
    EXPECT_EQ(next.getIntValue(QStringLiteral("LastPanel")), 2);
    next.setValue(QStringLiteral("LastPanel"), qint32(3));
    EXPECT_TRUE(next.writeToFile());
    EXPECT_EQ(NuvrikPrefs(path(), kVersion).getIntValue(QStringLiteral("LastPanel")), 3);
}

TEST_F(PrefsFaults, DamagedBackupIsSetAsideAndRunStartsAfresh)
{
    struct Case { const char* name; QByteArray backupBytes; };
    const Case cases[] = {
        {"damaged backup", hex("00000001")},
        {"empty backup", QByteArray()},
        {"unknown type in backup", QByteArray(1, char(1)) + scrambled("k") + QByteArray(1, char(3))
                                       + dirEntry("685", 3)},
    };
    const QByteArray damaged = hex("0102030405060708");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        ASSERT_TRUE(writeAllBytes(path(), damaged));
        ASSERT_TRUE(writeAllBytes(backup(), c.backupBytes));
        {
            NuvrikPrefs p(path(), kVersion);
            EXPECT_EQ(p.readResult(), PrefsReadResult::DamagedSetAside);
            EXPECT_FALSE(p.isDamaged());
            EXPECT_TRUE(p.isEmpty());
            p.setValue(QStringLiteral("LastPanel"), qint32(4));
            EXPECT_TRUE(p.writeToFile());
        }
        EXPECT_EQ(readAllBytes(NuvrikPrefs::damagedPath(path())), damaged);
        EXPECT_EQ(readAllBytes(NuvrikPrefs::damagedPath(backup())), c.backupBytes);
        // The next start reads the new file.
        NuvrikPrefs next(path(), kVersion);
        EXPECT_EQ(next.readResult(), PrefsReadResult::Loaded);
        EXPECT_EQ(next.getIntValue(QStringLiteral("LastPanel")), 4);
    }
}

// Whatever stands in the file's place and cannot be read as a preference file is damage: it is
// set aside, the backup takes its place and the start says so (never a silent first run).
TEST_F(PrefsFaults, FilesThatAreNotRegularAreSetAsideForTheBackup)
{
    const QByteArray sec = section("LastPanel", 2);
    const QByteArray good = sec + dirEntry("685", qint32(sec.size()));
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        std::function<bool(const QString&)> isIt;   // the set-aside entry is the very thing
    };
    const Case cases[] = {
        {"FIFO", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, isFifoEntry},
        {"link to /dev/zero", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); },
         [](const QString& p) { return QFileInfo(p).symLinkTarget() == QStringLiteral("/dev/zero"); }},
        {"too large", [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.resize(NuvrikPrefs::kMaxFileBytes + 1);
         }, [](const QString& p) { return QFileInfo(p).size() == NuvrikPrefs::kMaxFileBytes + 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        ASSERT_TRUE(c.make(path()));
        ASSERT_TRUE(writeAllBytes(backup(), good));
        {
            NuvrikPrefs p(path(), kVersion);
            EXPECT_EQ(p.readResult(), PrefsReadResult::Damaged);
            EXPECT_TRUE(p.backupRestored());
            EXPECT_EQ(p.setAsidePath(), NuvrikPrefs::damagedPath(path()));
            EXPECT_TRUE(p.isEmpty());
        }
        EXPECT_TRUE(c.isIt(NuvrikPrefs::damagedPath(path())));
        ASSERT_TRUE(QFileInfo(path()).isFile());   // (reading a FIFO would wait for a writer)
        EXPECT_EQ(readAllBytes(path()), good);
        EXPECT_EQ(readAllBytes(backup()), good);
        // The next start reads the backup's settings and saves its changes.
        {
            NuvrikPrefs next(path(), kVersion);
            EXPECT_EQ(next.readResult(), PrefsReadResult::Loaded);
            EXPECT_EQ(next.getIntValue(QStringLiteral("LastPanel")), 2);
            next.setValue(QStringLiteral("LastPanel"), qint32(5));
            EXPECT_TRUE(next.writeToFile());
        }
        EXPECT_EQ(NuvrikPrefs(path(), kVersion).getIntValue(QStringLiteral("LastPanel")), 5);
    }
}

// Without a backup the unreadable file is set aside all the same; the next start is a first run.
TEST_F(PrefsFaults, NotRegularFileWithoutBackupIsSetAside)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    {
        NuvrikPrefs p(path(), kVersion);
        EXPECT_EQ(p.readResult(), PrefsReadResult::Damaged);
        EXPECT_FALSE(p.backupRestored());
    }
    EXPECT_TRUE(QFileInfo(NuvrikPrefs::damagedPath(path())).exists());
    NuvrikPrefs next(path(), kVersion);
    EXPECT_EQ(next.readResult(), PrefsReadResult::NoFile);
}

// What cannot be set aside (a folder; a FIFO, or a damaged file whose backup is damaged too,
// when the set-aside names are all taken) cannot be replaced, and is never deleted: the store
// takes the backup's settings, if sound, leaves every file alone and refuses to write with a
// reason.
TEST_F(PrefsFaults, WhatCannotBeSetAsideLeavesTheSettingsUnsaved)
{
    const QByteArray sec = section("LastPanel", 2);
    const QByteArray good = sec + dirEntry("685", qint32(sec.size()));
    const QByteArray damaged = hex("0102030405060708");
    const QByteArray damagedBackup = hex("00000001");
    auto takeNames = [](const QString& p) {
        for (int n = 1; n <= NuvrikPrefs::kMaxSetAside; ++n)
            if (!QDir().mkdir(NuvrikPrefs::damagedPath(p, n)))
                return false;
        return true;
    };
    auto folder = [](const QString& p) { return QDir().mkdir(p) && writeAllBytes(p + QStringLiteral("/x"), "x"); };
    auto isFolder = [](const QString& p) { return QFileInfo(p).isDir(); };
    auto isDamaged = [&](const QString& p) { return QFileInfo(p).isFile() && readAllBytes(p) == damaged; };
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;   // the file's place, given the backup's path too
        QByteArray backupBytes;                      // none when null
        std::function<bool(const QString&)> kept;    // the file's place afterwards
    };
    const Case cases[] = {
        {"folder", folder, good, isFolder},
        {"folder without backup", folder, QByteArray(), isFolder},
        {"folder, damaged backup", folder, damagedBackup, isFolder},
        {"FIFO, every set-aside name taken", [&](const QString& p) {
             return takeNames(p) && ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0;
         }, good, isFifoEntry},
        {"damaged file and backup, every name of the file taken", [&](const QString& p) {
             return takeNames(p) && writeAllBytes(p, damaged);
         }, damagedBackup, isDamaged},
        {"damaged file and backup, every name of the backup taken", [&](const QString& p) {
             return takeNames(NuvrikPrefs::backupPathOf(p)) && writeAllBytes(p, damaged);
         }, damagedBackup, isDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        ASSERT_TRUE(c.make(path()));
        if (!c.backupBytes.isNull())
            ASSERT_TRUE(writeAllBytes(backup(), c.backupBytes));
        const bool sound = c.backupBytes == good;
        {
            NuvrikPrefs p(path(), kVersion);
            EXPECT_EQ(p.readResult(), PrefsReadResult::Unreplaceable);
            EXPECT_FALSE(p.isDamaged());
            EXPECT_EQ(p.getIntValue(QStringLiteral("LastPanel")), sound ? 2 : 0);
            EXPECT_EQ(p.isEmpty(), !sound);
            EXPECT_TRUE(p.setAsidePath().isEmpty());
            EXPECT_TRUE(p.backupSetAsidePath().isEmpty());
            p.setValue(QStringLiteral("LastPanel"), qint32(5));
            EXPECT_FALSE(p.writeToFile());
            EXPECT_TRUE(p.lastError().contains(path()));
        }
        EXPECT_TRUE(c.kept(path()));
        EXPECT_EQ(QFileInfo::exists(backup()), !c.backupBytes.isNull());
        EXPECT_EQ(readAllBytes(backup()), c.backupBytes);
        for (const QString& p : {path(), backup()})   // nothing was set aside
            EXPECT_FALSE(QFileInfo(NuvrikPrefs::damagedPath(p)).isFile());
    }
}

TEST_F(PrefsFaults, OneOwnSectionIsKept)
{
    // Two sections named for this version around another one: the reader reads the first.
    const QByteArray first = section("WINkindOfSearch", 2);
    const QByteArray other = section("x", 7);
    const QByteArray second = section("WINkindOfSearch", 0) + section("y", 1);
    const qint32 e1 = qint32(first.size());
    const qint32 e2 = e1 + qint32(other.size());
    const qint32 e3 = e2 + qint32(second.size());
    ASSERT_TRUE(writeAllBytes(path(), first + other + second + dirEntry("685", e1) + dirEntry("500", e2)
                                          + dirEntry("685", e3)));
    {
        NuvrikPrefs p(path(), kVersion);
        EXPECT_EQ(p.getIntValue(QStringLiteral("WINkindOfSearch")), 2);
        EXPECT_FALSE(p.hasKey(QStringLiteral("y")));
        p.setValue(QStringLiteral("WINkindOfSearch"), qint32(3));
        ASSERT_TRUE(p.writeToFile());
    }
    NuvrikPrefs next(path(), kVersion);
    EXPECT_EQ(next.getIntValue(QStringLiteral("WINkindOfSearch")), 3);
    // One own section, after the other version's bytes, which stay as they were.
    const QByteArray bytes = readAllBytes(path());
    EXPECT_TRUE(bytes.startsWith(other));
    EXPECT_EQ(bytes.count(scrambled("685")), 1);
    NuvrikPrefs older(path(), QStringLiteral("500"));
    EXPECT_EQ(older.getIntValue(QStringLiteral("x")), 7);
}

namespace {
QByteArray soundFile(qint32 panel)
{
    const QByteArray sec = intRecord("LastPanel", panel);
    return sec + dirEntry("685", qint32(sec.size()));
}

// What a link may point to, and whether a write may go through the link to it.
struct LinkTarget {
    const char* name;
    std::function<bool(const QString&)> make;
    bool ours;
    std::function<bool(const QString&)> untouched;
};

QList<LinkTarget> linkTargets()
{
    return {
        {"FIFO", [](const QString& t) { return ::mkfifo(QFile::encodeName(t).constData(), 0600) == 0; }, false,
         isFifoEntry},
        {"a file not ours", [](const QString& t) { return writeAllBytes(t, "user's notes"); }, false,
         [](const QString& t) { return readAllBytes(t) == "user's notes"; }},
        {"a missing file", [](const QString&) { return true; }, false,
         [](const QString& t) { return !QFileInfo::exists(t); }},
        {"a sound preference file", [](const QString& t) { return writeAllBytes(t, soundFile(1)); }, true, {}},
    };
}
} // namespace

// The file and its backup copy (made at every start) go through a symbolic link only to a sound
// preference file, the link kept. Any other link is replaced by the new file (a link to a missing
// file), dropped as damage (a file not ours) or set aside (a FIFO): its target is never written.
TEST_F(PrefsFaults, WritesGoThroughALinkOnlyToAPreferenceFile)
{
    for (const bool backupLinked : {true, false}) {
        for (const LinkTarget& c : linkTargets()) {
            SCOPED_TRACE(testing::Message() << c.name << (backupLinked ? ", backup linked" : ", file linked"));
            QTemporaryDir here, elsewhere;
            const QString file = here.filePath(QStringLiteral("Preferences_02"));
            const QString linked = backupLinked ? file + QStringLiteral(" 2") : file;
            const QString target = elsewhere.filePath(QStringLiteral("target"));
            if (backupLinked)
                ASSERT_TRUE(writeAllBytes(file, soundFile(2)));
            ASSERT_TRUE(c.make(target));
            ASSERT_TRUE(QFile::link(target, linked));
            {
                NuvrikPrefs p(file, kVersion);
                if (!p.isDamaged()) {
                    p.setValue(QStringLiteral("LastPanel"), qint32(7));
                    EXPECT_TRUE(p.writeToFile()) << p.lastError().toStdString();
                }
            }
            EXPECT_EQ(QFileInfo(linked).isSymLink(), c.ours);
            if (c.ours)
                EXPECT_EQ(NuvrikPrefs(target, kVersion).getIntValue(QStringLiteral("LastPanel")), backupLinked ? 2 : 7);
            else
                EXPECT_TRUE(c.untouched(target));
            if (backupLinked)
                EXPECT_EQ(readAllBytes(linked), soundFile(2));
        }
    }
}

// A second damaged file set aside keeps the first: each under its own name, and the store tells
// where.
TEST_F(PrefsFaults, EarlierDamagedFilesAreKept)
{
    const QList<QByteArray> damaged{hex("0102030405060708"), hex("1112131415161718"), hex("2122232425262728")};
    for (int i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(writeAllBytes(path(), damaged[i]));
        ASSERT_TRUE(writeAllBytes(backup(), hex("00000001")));
        NuvrikPrefs p(path(), kVersion);
        EXPECT_EQ(p.readResult(), PrefsReadResult::DamagedSetAside);
        EXPECT_EQ(p.setAsidePath(), NuvrikPrefs::damagedPath(path(), i + 1));
        EXPECT_EQ(p.backupSetAsidePath(), NuvrikPrefs::damagedPath(backup(), i + 1));
    }
    EXPECT_EQ(NuvrikPrefs::damagedPath(path()), path() + QStringLiteral(" (damaged)"));
    EXPECT_EQ(NuvrikPrefs::damagedPath(path(), 2), path() + QStringLiteral(" (damaged 2)"));
    for (int i = 0; i < damaged.size(); ++i) {
        EXPECT_EQ(readAllBytes(NuvrikPrefs::damagedPath(path(), i + 1)), damaged[i]);
        EXPECT_EQ(readAllBytes(NuvrikPrefs::damagedPath(backup(), i + 1)), hex("00000001"));
    }
    // Likewise for what cannot be read at all (a FIFO each time).
    QDir(dir.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        NuvrikPrefs p(path(), kVersion);
        EXPECT_EQ(p.readResult(), PrefsReadResult::Damaged);
        EXPECT_EQ(p.setAsidePath(), NuvrikPrefs::damagedPath(path(), i));
        EXPECT_TRUE(isFifoEntry(NuvrikPrefs::damagedPath(path(), i)));
    }
}

// Whether the file can be replaced is known before anything is lost: a file-size limit (as a
// full disk) or a read-only folder makes the trial fail, a store that never writes cannot save,
// and the trial leaves nothing behind.
TEST_F(PrefsFaults, TrialWriteTellsWhetherTheSettingsCanBeSaved)
{
    ASSERT_TRUE(writeAllBytes(path(), soundFile(2)));
    NuvrikPrefs p(path(), kVersion);
    p.setValue(QStringLiteral("UnfoundWords"), QString(200, QLatin1Char('w')));
    EXPECT_TRUE(p.canSave());
    {
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(p.canSave());
        EXPECT_FALSE(p.lastError().isEmpty());
    }
    EXPECT_EQ(readAllBytes(path()), soundFile(2));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("Preferences_02"), QStringLiteral("Preferences_02 2")}));

    QDir(dir.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(path()));   // a folder in its place
    NuvrikPrefs unreplaceable(path(), kVersion);
    ASSERT_EQ(unreplaceable.readResult(), PrefsReadResult::Unreplaceable);
    EXPECT_FALSE(unreplaceable.canSave());
    // A read-only folder: the file is read, its replacement cannot be written.
    QDir(dir.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    ASSERT_TRUE(writeAllBytes(path(), soundFile(2)));
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    {
        ReadOnlyFolder readOnlyFolder(dir.path());
        ASSERT_TRUE(readOnlyFolder.active());
        NuvrikPrefs readOnly(path(), kVersion);
        EXPECT_EQ(readOnly.readResult(), PrefsReadResult::Loaded);
        readOnly.setValue(QStringLiteral("LastPanel"), qint32(3));
        EXPECT_FALSE(readOnly.canSave());
        EXPECT_FALSE(readOnly.lastError().isEmpty());
    }
    EXPECT_EQ(readAllBytes(path()), soundFile(2));
}

// The folder moved away, replaced by another or deleted while the store is open: nothing is
// written, neither into what is now at the path nor where the folder went, and the reason
// says why.
TEST_F(PrefsFaults, AFolderReplacedWhileOpenTakesNoWrite)
{
    enum class Change { Moved, Replaced, Deleted };
    for (const Change change : {Change::Moved, Change::Replaced, Change::Deleted}) {
        SCOPED_TRACE(int(change));
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("prefs"));
        const QString file = folder + QStringLiteral("/Preferences_02");
        const QString aside = base.filePath(QStringLiteral("aside"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(writeAllBytes(file, soundFile(2)));
        {
            NuvrikPrefs p(file, kVersion);
            p.setValue(QStringLiteral("LastPanel"), qint32(3));
            ASSERT_TRUE(p.writeToFile()) << p.lastError().toStdString();
            const QByteArray written = readAllBytes(file);
            p.setValue(QStringLiteral("LastPanel"), qint32(4));
            // The program's lock keeps the folder open, so a deleted folder's number is not
            // given to a new one meanwhile.
            const int held = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            if (change == Change::Deleted)
                ASSERT_TRUE(QDir(folder).removeRecursively());
            else
                ASSERT_TRUE(QDir().rename(folder, aside));
            if (change != Change::Moved)
                ASSERT_TRUE(QDir().mkpath(folder));   // a new, empty folder at the path
            EXPECT_FALSE(p.canSave());
            EXPECT_FALSE(p.writeToFile());
            EXPECT_EQ(p.lastError(), QStringLiteral("the preference folder \"%1\" was moved, replaced or deleted while the "
                                                    "program ran; nothing is written")
                                         .arg(folder));
            if (change != Change::Deleted)
                EXPECT_EQ(readAllBytes(aside + QStringLiteral("/Preferences_02")), written);
            ::close(held);
        }   // nor at the store's end
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// The folder moved away and an empty one made at its name while a write is under way (as its
// new file is made): the write stays in the store's own folder, which the program holds, and
// nothing lands in the folder that took the name. So for the quit's write and for the start's
// backup copy.
TEST_F(PrefsFaults, AFolderSwappedDuringAWriteTakesNothingOfIt)
{
    enum class Write { Quit, StartBackup };
    for (const Write write : {Write::Quit, Write::StartBackup}) {
        SCOPED_TRACE(write == Write::Quit ? "the quit's write" : "the start's backup copy");
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("prefs"));
        const QString aside = base.filePath(QStringLiteral("aside"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(writeAllBytes(folder + QStringLiteral("/Preferences_02"), soundFile(2)));
        bool swapped = false;
        auto swapOnce = [&](const char* newFile, int flags, mode_t mode) {
            if (!swapped) {
                swapped = QDir().rename(folder, aside) && QDir().mkpath(folder);
                EXPECT_TRUE(swapped);
            }
            return ::open(newFile, flags, mode);
        };
        {
            std::optional<NuvrikPrefs> p;
            if (write == Write::StartBackup)
                SafeFile::setFileCallsForTests({swapOnce, {}});
            p.emplace(folder + QStringLiteral("/Preferences_02"), kVersion);
            if (write == Write::Quit) {
                p->setValue(QStringLiteral("LastPanel"), qint32(5));
                SafeFile::setFileCallsForTests({swapOnce, {}});
                EXPECT_TRUE(p->writeToFile()) << p->lastError().toStdString();
            }
            SafeFile::setFileCallsForTests({});
            EXPECT_TRUE(swapped);
            if (write == Write::Quit)
                EXPECT_EQ(readAllBytes(aside + QStringLiteral("/Preferences_02")), soundFile(5));
            else
                EXPECT_EQ(readAllBytes(aside + QStringLiteral("/Preferences_02 2")), soundFile(2));
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// The folder moved away and another made at its name (holding a preference file of its own)
// after the store's folder was taken, before the store reads it, backs it up or writes it: the
// store reads, backs up and writes in its own folder alone, wherever that went, and the folder
// that took the name keeps its file as it was. A store made from a new open of the folder taken
// before the swap reads the moved folder too; as the path now leads elsewhere, its writes are
// refused.
TEST_F(PrefsFaults, AFolderSwappedBeforeTheStoreWritesTakesNothingOfIt)
{
    enum class When { BeforeTheStoreIsMade, AsTheStartsBackupBegins, AsTheQuitsWriteBegins };
    for (const When when : {When::BeforeTheStoreIsMade, When::AsTheStartsBackupBegins, When::AsTheQuitsWriteBegins}) {
        SCOPED_TRACE(when == When::BeforeTheStoreIsMade      ? "before the store is made"
                     : when == When::AsTheStartsBackupBegins ? "as the start's backup copy begins"
                                                             : "as the quit's write begins");
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("prefs"));
        const QString aside = base.filePath(QStringLiteral("aside"));
        const QString name = QStringLiteral("Preferences_02");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(writeAllBytes(folder + u'/' + name, soundFile(2)));
        FolderHandle held = FolderHandle::open(folder);
        ASSERT_TRUE(held.isValid());
        bool swapped = false;
        auto swap = [&] {
            swapped = QDir().rename(folder, aside) && QDir().mkpath(folder) && writeAllBytes(folder + u'/' + name, soundFile(7));
            EXPECT_TRUE(swapped);
        };
        auto swapAtTheWriteOf = [&](const QString& file) {
            SafeFile::setFileCallsForTests({{}, {}, [&, file](const QString& written) {
                if (!swapped && written == file)
                    swap();
            }});
        };
        {
            if (when == When::BeforeTheStoreIsMade)
                swap();
            if (when == When::AsTheStartsBackupBegins)
                swapAtTheWriteOf(NuvrikPrefs::backupPathOf(name));
            NuvrikPrefs p(held.reopen(), name, kVersion);
            SafeFile::setFileCallsForTests({});
            EXPECT_EQ(p.getIntValue(QStringLiteral("LastPanel")), 2);
            p.setValue(QStringLiteral("LastPanel"), qint32(5));
            if (when == When::AsTheQuitsWriteBegins)
                swapAtTheWriteOf(name);
            const bool written = p.writeToFile();
            SafeFile::setFileCallsForTests({});
            EXPECT_TRUE(swapped);
            EXPECT_EQ(readAllBytes(aside + QStringLiteral("/Preferences_02 2")), soundFile(2));
            if (when == When::AsTheQuitsWriteBegins) {
                EXPECT_TRUE(written) << p.lastError().toStdString();
                EXPECT_EQ(readAllBytes(aside + u'/' + name), soundFile(5));
                EXPECT_EQ(p.folderMovedTo(), aside);
            } else {
                EXPECT_FALSE(written);
                EXPECT_TRUE(p.lastError().contains(QStringLiteral("was moved, replaced or deleted"))) << p.lastError().toStdString();
                EXPECT_EQ(readAllBytes(aside + u'/' + name), soundFile(2));
            }
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{name});
        EXPECT_EQ(readAllBytes(folder + u'/' + name), soundFile(7));
    }
}
