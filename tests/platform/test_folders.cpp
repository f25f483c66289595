#include "platform/Folders.h"
#include "platform/HandOver.h"
#include "tests/EnvGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <gtest/gtest.h>

TEST(Folders, EnvironmentOverridesEachFolder)
{
    struct Row
    {
        const char* var;
        QString (*folder)();
    };
    const Row rows[] = {
        {"DICT_PREFS_DIR", &Folders::preferencesFolder},
        {"DICT_SUPPORT_DIR", &Folders::applicationSupportFolder},
        {"DICT_RESOURCES_DIR", &Folders::resourcesFolder},
    };
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const Row& r : rows) {
        const QString dir = root.path() + QStringLiteral("/override/") + QLatin1String(r.var);
        EnvGuard g(r.var, dir.toUtf8());
        EXPECT_EQ(r.folder(), QDir::cleanPath(dir)) << r.var;
    }
}

TEST(Folders, OverridesAreIndependent)
{
    EnvGuard a("DICT_PREFS_DIR", "/tmp/dict-a");
    EnvGuard b("DICT_SUPPORT_DIR", "/tmp/dict-b");
    EXPECT_EQ(Folders::preferencesFolder(), QStringLiteral("/tmp/dict-a"));
    EXPECT_EQ(Folders::applicationSupportFolder(), QStringLiteral("/tmp/dict-b"));
}

TEST(Folders, RelativeOverrideBecomesAbsolute)
{
    EnvGuard a("DICT_PREFS_DIR", "some/relative/../dir");
    EXPECT_EQ(Folders::preferencesFolder(), QDir::cleanPath(QDir::currentPath() + QStringLiteral("/some/dir")));
}

TEST(Folders, DefaultsWithoutOverride)
{
    EnvGuard a("DICT_PREFS_DIR", std::nullopt);
    EnvGuard b("DICT_SUPPORT_DIR", std::nullopt);
    EnvGuard c("DICT_RESOURCES_DIR", std::nullopt);
    EnvGuard home("XDG_CONFIG_HOME", "/tmp/dict-xdg-config");
    EnvGuard data("XDG_DATA_HOME", "/tmp/dict-xdg-data");
    EXPECT_EQ(Folders::preferencesFolder(), QStringLiteral("/tmp/dict-xdg-config"));
    EXPECT_EQ(Folders::applicationSupportFolder(), QStringLiteral("/tmp/dict-xdg-data"));
    // The test program lives in <build>/tests/platform, so "../resources" is <build>/tests/resources
    // (absent): the build tree's resources folder is the fallback.
    EXPECT_EQ(Folders::resourcesFolder(), QDir::cleanPath(QStringLiteral(DICT_BUILD_DIR "/resources")));
}

// Every folder made on the way is the user's alone; one that was there keeps its permissions,
// and a file in the way is no folder.
TEST(Folders, MadeFoldersAreTheUsersAlone)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString there = root.filePath(QStringLiteral("there"));
    ASSERT_TRUE(QDir().mkdir(there));
    ASSERT_EQ(::chmod(QFile::encodeName(there).constData(), 0755), 0);
    auto mode = [](const QString& path) {
        struct stat st{};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    const QString deep = there + QStringLiteral("/a/b");
    EXPECT_TRUE(Folders::makeFolder(deep));
    EXPECT_EQ(mode(there + QStringLiteral("/a")), 0700u);
    EXPECT_EQ(mode(deep), 0700u);
    EXPECT_EQ(mode(there), 0755u);
    EXPECT_TRUE(Folders::makeFolder(deep));   // there already
    QFile file(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(Folders::makeFolder(file.fileName() + QStringLiteral("/x")));
}

namespace {
constexpr uid_t kNobody = 65534;

// What othersFolderInTheWay(folder, ownFrom) says to the user nobody: why, a line break, what to do.
QString askedAsNobody(const QString& folder, const QString& ownFrom)
{
    int out[2];
    if (::pipe(out) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
        QString whatToDo;
        const QByteArray said = (Folders::othersFolderInTheWay(folder, ownFrom, &whatToDo) + u'\n' + whatToDo).toUtf8();
        ::_exit(::write(out[1], said.constData(), size_t(said.size())) == said.size() ? 0 : 101);
    }
    ::close(out[1]);
    QByteArray said;
    char bytes[1024];
    for (ssize_t n; (n = ::read(out[0], bytes, sizeof bytes)) > 0;)
        said.append(bytes, n);
    ::close(out[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<the child failed: %1>").arg(status);
    return QString::fromUtf8(said);
}

// What a POSIX shell makes of the words quoted: each printed on a line of its own.
QString asTheShellReadsIt(const QString& quoted)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + quoted});
    shell.waitForFinished();
    return QString::fromUtf8(shell.readAllStandardOutput());
}

const char kNotThePrograms[] = "It is not a folder of the program's: only its owner or the administrator can let you use it.";
} // namespace

