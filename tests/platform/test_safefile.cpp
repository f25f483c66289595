#include "FileSizeLimit.h"

#include "platform/SafeFile.h"
#include "tests/Umask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
constexpr uid_t kOtherUser = 65534;

bool isFifo(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Where a symbolic link "file" in a folder of its own is to end: "target" in another folder.
struct LinkElsewhere
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    const QString link = dir.filePath(QStringLiteral("file"));
};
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
        bool othersFile = false;                           // only root can make it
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
        {"our kind of file, another user's",
         [](const QString& t) {
             return SafeFile::writeFile(t, "OWN old") && ::chown(QFile::encodeName(t).constData(), kOtherUser, kOtherUser) == 0;
         },
         false, [](const QString& t) { return contents(t) == "OWN old" && QFileInfo(t).ownerId() == kOtherUser; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersFile && ::geteuid() != 0)
            continue;   // only root gives a file to another user
        const LinkElsewhere places;
        const QString& target = places.target;
        const QString& link = places.link;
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
        EXPECT_EQ(QDir(places.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("file")});
        EXPECT_EQ(QDir(places.elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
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

namespace {
// While alive, writes make their calls through these.
class FileCallsScope
{
public:
    explicit FileCallsScope(SafeFile::FileCalls calls) { SafeFile::setFileCallsForTests(std::move(calls)); }
    ~FileCallsScope() { SafeFile::setFileCallsForTests({}); }
    FileCallsScope(const FileCallsScope&) = delete;
    FileCallsScope& operator=(const FileCallsScope&) = delete;
};

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(~0u);
}
} // namespace

// The new file grants no one more than the final file does at any moment, even before its
// permissions are set: nobody else can open it on the way. A copy written with the permissions
// of its original takes them, writable by its owner, whether it replaces a file or not.
TEST(SafeFileWrite, NewFileGrantsNoMoreThanTheFinalFile)
{
    struct Case { const char* name; mode_t umask; int oldMode; int originalMode; mode_t final; };
    const Case cases[] = {
        {"replacing 0600", 0, 0600, -1, 0600},
        {"replacing 0400", 0, 0400, -1, 0600},
        {"replacing 0640", 0, 0640, -1, 0640},
        {"replacing 0644 under umask 077", 077, 0644, -1, 0644},
        {"new file", 0, -1, -1, 0666},
        {"new file under umask 022", 022, -1, -1, 0644},
        {"new copy of a 0600 file under umask 022", 022, -1, 0600, 0600},
        {"new copy of a 0640 file under umask 077", 077, -1, 0640, 0640},
        {"new copy of a 0400 file", 0, -1, 0400, 0600},
        {"copy of a 0600 file replacing a 0644 copy", 022, 0644, 0600, 0600},
        {"copy of a 0644 file replacing a 0600 copy", 022, 0600, 0644, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        if (c.oldMode >= 0) {
            ASSERT_TRUE(SafeFile::writeFile(path, "old"));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.oldMode)), 0);
        }
        QString original;
        if (c.originalMode >= 0) {
            original = dir.filePath(QStringLiteral("original"));
            ASSERT_TRUE(SafeFile::writeFile(original, "new"));
            ASSERT_EQ(::chmod(QFile::encodeName(original).constData(), mode_t(c.originalMode)), 0);
        }
        Umask mask(c.umask);
        QList<mode_t> created;
        FileCallsScope calls({[&](const char* p, int flags, mode_t mode) {
            const int fd = ::open(p, flags, mode);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0)
                created.append(st.st_mode & 07777);
            return fd;
        }, {}});
        ASSERT_TRUE(SafeFile::writeFile(path, "new", nullptr, {}, original));
        ASSERT_EQ(created.size(), 1);
        EXPECT_EQ(created[0] & ~c.final, 0u) << std::oct << created[0];
        EXPECT_EQ(modeOf(path), c.final) << std::oct << modeOf(path);
        EXPECT_EQ(contents(path), QByteArray("new"));
    }
}

