#include "TestApp.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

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
        setenv("DICT_PREFS_DIR", (root + "/prefs").constData(), 1);
        setenv("DICT_SUPPORT_DIR", (root + "/support").constData(), 1);
        setenv("DICT_RESOURCES_DIR", (root + "/resources").constData(), 1);
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        g_app = new App(argc, argv);
    }
    void TearDown() override
    {
        delete g_app;
        g_app = nullptr;
        delete g_tmp;
        g_tmp = nullptr;
    }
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
