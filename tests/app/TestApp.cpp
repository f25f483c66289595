/*
 * Registers a Google Test global environment. Before the first test, it makes a temporary folder,
 * points three folder variables at subfolders of it and creates the one App. After the last test,
 * it deletes the App, restores the variables and removes the folder, in that order.
 */
#include "TestApp.h"
#include "tests/EnvGuard.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

App* g_app = nullptr;
QTemporaryDir* g_tmp = nullptr;

class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_tmp = new QTemporaryDir;
        const QByteArray root = g_tmp->path().toUtf8();
        m_folders.emplace_back(std::make_unique<EnvGuard>("DICT_PREFS_DIR", root + "/prefs"));
        m_folders.emplace_back(std::make_unique<EnvGuard>("DICT_SUPPORT_DIR", root + "/support"));
        m_folders.emplace_back(std::make_unique<EnvGuard>("DICT_RESOURCES_DIR", root + "/resources"));
        // These are static because the application object keeps using argc and argv for its whole
        // life.
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        g_app = new App(argc, argv);
    }
    void TearDown() override
    {
        delete g_app;
        g_app = nullptr;
        m_folders.clear();
        delete g_tmp;
        g_tmp = nullptr;
    }

private:
    std::vector<std::unique_ptr<EnvGuard>> m_folders;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace

App* testApp()
{
    return g_app;
}

QString testTempRoot()
{
    return g_tmp ? g_tmp->path() : QString();
}