// Once the new file has taken the file's place, the folder that holds it is synced, so that a
// power cut cannot bring the old file back; a trial write syncs nothing. The folder's sync
// failing leaves the write done.
TEST(SafeFileWrite, FolderIsSyncedOnceTheNewFileIsInPlace)
{
    const SafeFile::OwnFile own{100, [](const QByteArray& b) { return b.startsWith("OWN"); }};
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString file = dir.filePath(QStringLiteral("file"));
    const QString ownTarget = elsewhere.filePath(QStringLiteral("own"));
    ASSERT_TRUE(SafeFile::writeFile(ownTarget, "OWN old"));
    const QString linked = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(ownTarget, linked));

    struct Sync { QString folder; QByteArray bytes; };   // the folder synced; the file's bytes then
    QList<Sync> syncs;
    QString watched;
    int result = 0;
    FileCallsScope calls({{}, [&](int fd) {
        syncs.append({QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget(), contents(watched)});
        return result == 0 ? ::fsync(fd) : (errno = EIO, -1);
    }});

    struct Case { const char* name; QString path; QString folder; QString written; int syncResult; };
    const Case cases[] = {
        {"new file", file, dir.path(), file, 0},
        {"replaced file", file, dir.path(), file, 0},
        {"through a link", linked, elsewhere.path(), ownTarget, 0},
        {"failing sync", file, dir.path(), file, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        syncs.clear();
        watched = c.written;
        result = c.syncResult;
        const QByteArray bytes = QByteArray("OWN new ") + QByteArray::number(++n);
        EXPECT_TRUE(SafeFile::canWrite(c.path, bytes, nullptr, own));
        EXPECT_TRUE(syncs.isEmpty());
        QString error;
        EXPECT_TRUE(SafeFile::writeFile(c.path, bytes, &error, own)) << error.toStdString();
        ASSERT_EQ(syncs.size(), 1);
        EXPECT_EQ(syncs[0].folder, QFileInfo(c.folder).canonicalFilePath());
        EXPECT_EQ(syncs[0].bytes, bytes);
        EXPECT_EQ(contents(c.path), bytes);
    }
}

// Only the program's own leftovers go: regular files of this user named as a write names its
// new file beside that very file.
TEST(SafeFileLeftovers, OnlyNewFilesOfCutWritesAreRemoved)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    // The name a write gives its new file (before it takes the file's place).
    QString newName;
    {
        FileCallsScope calls({[&](const char* p, int flags, mode_t mode) {
            newName = QFileInfo(QFile::decodeName(p)).fileName();
            return ::open(p, flags, mode);
        }, {}});
        ASSERT_TRUE(SafeFile::writeFile(file, "kept"));
    }
    ASSERT_FALSE(newName.isEmpty());

    auto regular = [](const QString& p) { return SafeFile::writeFile(p, "x"); };
    auto link = [&](const QString& p) { return QFile::link(file, p); };
    auto folder = [](const QString& p) { return QDir().mkdir(p); };
    auto fifo = [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; };
    auto othersFile = [&](const QString& p) {
        return regular(p) && ::chown(QFile::encodeName(p).constData(), kOtherUser, kOtherUser) == 0;
    };
    struct Case { const char* name; QString entry; std::function<bool(const QString&)> make; bool removed; };
    const Case cases[] = {
        {"the name a write gives", newName, regular, true},
        {"another new file's name", QStringLiteral("file.safefile-Zz09aB"), regular, true},
        {"a link of that name", QStringLiteral("file.safefile-link01"), link, false},
        {"a folder of that name", QStringLiteral("file.safefile-fold01"), folder, false},
        {"a FIFO of that name", QStringLiteral("file.safefile-fifo01"), fifo, false},
        {"another user's file of that name", QStringLiteral("file.safefile-other1"), othersFile, false},
        {"five characters", QStringLiteral("file.safefile-abcde"), regular, false},
        {"seven characters", QStringLiteral("file.safefile-abcdefg"), regular, false},
        {"a character not used", QStringLiteral("file.safefile-abc-ef"), regular, false},
        {"without the mark", QStringLiteral("file.abcdef"), regular, false},
        {"another file's new file", QStringLiteral("file 2.safefile-abcdef"), regular, false},
        {"a name ending in one", QStringLiteral("my file.safefile-abcdef"), regular, false},
    };
    int expected = 0;
    QList<const Case*> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make(dir.filePath(c.entry))) {
            ASSERT_NE(::geteuid(), 0u);   // only root gives a file to another user
            continue;
        }
        made.append(&c);
        expected += c.removed ? 1 : 0;
    }
    EXPECT_EQ(SafeFile::removeLeftovers(file), expected);
    for (const Case* c : made) {
        SCOPED_TRACE(c->name);
        const QFileInfo info(dir.filePath(c->entry));
        EXPECT_EQ(info.exists() || info.isSymLink(), !c->removed);
    }
    EXPECT_EQ(contents(file), QByteArray("kept"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("file.safefile-link01"))).isSymLink());
    EXPECT_EQ(SafeFile::removeLeftovers(dir.filePath(QStringLiteral("missing/file"))), 0);
}

