/*
 * Checks the database engine both on its own and across the program's run: the cache size it is
 * asked for, when it starts, and when it stops. StartupHooks lets a test replace the engine's
 * start and stop, so a test can count stops or make the start fail. The window tests look at the
 * link labels filled from built-in catalogue pages, at the Window menu's fixed items and its
 * listing of the window, and at the click-word guard passed to the result view.
 */
#include "StartupFixture.h"

#include "app/Catalogue.h"
#include "app/Menu.h"
#include "platform/DatabaseEngine.h"
#include "windows/NotifyingMenuItem.h"
#include "windows/WindowMenuItem.h"

#include <QLabel>

namespace {

// One Init call: the cache bytes asked for, whether the engine should start, and the size
// CacheSize should then report.
struct CacheCase
{
    qint64 asked;
    bool starts;
    qint64 readBack;
};

} // namespace

TEST(DatabaseEngine, StartsWithTheAskedCacheAndStops)
{
    // Only positive sizes start the engine; for example, 4096 starts and reads back 4096, while 0
    // and -5 fail and read back 0.
    const CacheCase cases[] = {
        {10485760, true, 10485760},
        {1048576, true, 1048576},
        {4096, true, 4096},
        {0, false, 0},
        {-5, false, 0},
    };
    for (const CacheCase& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(DatabaseEngine::Init(c.asked), c.starts);
        EXPECT_EQ(DatabaseEngine::isRunning(), c.starts);
        EXPECT_EQ(DatabaseEngine::CacheSize(), c.readBack);
        // Each case shuts down so that the next Init begins from a stopped engine with a cache of
        // 0.
        DatabaseEngine::ShutDown();
        EXPECT_FALSE(DatabaseEngine::isRunning());
        EXPECT_EQ(DatabaseEngine::CacheSize(), 0);
    }
    // Stopping a stopped engine is harmless; it starts again afterwards.
    DatabaseEngine::ShutDown();
    EXPECT_TRUE(DatabaseEngine::Init(10485760));
    EXPECT_EQ(DatabaseEngine::CacheSize(), 10485760);
    DatabaseEngine::ShutDown();
}

using Integration = StartupFixture;

TEST_F(Integration, EngineRunsFromStartUpToShutDown)
{
    buildDatabase();
    int stops = 0;
    // The hook counts stops and still calls the real ShutDown, so isRunning can be checked
    // afterwards.
    StartupHooks::stopEngine() = [&] {
        ++stops;
        // The window and its dictionary are gone before the engine stops.
        EXPECT_EQ(MainWindow::existing(), nullptr);
        DatabaseEngine::ShutDown();
    };
    ASSERT_TRUE(open());
    EXPECT_TRUE(DatabaseEngine::isRunning());
    EXPECT_EQ(DatabaseEngine::CacheSize(), StartupHooks::kEngineCacheBytes);
    ASSERT_TRUE(lookUp(QStringLiteral("apple")));
    EXPECT_EQ(window()->statusLineText(), QStringLiteral("Found: 2"));
    // Closing the app stops the engine once; the later quitApp must not stop it again, so the
    // count stays at 1.
    app->Event_Close();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(DatabaseEngine::isRunning());
    quitApp();
    EXPECT_EQ(stops, 1);
}

TEST_F(Integration, EngineThatDidNotStartIsNotStopped)
{
    buildDatabase();
    int stops = 0;
    // A start that returns a cache of 0 makes open fail, and the stop hook must then never run.
    StartupHooks::startEngine() = [](qint64) { return qint64(0); };
    StartupHooks::stopEngine() = [&] { ++stops; };
    EXPECT_FALSE(open());
    quitApp();
    EXPECT_EQ(stops, 0);
}

TEST_F(Integration, LinkLabelsShowTheEditionsPagesNotPlaceholderLetters)
{
    buildDatabase();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    // The first start writes the built-in pages (text pages 221 to 232) and the labels show them.
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        const QStringList page = Catalogue::textPage(220 + k).split(QLatin1Char('\n'));
        ASSERT_GE(page.size(), 3);
        EXPECT_EQ(w->linksPanel->link(k)->text(), page.at(0));
        EXPECT_NE(w->linksPanel->link(k)->text().size(), 1);   // not the design letter
        EXPECT_TRUE(w->linksPanel->link(k)->toolTip().contains(page.at(2).toHtmlEscaped()));
    }
    // Without a saved page the status line shows the edition's count of the default page.
    EXPECT_TRUE(w->statusLineText().contains(QStringLiteral("32")));
    EXPECT_EQ(w->FoundDisplayed, 32);
    // The default count is shown in grey, which is checked through the status line's style sheet.
    EXPECT_TRUE(w->statusLine->styleSheet().contains(QStringLiteral("rgb(147,147,147)")));
}

TEST_F(Integration, WindowMenuHasItsFixedItemsAndListsTheMainWindow)
{
    buildDatabase();
    ASSERT_TRUE(open());
    auto* windows = qobject_cast<WindowMenuItem*>(Menu::instance()->menu(QStringLiteral("WindowMenu")));
    ASSERT_NE(windows, nullptr);
    ASSERT_NE(windows->WindowMinimizeWindow(), nullptr);
    ASSERT_NE(windows->WindowIconizeWindow(), nullptr);
    ASSERT_NE(windows->WindowZoomWindow(), nullptr);
    ASSERT_NE(windows->WindowBringAllToFront(), nullptr);
    const QList<QAction*> items = windows->actions();
    ASSERT_GE(items.size(), 6);
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("WindowMinimizeWindow"));
    EXPECT_EQ(items[1]->objectName(), QStringLiteral("WindowIconizeWindow"));
    EXPECT_EQ(items[2]->objectName(), QStringLiteral("WindowZoomWindow"));
    // Index 3 is not checked; the four fixed items must come in this order, with Bring All to
    // Front at index 4.
    EXPECT_EQ(items[4]->objectName(), QStringLiteral("WindowBringAllToFront"));

    MainWindow* w = window();
    EXPECT_TRUE(windows->isListed(w));
    bool titled = false;
    for (QAction* a : windows->actions())
        titled = titled || a->text() == w->windowTitle();
    EXPECT_TRUE(titled);
    // Closing the window for quit takes it off the menu's list.
    w->closeForQuit();
    EXPECT_FALSE(windows->isListed(w));
}

TEST_F(Integration, AvoidClickWordReachesTheResultView)
{
    buildDatabase();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    // Setting true, false and then true shows that each value reaches the view, rather than a
    // default that happens to match.
    for (bool avoid : {true, false, true}) {
        w->setAvoidClickWord(avoid);
        EXPECT_EQ(w->MainFLD->avoidClickWord, avoid);
    }
}
