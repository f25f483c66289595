// The program's end: its windows closed, the run's settings stored and written, the engine stopped.
#include "program/App.h"
#include "program/StartRun.h"
#include "app/Globals.h"
#include "mainwindow/MainWindow.h"
#include "platform/EndWrites.h"
#include "platform/ProcessSignals.h"
#include "preferences/window/PreferencesWD.h"
#include "program/StartupHooks.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "update/window/VersionCheckResultsWD.h"
#include "windows/AboutBox.h"
#include "windows/CreditsWindow.h"
#include "windows/IconizeWindow.h"
#include "windows/WindowServices.h"

#include <QDir>

using namespace StartupNames;

void App::closeWindowsForQuit()
{
    // The end's writes begin: the mini window keeps its place, the main window its place and
    // its page, then Event_Close the preferences. Signals let them finish for a while; each
    // that fails is said on the terminal.
    QuitSignals::endWritesBegin();
    EndWrites::begin();
    PreferencesWD::destroyInstance();
    if (IconizeWindow* mini = IconizeWindow::existing())
        mini->close();
    if (CreditsWindow* credits = CreditsWindow::existing())
        credits->close();
    if (AboutBox* about = AboutBox::existing())
        about->close();
    if (MainWindow* w = MainWindow::existing())
        w->closeForQuit();
}

void App::Event_Close()
{
    // The windows close first.
    closeWindowsForQuit();
    PreferencesWD::setServices(PreferencesServices());
    VersionCheckResultsWD::setPreferencesOpener({});

    writeRunSettings();
    setProperty(kStartedProperty, false);
    WindowServices::set(WindowServices());   // the preference store goes with the App

    // The engine stops once its last connection (the window's dictionary) has closed.
    if (property(kEngineProperty).toBool()) {
        MainWindow::destroyInstance();
        if (StartupHooks::stopEngine())
            StartupHooks::stopEngine()();
        setProperty(kEngineProperty, false);
    }
}

void App::writeRunSettings()
{
    if (!property(kStartedProperty).toBool() || !prefs)
        return;
    if (Globals::seldict2)
        prefs->setValue(key(PrefKeys::selectedDictionaries), Globals::seldict2);
    if (Globals::unfoundWord)
        prefs->setValue(key(PrefKeys::UnfoundedWords), Globals::unfoundWord);
    writePreferences();
}

void App::writePreferences()
{
    if (!prefs->writeToFile()) {
        EndWrites::failed(prefs->getFolderItem(), prefs->lastError());
        return;
    }
    // Moved after the store found it in its place: the settings are in it, wherever it went.
    if (const QString now = prefs->folderMovedTo(); !now.isEmpty())
        EndWrites::note(QStringLiteral("The preference folder was moved while the settings were written: they were "
                                       "saved in it, now \"%1\".")
                            .arg(QDir::toNativeSeparators(now)));
}

void App::saveRunWithoutDisplay()
{
    EndWrites::begin();
    if (!property(kStartedProperty).toBool() || !prefs)
        return;
    if (MainWindow* w = MainWindow::existing())
        w->keepForNextRun();
    writeRunSettings();
}