// Where a symbolic link ends at a file that writes go through (a regular file of this user that
// the caller recognises), the new files that cut writes left beside that file go too; beside
// anything else a link ends at, nothing goes. Beside the link itself they always go.
TEST(SafeFileLeftovers, BesideTheFileALinkIsWrittenThroughToo)
{
    const SafeFile::OwnFile own{100, [](const QByteArray& b) { return b.startsWith("OWN"); }};
    struct Case {
        const char* name;
        QByteArray target;   // what the link ends at
        bool recognised;     // the caller recognises its files
        bool othersFile;     // the target belongs to another user (only root can make it)
        bool removed;        // the leftover beside the target goes
    };
    const Case cases[] = {
        {"our own file", "OWN page", true, false, true},
        {"a file not ours", "user's notes", true, false, false},
        {"our own file, not recognised", "OWN page", false, false, false},
        {"our kind of file, another user's", "OWN page", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersFile && ::geteuid() != 0)
            continue;   // only root gives a file to another user
        const LinkElsewhere at;
        ASSERT_TRUE(SafeFile::writeFile(at.target, c.target));
        if (c.othersFile)
            ASSERT_EQ(::chown(QFile::encodeName(at.target).constData(), kOtherUser, kOtherUser), 0);
        ASSERT_TRUE(QFile::link(at.target, at.link));
        const QString besideLink = at.link + QStringLiteral(".safefile-aB3dE5");
        const QString besideTarget = at.target + QStringLiteral(".safefile-fG7hI9");
        const QString otherName = at.elsewhere.filePath(QStringLiteral("other.safefile-fG7hI9"));
        for (const QString& p : {besideLink, besideTarget, otherName})
            ASSERT_TRUE(SafeFile::writeFile(p, "partial"));

        EXPECT_EQ(SafeFile::removeLeftovers(at.link, c.recognised ? own : SafeFile::OwnFile{}), c.removed ? 2 : 1);
        EXPECT_FALSE(QFileInfo::exists(besideLink));
        EXPECT_EQ(QFileInfo::exists(besideTarget), !c.removed);
        EXPECT_EQ(contents(otherName), QByteArray("partial"));
        EXPECT_TRUE(QFileInfo(at.link).isSymLink());
        EXPECT_EQ(contents(at.target), c.target);
    }
}

