#include "StartupFixture.h"

#include "app/Menu.h"
#include "platform/Browser.h"
#include "platform/RecordingBrowser.h"
#include "settings/Locales.h"

#include <QApplication>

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

TEST_F(WindowMenuActions, VisitOpensThePublishersSite)
{
    buildDatabase();
    ASSERT_TRUE(open());
    Browser::setInstance(&browser);
    bringToFront();
    Menu* m = Menu::instance();
    m->refresh();
    ASSERT_TRUE(m->isItemEnabled(QStringLiteral("MenuFileVisitUs")));

    m->choose(QStringLiteral("MenuFileVisitUs"));
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0], QUrl(Locales::OurSiteURL()));
    EXPECT_TRUE(window()->isVisible());   // nothing else happens
}

TEST_F(WindowMenuActions, CloseHidesTheWindowAndOpensNothing)
{
    buildDatabase();
    ASSERT_TRUE(open());
    Browser::setInstance(&browser);
    bringToFront();
    Menu::instance()->choose(QStringLiteral("MenuFileClose"));
    EXPECT_FALSE(window()->isVisible());
    EXPECT_TRUE(browser.urls.isEmpty());
}