// A folder of another user's in the way of the program's folder (a run as root with sudo made
// it): named, with what to do, a command whose path a shell reads as one word whatever it holds
// (a "'" here). The user's own folders, and another user's open to everyone, are in nobody's
// way. Tried as the user nobody on folders of root's.
TEST(Folders, AFolderOfAnotherUsersInTheWayIsNamedWithWhatToDo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make folders of another user's";
    enum class Owner { Nobody, Root };
    const struct Row
    {
        const char* what;
        Owner makerOwner;   // the folder above the program's (absent: mode 0)
        mode_t makerMode;
        Owner folderOwner;  // the program's own folder (absent: mode 0)
        mode_t folderMode;
        const char* blocking;   // "maker" or "folder": the folder named; "" none
        const char* may;        // what this user may not do there
    } rows[] = {
        {"the folder root's, private", Owner::Nobody, 0755, Owner::Root, 0700, "folder", "enter it"},
        {"the folder root's, open to read", Owner::Nobody, 0755, Owner::Root, 0755, "folder", "change it"},
        {"the folder above root's, private", Owner::Root, 0700, Owner::Root, 0, "maker", "enter it"},
        {"the folder above root's, open to read", Owner::Root, 0755, Owner::Root, 0, "maker", "make folders in it"},
        {"the user's own folder, read-only", Owner::Nobody, 0755, Owner::Nobody, 0500, "", ""},
        {"root's folders open to everyone", Owner::Root, 0777, Owner::Root, 0777, "", ""},
        {"nothing there yet", Owner::Nobody, 0, Owner::Nobody, 0, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir base;
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        const QString home = base.filePath(QStringLiteral("it's home"));
        const QString maker = home + QStringLiteral("/Maker");
        const QString folder = maker + QStringLiteral("/Edition");
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), kNobody, kNobody), 0);
        for (const auto& [path, owner, mode] : {std::tuple{maker, r.makerOwner, r.makerMode},
                                                std::tuple{folder, r.folderOwner, r.folderMode}}) {
            if (!mode)
                break;
            const QByteArray name = QFile::encodeName(path);
            ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
            if (owner == Owner::Nobody)
                ASSERT_EQ(::chown(name.constData(), kNobody, kNobody), 0);
            ASSERT_EQ(::chmod(name.constData(), mode), 0);
        }
        const QString said = askedAsNobody(folder, home);
        const QString blocking = QString::fromLatin1(r.blocking) == QLatin1String("maker") ? maker
                               : *r.blocking                                             ? folder
                                                                                         : QString();
        const QString quoted = u'\'' + QString(blocking).replace(u'\'', QLatin1String("'\\''")) + u'\'';
        const QString expected = blocking.isEmpty()
                                     ? QStringLiteral("\n")
                                     : QStringLiteral("The folder \"%1\" belongs to another user (root), and you may not %2\n"
                                                      "Give it back to yourself with \"sudo chown -R %3: %4\", or remove it "
                                                      "with \"sudo rm -r %4\"; then start the program again.")
                                           .arg(blocking, QLatin1String(r.may), HandOver::userName(kNobody), quoted);
        EXPECT_EQ(said, expected);
        if (!blocking.isEmpty()) {
            // The path in the command the user is given, as a shell reads it: the folder, one word.
            const qsizetype from = said.indexOf(QLatin1String("sudo rm -r ")) + 11;
            EXPECT_EQ(asTheShellReadsIt(said.mid(from, said.indexOf(u'"', from) - from)), blocking + u'\n');
        }
    }
}

// A folder in the way that the program did not make (the home folder itself, as when the
// program runs as nobody with HOME=/root, or a system folder as the user's folder): its owner is
// named and no command is suggested, for the user's folder itself as for those above it.
TEST(Folders, NoCommandIsSuggestedForAFolderTheProgramDidNotMake)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to ask as another user";
    QTemporaryDir base;
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString data = base.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));   // the user's folder, root's
    const struct
    {
        QString ownFrom;   // the user's folder the program makes its folders in
        QString blocking;
        const char* may;
    } rows[] = {
        {QStringLiteral("/root/.config"), QStringLiteral("/root"), "enter it"},
        {QStringLiteral("/root/.local/share"), QStringLiteral("/root"), "enter it"},
        {QStringLiteral("/usr/share"), QStringLiteral("/usr/share"), "make folders in it"},
        {QStringLiteral("/var/lib"), QStringLiteral("/var/lib"), "make folders in it"},
        {QStringLiteral("/etc"), QStringLiteral("/etc"), "make folders in it"},
        {data, data, "make folders in it"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.ownFrom.toStdString());
        const QString said = askedAsNobody(r.ownFrom + QStringLiteral("/Nuvrik/Japanese-English Dict"), r.ownFrom);
        EXPECT_EQ(said, QStringLiteral("The folder \"%1\" belongs to another user (root), and you may not %2\n%3")
                            .arg(r.blocking, QLatin1String(r.may), QLatin1String(kNotThePrograms)));
        EXPECT_FALSE(said.contains(QLatin1String("sudo")));
    }
}