// A new folder appears whole or not at all: its files and folders are in place, the user's
// alone, when it takes its name, and the folder holding it is synced with it there. A name taken
// while the folder was being made (a folder, empty or not, a link, a file) is never replaced:
// the write fails, what took the name stays as it was and nothing of the new folder is left.
TEST(SafeFileFolder, TheFolderAppearsWholeAndNeverReplacesWhatTookItsName)
{
    const SafeFile::FolderTree tree{{"A", "A/B", "C"}, {{"A/one", "1\n"}, {"A/B/two", "22\n"}, {"top", ""}}};
    enum class Taken { Nothing, EmptyFolder, Folder, Link, File };
    const Taken cases[] = {Taken::Nothing, Taken::EmptyFolder, Taken::Folder, Taken::Link, Taken::File};
    for (const Taken taken : cases) {
        SCOPED_TRACE(int(taken));
        QTemporaryDir dir, elsewhere;
        const QString path = dir.filePath(QStringLiteral("Tree"));
        int made = 0;
        QStringList synced;   // the folders synced, each with what was at path then
        FileCallsScope calls({[&](const char* file, int flags, mode_t mode) {
                                  // The name is taken as the last file is made.
                                  if (++made == int(tree.files.size())) {
                                      if (taken == Taken::EmptyFolder || taken == Taken::Folder)
                                          QDir().mkdir(path);
                                      if (taken == Taken::Folder || taken == Taken::File) {
                                          QFile mine(taken == Taken::Folder ? path + QStringLiteral("/mine") : path);
                                          if (mine.open(QIODevice::WriteOnly))
                                              mine.write("mine\n");
                                      }
                                      if (taken == Taken::Link)
                                          QFile::link(elsewhere.path(), path);
                                  }
                                  return ::open(file, flags, mode);
                              },
                              [&](int fd) {
                                  synced << QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget() + " "
                                                + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name).join(',');
                                  return ::fsync(fd);
                              }});
        QString error;
        const bool written = SafeFile::writeFolder(FolderHandle::open(dir.path()), QStringLiteral("Tree"), tree, &error);
        if (taken == Taken::Nothing) {
            ASSERT_TRUE(written) << error.toStdString();
            EXPECT_EQ(synced, QStringList{QFileInfo(dir.path()).canonicalFilePath() + " A,C,top"});
            EXPECT_EQ(contents(path + "/A/one"), QByteArray("1\n"));
            EXPECT_EQ(contents(path + "/A/B/two"), QByteArray("22\n"));
            EXPECT_EQ(contents(path + "/top"), QByteArray());
            for (const char* folder : {"", "/A", "/A/B", "/C"})
                EXPECT_EQ(modeOf(path + folder), mode_t(0700)) << folder;
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"Tree"});
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error, QStringLiteral("the name is taken"));
        EXPECT_TRUE(synced.isEmpty());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{"Tree"});
        const QFileInfo there(path);
        EXPECT_EQ(there.isSymLink(), taken == Taken::Link);
        EXPECT_EQ(there.isDir(), taken != Taken::File);
        EXPECT_FALSE(QFileInfo::exists(path + "/A"));
        if (taken == Taken::Folder || taken == Taken::File)
            EXPECT_EQ(contents(taken == Taken::Folder ? path + "/mine" : path), QByteArray("mine\n"));
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

// A folder of the new tree swapped for a symbolic link to another folder while the tree's files
// are made: each file is made in the folder above it, reached step by step from the new folder,
// so nothing is made through the link; the write fails and the link's folder stays as it was.
TEST(SafeFileFolder, AFolderOfTheNewTreeSwappedForALinkIsNeverWrittenThrough)
{
    const SafeFile::FolderTree tree{{"A", "A/B"}, {{"A/one", "1\n"}, {"A/B/two", "22\n"}, {"A/B/three", "333\n"}}};
    const struct
    {
        const char* swapped;   // the folder of the new tree replaced by the link
        int atFile;            // as the tree's file of this number is made
    } cases[] = {{"A", 1}, {"A", 2}, {"A/B", 2}, {"A/B", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at file %2").arg(QLatin1String(c.swapped)).arg(c.atFile).toStdString());
        QTemporaryDir dir, elsewhere;
        ASSERT_TRUE(QDir(elsewhere.path()).mkdir(QStringLiteral("B")));
        const QString path = dir.filePath(QStringLiteral("Tree"));
        int made = 0;
        bool swapped = false;
        FileCallsScope calls({[&](const char* file, int flags, mode_t mode) {
            if (++made == c.atFile) {
                const QStringList temps = QDir(dir.path()).entryList({QStringLiteral("Tree.safefolder-*")},
                                                                     QDir::Dirs | QDir::Hidden);
                const QString folder = temps.isEmpty() ? QString() : dir.filePath(temps.first() + u'/' + QLatin1String(c.swapped));
                swapped = !folder.isEmpty() && QDir().rename(folder, folder + QStringLiteral(".moved"))
                       && QFile::link(QLatin1String(c.swapped) == QLatin1String("A") ? elsewhere.path()
                                                                                    : elsewhere.filePath(QStringLiteral("B")),
                                      folder);
            }
            return ::open(file, flags, mode);
        }});
        QString error;
        const bool written = SafeFile::writeFolder(FolderHandle::open(dir.path()), QStringLiteral("Tree"), tree, &error);
        ASSERT_TRUE(swapped);
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("B")});
        EXPECT_EQ(QDir(elsewhere.filePath(QStringLiteral("B"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
}
