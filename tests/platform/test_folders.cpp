#include "platform/Folders.h"
#include "tests/EnvGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// How a candidate folder for run-time files is found.
enum class Made { Missing, Private, Open, OthersOwn, LinkToPrivate, Relative };

// Makes `path` as `made` says; false when this user cannot (another's folder needs root).
bool makeFolder(const QString& path, Made made, const QString& scratch)
{
    const QByteArray p = QFile::encodeName(path);
    switch (made) {
    case Made::Missing:
    case Made::Relative:
        return true;
    case Made::Private:
        return ::mkdir(p.constData(), 0700) == 0;
    case Made::Open:
        return ::mkdir(p.constData(), 0700) == 0 && ::chmod(p.constData(), 0755) == 0;
    case Made::OthersOwn:
        return ::mkdir(p.constData(), 0700) == 0 && ::chown(p.constData(), 65534, 65534) == 0;
    case Made::LinkToPrivate: {
        const QByteArray target = QFile::encodeName(scratch);
        return ::mkdir(target.constData(), 0700) == 0 && ::symlink(target.constData(), p.constData()) == 0;
    }
    }
    return false;
}

} // namespace

// The folder of the lock and the hand-over socket is the user's alone: the runtime folder when
// it is so, else a folder of the user's own in the temporary folder, else none.
TEST(Folders, RuntimeFolderIsPrivateOrNone)
{
    struct Row
    {
        const char* name;
        Made runtime;  // XDG_RUNTIME_DIR
        Made own;      // <temporary folder>/dictionary_app-<uid>
        enum { Runtime, Own, None } expected;
    };
    const Row rows[] = {
        {"private runtime folder", Made::Private, Made::Missing, Row::Runtime},
        {"no runtime folder: own folder made", Made::Missing, Made::Missing, Row::Own},
        {"runtime folder open to others", Made::Open, Made::Missing, Row::Own},
        {"runtime folder of another user", Made::OthersOwn, Made::Missing, Row::Own},
        {"runtime folder a link", Made::LinkToPrivate, Made::Missing, Row::Own},
        {"relative runtime folder", Made::Relative, Made::Missing, Row::Own},
        {"own folder already private", Made::Missing, Made::Private, Row::Own},
        {"own folder open to others", Made::Missing, Made::Open, Row::None},
        {"own name taken by another user", Made::Missing, Made::OthersOwn, Row::None},
        {"own name a link", Made::Missing, Made::LinkToPrivate, Row::None},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString scratch = root.path() + QStringLiteral("/scratch");
        const QString tmp = root.path() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(scratch) && QDir().mkpath(tmp));
        const QString runtime = r.runtime == Made::Relative ? QStringLiteral("relative/runtime") : root.path() + QStringLiteral("/runtime");
        const QString own = tmp + QStringLiteral("/dictionary_app-") + QString::number(::getuid());
        if (!makeFolder(runtime, r.runtime, scratch + QStringLiteral("/r")) || !makeFolder(own, r.own, scratch + QStringLiteral("/o"))) {
            // Only root can give a folder to another user.
            ASSERT_NE(::getuid(), 0u);
            continue;
        }
        EnvGuard xdg("XDG_RUNTIME_DIR", r.runtime == Made::Missing ? std::nullopt : std::optional(QFile::encodeName(runtime)));
        EnvGuard tmpdir("TMPDIR", QFile::encodeName(tmp));
        const QString expected = r.expected == Row::Runtime ? runtime : r.expected == Row::Own ? own : QString();
        EXPECT_EQ(Folders::runtimeFolder(), expected);
        if (!expected.isEmpty())
            EXPECT_TRUE(Folders::isPrivateFolder(expected));
    }
}
