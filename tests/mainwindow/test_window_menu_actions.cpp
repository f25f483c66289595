#include "StartupFixture.h"

#include "app/Menu.h"
#include "platform/Browser.h"
#include "platform/RecordingBrowser.h"
#include "settings/Locales.h"
#include "windows/AboutBox.h"
#include "windows/IconizeWindow.h"
#include "windows/NotifyingMenuItem.h"
#include "windows/WindowMenuItem.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

namespace {
class WindowMenuActions : public StartupFixture
{
protected:
    void TearDown() override
    {
        Browser::setInstance(nullptr);
        StartupFixture::TearDown();
    }
    // The main window in front with the focus in its search field.
    void bringToFront()
    {
        MainWindow* w = window();
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        w->lookupForm->FindWordFLD->setFocus();
        QCoreApplication::processEvents();
    }
    RecordingBrowser browser;
};
} // namespace

TEST_F(WindowMenuActions, VisitAndHelpOpenTheirAddresses)
{
    const struct
    {
        const char* item;
        QUrl url;
    } rows[] = {
        {"MenuFileVisitUs", QUrl(Locales::OurSiteURL())},
        // The build's edition is the Japanese-English one.
        {"MENUHelp", QUrl(QStringLiteral("http://www.nuvrik.com/japanese-english_dictionary/help/"))},
    };
    buildDatabase();
    ASSERT_TRUE(open());
    Browser::setInstance(&browser);
    bringToFront();
    Menu* m = Menu::instance();
    for (const auto& r : rows) {
        browser.urls.clear();
        m->refresh();
        ASSERT_TRUE(m->isItemEnabled(QLatin1String(r.item))) << r.item;
        m->choose(QLatin1String(r.item));
        ASSERT_EQ(browser.urls.size(), 1) << r.item;
        EXPECT_EQ(browser.urls[0], r.url) << r.item;
        EXPECT_TRUE(window()->isVisible()) << r.item;   // nothing else happens
    }
}

// With another window of the program on the screen, File > Close only hides the main window
// (the re-open event, the Window menu or that window bring it back) and opens nothing.
TEST_F(WindowMenuActions, CloseHidesTheWindowWhileAnotherStaysOnScreen)
{
    buildDatabase();
    ASSERT_TRUE(open());
    Browser::setInstance(&browser);
    AboutBox::showAbout();
    ASSERT_NE(AboutBox::existing(), nullptr);
    bringToFront();
    Menu::instance()->choose(QStringLiteral("MenuFileClose"));
    EXPECT_FALSE(window()->isVisible());
    EXPECT_TRUE(browser.urls.isEmpty());
    // The mini window counts as well: Iconize, the Window menu's entry, then the close box.
    AboutBox::existing()->close();
    window()->Show();
    IconizeWindow::iconize();
    ASSERT_NE(IconizeWindow::existing(), nullptr);
    window()->Show();
    window()->windowHandle()->close();   // the window system's close request
    EXPECT_FALSE(window()->isVisible());
    EXPECT_NE(IconizeWindow::existing(), nullptr);
}

