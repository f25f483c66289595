#include "platform/Folders.h"
#include "tests/EnvGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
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
