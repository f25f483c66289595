// The application menu's actions and the re-open of a running program.
#include "program/App.h"
#include "program/StartRun.h"
#include "app/AppTypeConst.h"
#include "app/Globals.h"
#include "app/Menu.h"
#include "app/WindowPlace.h"
#include "controls/AppearanceModule.h"
#include "mainwindow/MainWindow.h"
#include "platform/Browser.h"
#include "preferences/window/PreferencesWD.h"
#include "update/UpdateChecks.h"
#include "windows/AboutBox.h"
#include "windows/IconizeWindow.h"

#include <QUrl>

namespace {
const char* const kHelpHost = "www.nuvrik.com";
} // namespace

// Removes whatever handlers and enablers app bound before, then adds them again, so calling this a
// second time leaves one set; each menu handler returns its action's false.
void StartSteps::bindApplicationMenuHandlers(App* app)
{
    Menu* menu = Menu::instance();
    menu->removeHandlers(app);
    menu->removeEnablers(app);
    menu->addHandler(app, QStringLiteral("MENUAppleAboutThisApplication"), [app] { return app->aboutMenuAction(); });
    menu->addHandler(app, QStringLiteral("MENUEditPreferences"), [app] { return app->preferencesMenuAction(); });
    menu->addHandler(app, QStringLiteral("MenuFileCheckUpdates"), [app] { return app->checkUpdatesMenuAction(); });
    menu->addHandler(app, QStringLiteral("MENUHelp"), [app] { return app->helpMenuAction(); });
    menu->addEnabler(app, [app] { app->Event_EnableMenuItems(); });
}

void App::Event_EnableMenuItems()
{
    Menu* menu = Menu::instance();
    menu->setItemEnabled(QStringLiteral("EditPaste"), true);
    menu->setItemEnabled(QStringLiteral("MENUFileChiudiProgramma"), true);
    menu->setItemEnabled(QStringLiteral("MENUAppleAboutThisApplication"), true);
    // The conditions match the actions' own guards: Preferences needs the store, and Check for
    // Updates needs the update checks made and no check (menu, preferences window or timer)
    // running.
    menu->setItemEnabled(QStringLiteral("MENUEditPreferences"), prefs != nullptr);
    menu->setItemEnabled(QStringLiteral("MenuFileCheckUpdates"), updateChecks && !updateCheckInProgress);
}

bool App::Event_HandleAppleEvent(const QString& eventClass, const QString& eventID)
{
    // An appearance change hands eventID to the theme module but is never reported as handled: it
    // falls through to the final false.
    if (eventClass == QLatin1String("appr"))
        AppearanceModule::SetThemeProperties(eventID);
    if (eventClass == QLatin1String("aevt") && eventID == QLatin1String("rapp")) {
        MainWindow* w = MainWindow::existing();
        // The main window comes forward only when it exists and is opened.
        if (w && w->isOpened())
            w->Show();
        // A modal window open meanwhile is what takes the input: it comes in front of all.
        if (QWidget* modal = WindowPlace::frontModal())
            WindowPlace::bringToFront(modal);
        // Once the program has shrunk to its mini window, a re-open closes the mini window.
        if (chiusura) {
            if (IconizeWindow* mini = IconizeWindow::existing())
                mini->close();
            // True only while the mini window stands in for the main window; an ordinary re-open
            // returns false even after the main window was shown.
            return true;
        }
        return false;
    }
    return false;
}

bool App::aboutMenuAction()
{
    AboutBox::showAbout();
    return false;
}

bool App::preferencesMenuAction()
{
    if (prefs)
        PreferencesWD::showPreferences();
    return false;
}

bool App::checkUpdatesMenuAction()
{
    // The menu enabler checks the same thing, but it is checked again here so a menu that was not
    // brought up to date cannot start a second check.
    if (updateChecks && !updateCheckInProgress)
        updateChecks->startMenuCheck();
    return false;
}

bool App::helpMenuAction()
{
    const QString code = AppType ? Globals::kAppType2() : AppTypeConst::builtEditionCode();
    const QString path = Edition::of(code).helpPathText();
    if (!path.isEmpty())
        Browser::openUrl(QUrl(QStringLiteral("http://") + QString::fromLatin1(kHelpHost) + path));
    return false;
}
