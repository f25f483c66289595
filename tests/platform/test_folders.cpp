#include "platform/Folders.h"
#include "tests/EnvGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