// With nothing else of the program on the screen, File > Close and the close box end the
// program as Quit does: the run's event loop ends, the close events run, the start-up page and
// the preference file are written.
TEST_F(WindowMenuActions, ClosingTheLastWindowEndsTheProgramAsQuitDoes)
{
    buildDatabase();
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "File > Close");
        QTemporaryDir fresh;
        const EnvGuard prefs("DICT_PREFS_DIR", fresh.filePath(QStringLiteral("prefs")).toUtf8());
        const EnvGuard support("DICT_SUPPORT_DIR", fresh.filePath(QStringLiteral("support")).toUtf8());
        ASSERT_TRUE(open());
        ASSERT_TRUE(lookUp(QStringLiteral("apple")));
        bringToFront();
        window()->resize(700, 600);
        window()->lookupForm->kindOfSearchPOP->setCurrentIndex(2);
        const QString edition = QStringLiteral("/Nuvrik/Japanese-English Dict/");
        const QString prefsPath = fresh.filePath(QStringLiteral("prefs")) + edition + QStringLiteral("Preferences_02");
        const QString pagePath = fresh.filePath(QStringLiteral("support")) + edition + QStringLiteral("Application Startup Settings Intel");
        ASSERT_FALSE(QFileInfo::exists(pagePath));

        QTimer::singleShot(0, app.get(), [&] {
            if (closeBox)
                window()->windowHandle()->close();   // the window system's close request
            else
                Menu::instance()->choose(QStringLiteral("MenuFileClose"));
        });
        bool ended = true;
        QTimer::singleShot(30000, app.get(), [&] {
            ended = false;
            app->exit(1);
        });
        const int status = app->run();
        EXPECT_TRUE(ended);
        EXPECT_EQ(status, 0);
        quitApp();   // what the program does once its event loop has ended

        NuvrikPrefs stored(prefsPath, QString::fromLatin1(PrefKeys::kVersion));
        EXPECT_EQ(stored.getIntValue(QString::fromLatin1(PrefKeys::WINheight)), 600);
        EXPECT_EQ(stored.getIntValue(QString::fromLatin1(PrefKeys::WINkindOfSearch)), 2);
        QFile page(pagePath);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(page.readAll().contains("apple"));
        makeApp();
    }
}

TEST_F(WindowMenuActions, AboutShowsTheEditionsWindowWithItsNameAndVersion)
{
    buildDatabase();
    ASSERT_TRUE(open());
    bringToFront();
    Menu* m = Menu::instance();
    m->refresh();
    ASSERT_TRUE(m->isItemEnabled(QStringLiteral("MENUAppleAboutThisApplication")));
    m->choose(QStringLiteral("MENUAppleAboutThisApplication"));
    AboutBox* about = AboutBox::existing();
    ASSERT_NE(about, nullptr);
    EXPECT_NE(qobject_cast<AboutBoxNOTourDict*>(about), nullptr);
    EXPECT_EQ(about->windowTitle(), app->AppType->ApplicationName);
    EXPECT_TRUE(about->text[1]->text().startsWith(QStringLiteral("Version ")));
    EXPECT_GT(about->text[1]->text().size(), 8);
    about->close();
}

TEST_F(WindowMenuActions, ToolbarIconizeReopenAndQuitWithTheMiniWindow)
{
    buildDatabase();
    ASSERT_TRUE(open());
    bringToFront();
    MainWindow* w = window();
    ASSERT_FALSE(app->chiusura);
    QAction* iconize = w->historyBar->toolbarItem(QStringLiteral("iconizeBTN"));
    ASSERT_NE(iconize, nullptr);
    w->ToolbarDict_Action(iconize);
    ASSERT_NE(IconizeWindow::existing(), nullptr);
    EXPECT_TRUE(IconizeWindow::existing()->isVisible());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(app->chiusura);

    // A re-open shows the main window and closes the mini window, keeping its place.
    IconizeWindow::existing()->move(210, 160);
    EXPECT_TRUE(app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(IconizeWindow::existing(), nullptr);
    EXPECT_TRUE(app->chiusura);
    EXPECT_EQ(app->prefs->getIntValue(QStringLiteral("ICONtop")), 160);
    EXPECT_EQ(app->prefs->getIntValue(QStringLiteral("ICONleft")), 210);

    // Quitting with the mini window open stores its place in the preference file.
    auto* windows = qobject_cast<WindowMenuItem*>(Menu::instance()->menu(QStringLiteral("WindowMenu")));
    ASSERT_NE(windows, nullptr);
    windows->WindowIconizeWindow()->trigger();
    ASSERT_NE(IconizeWindow::existing(), nullptr);
    EXPECT_EQ(IconizeWindow::existing()->pos(), QPoint(210, 160));
    IconizeWindow::existing()->move(220, 170);
    quitApp();
    NuvrikPrefs stored(prefsFile(), QString::fromLatin1(PrefKeys::kVersion));
    EXPECT_EQ(stored.getIntValue(QStringLiteral("ICONtop")), 170);
    EXPECT_EQ(stored.getIntValue(QStringLiteral("ICONleft")), 220);
}
