#include "platform/Folders.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// Sets or clears an environment variable for the life of the object.
class EnvGuard
{
public:
    EnvGuard(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        if (m_had)
            setenv(m_name, m_old.constData(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    QByteArray m_old;
};

} // namespace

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
        EnvGuard g(r.var, dir.toUtf8().constData());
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
    EnvGuard a("DICT_PREFS_DIR", nullptr);
    EnvGuard b("DICT_SUPPORT_DIR", nullptr);
    EnvGuard c("DICT_RESOURCES_DIR", nullptr);
    EnvGuard home("XDG_CONFIG_HOME", "/tmp/dict-xdg-config");
    EnvGuard data("XDG_DATA_HOME", "/tmp/dict-xdg-data");
    EXPECT_EQ(Folders::preferencesFolder(), QStringLiteral("/tmp/dict-xdg-config"));
    EXPECT_EQ(Folders::applicationSupportFolder(), QStringLiteral("/tmp/dict-xdg-data"));
    // The test program lives in <build>/tests/platform, so "../resources" is <build>/tests/resources
    // (absent): the build tree's resources folder is the fallback.
    EXPECT_EQ(Folders::resourcesFolder(), QDir::cleanPath(QStringLiteral(DICT_BUILD_DIR "/resources")));
}
