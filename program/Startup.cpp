// Start-up of the application object: its steps in order.
#include "program/App.h"
#include "program/DeveloperSettings.h"
#include "program/StartRun.h"
#include "app/AppTypeConst.h"
#include "app/Catalogue.h"
#include "app/Globals.h"
#include "app/Menu.h"
#include "app/QuitControl.h"
#include "app/WindowPlace.h"
#include "program/StartupHooks.h"
#include "program/SuggestionsSetup.h"
#include "controls/AppearanceModule.h"
#include "controls/SelectAllEditField.h"
#include "dictionary/EIdb.h"
#include "links/LinkPages.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/core/SpeechOutput.h"
#include "mainwindow/core/StartupPageFile.h"
#include "platform/Speech.h"
#include "platform/Clock.h"
#include "platform/EndWrites.h"
#include "platform/HttpClient.h"
#include "platform/RepeatingTimer.h"
#include "platform/Alerts.h"
#include "platform/Browser.h"
#include "platform/FolderLock.h"
#include "platform/Folders.h"
#include "platform/Localizer.h"
#include "platform/ProcessSignals.h"
#include "preferences/window/PreferencesWD.h"
#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefDate.h"
#include "settings/PrefKeys.h"
#include "settings/PrefStringArray.h"
#include "settings/PrefsIntArray.h"
#include "update/UpdateChecks.h"
#include "update/window/VersionCheckResultsWD.h"
#include "windows/AboutBox.h"
#include "windows/CreditsWindow.h"
#include "windows/EISplashScreenWD.h"
#include "windows/IconizeWindow.h"
#include "windows/WindowMenuItem.h"
#include "windows/WindowServices.h"
#include "windows/WindowStack.h"

#include <QAction>
#include <cmath>
#include <cstdio>
#include <optional>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <functional>
#include <QLocale>
#include <QTimer>
#include <QUrl>

using namespace StartupNames;
using StartSteps::openPreferences;
using StartSteps::prepareFolders;

namespace {

const char* const kDatabaseFile = "database_01.vdb";
// The interface language: the system's when a table exists for it, else English.
void selectInterfaceLanguage()
{
    const QString system = QLocale::languageToString(QLocale::system().language());
    if (system == QLatin1String("English") || !Localizer::setLanguage(system))
        Localizer::setLanguage(QStringLiteral("English"));
    // A table may name its language differently from the system; its own name stands.
    const QString named = Globals::kLangVersion();
    if (named != Localizer::language() && !Localizer::setLanguage(named))
        Localizer::setLanguage(QStringLiteral("English"));
}

// Fills the dictionary chooser once the start-up is over (the launch step).
void CheckPlugins_Run()
{
    MainWindow* w = MainWindow::existing();
    if (!w || !w->isOpened())
        return;
    try {
        w->updateChooseDictFilePOP();
    } catch (const DatabaseError&) {
        // The chooser keeps its fixed rows; lookups still search all dictionaries.
    }
}

// Hands the preferences window the store, the update checks and timer and the main window's
// speech channel; Disable Checking in the update window opens it on its Update pane.
void bindPreferencesWindow(App* app)
{
    PreferencesServices s;
    s.prefs = app->prefs;
    s.applicationName = app->AppType ? app->AppType->ApplicationName : QString();
    s.interfaceLanguage = Locales::kLangCurrent();
    s.checkTimer = app->CheckTimer;
    s.updateChecks = app->updateChecks;
    s.updateCheckInProgress = &app->updateCheckInProgress;
    s.quit = app->quitControl();
    s.showUpdate = [](const QString& url, const QString& title, const QString& text) {
        VersionCheckResultsWD::present(url, title, text, true);
    };
    s.speech = app->theSpeech;
    s.mainChannel = []() -> SpeechChannel* {
        MainWindow* w = MainWindow::existing();
        return w ? w->SpeechVoice() : nullptr;
    };
    s.setMainChannel = [](std::unique_ptr<SpeechChannel> channel) {
        if (MainWindow* w = MainWindow::existing())
            w->setSpeechVoice(std::move(channel));
    };
    PreferencesWD::setServices(std::move(s));
    VersionCheckResultsWD::setPreferencesOpener(&PreferencesWD::showUpdatePane);
}

} // namespace

namespace {


// 1. Edition record.
bool takeEditionRecord(StartRun& r)
{
    delete r.app.AppType;
    r.app.AppType = new AppTypeConst();
    // Window titles and message boxes name the program, never its executable.
    r.app.setApplicationName(r.app.AppType->ApplicationName);
    return true;
}

// 2. The dictionary database, read only; a file that cannot be opened ends the run.
bool checkDatabase(StartRun& r)
{
    r.app.percorsoDB = QDir(Folders::resourcesFolder()).filePath(QString::fromLatin1(kDatabaseFile));
    if (!QFileInfo(r.app.percorsoDB).isFile()) {
        Alerts::messageDialog(0, QStringLiteral("No Dict available!"), Locales::kSorryNoAvailableDictsQuitBTN());
        return false;
    }
    try {
        EIdb probe;
        probe.Open(r.app.percorsoDB);
    } catch (const DatabaseError& e) {
        Alerts::messageBox(QStringLiteral("No Dict available!"), e.message(), 0, Locales::kSorryNoAvailableDictsQuitBTN());
        return false;
    }
    return true;
}

// 3. Menu texts with the application name.
bool nameMenuItems(StartRun& r)
{
    const AppTypeConst& edition = *r.app.AppType;
    Menu* menu = Menu::instance();
    if (QAction* a = menu->item(QStringLiteral("MENUAppleAboutThisApplication")))
        a->setText(edition.addAppName(Locales::kMENUApple()));
    if (QAction* a = menu->item(QStringLiteral("MENUFileChiudiProgramma")))
        a->setText(edition.addAppName(Locales::kMENUFileQuit()));
    if (QAction* a = menu->item(QStringLiteral("MENUHelp")))
        a->setText(edition.addAppName(Locales::kMENUHelpManual2()));
    return true;
}

// 4. Splash for about a second. It goes once shown, not later from a queue: a re-open may have
// made it the active window just as it closed.
bool showSplash(StartRun&)
{
    if (StartupHooks::showSplash()) {
        EISplashScreenWD::instance()->ShowModal();
        EISplashScreenWD::destroyInstance();
    }
    return true;
}

// 5. Colours.
bool setColours(StartRun&)
{
    Globals::setBaseColors();
    return true;
}

// 6. Database engine.
bool startEngine(StartRun& r)
{
    const qint64 cache = StartupHooks::startEngine() ? StartupHooks::startEngine()(StartupHooks::kEngineCacheBytes) : 0;
    if (cache > 0) {
        r.app.setProperty(kEngineProperty, true);
        return true;
    }
    App::showMessageBox(Locales::kSorryValentinaWasNotInitializedTEXT(),
                        Locales::kSorryValentinaWasNotInitializedTEXT2() + QStringLiteral(" (0)"), 0,
                        Locales::kSorryValentinaWasNotInitializedBTN());
    return false;
}

// 7. The mini window's icon takes its shape.
bool shapeMiniWindowIcon(StartRun&)
{
    if (QPixmap* icon = Catalogue::Icona_Italiano())
        Catalogue::applyMask(icon, Catalogue::AppIconMask());
    return true;
}

// 8. Speech synthesiser (none when speech is unavailable).
bool makeSpeech(StartRun& r)
{
    if (!r.app.theSpeech && StartupHooks::createSpeech())
        r.app.theSpeech = StartupHooks::createSpeech()(&r.app);
    return true;
}

// 11. Module lists.
bool makeModuleLists(StartRun&)
{
    Globals::seldict2 = std::make_shared<PrefsIntArray>();
    Globals::unfoundWord = std::make_shared<PrefStringArray>();
    Globals::kStartupFileNAME = QString::fromLatin1(kStartupFile);
    return true;
}

// 12. The main window opens.
bool openMainWindow(StartRun& r)
{
    App& app = r.app;
    r.window = MainWindow::instance();
    r.window->setServices({app.prefs, app.AppType, app.percorsoDB, app.EIFolder2, &r.supportFolder});
    return r.window->Show();
}

// 13. First run: a word to start with.
bool offerAFirstWord(StartRun& r)
{
    if (r.firstRun) {
        r.window->setSearchFieldText(QStringLiteral("apple"));
        r.window->setKindOfSearch(0);
        r.window->selectAllSearchField();
    }
    return true;
}

// The main window's speech channel: the default voice on the first run (made with its settings),
// else the stored voice at the stored rate.
void giveTheWindowItsVoice(StartRun& r)
{
    SpeechSynthesizer* speech = r.app.theSpeech;
    if (!speech)
        return;
    std::unique_ptr<SpeechChannel> channel = std::move(r.firstRunChannel);
    if (!r.firstRun) {
        const NuvrikPrefs* prefs = r.app.prefs;
        const double rate = prefs->getDblValue(key(PrefKeys::VOICErate));
        const bool rateUsable = std::isfinite(rate) && rate >= 1 && rate <= 1000;
        channel = SpeechOutput::makeChannel(
            speech, SpeechOutput::Setting{prefs->getIntValue(key(PrefKeys::VOICEindex)), rateUsable ? int(rate) : 0});
    }
    r.window->setSpeechVoice(std::move(channel));
}

// 14. Settings.
bool applySettings(StartRun& r)
{
    if (!r.firstRun) {
        Globals::seldict2 = r.app.prefs->getIntArrValue(key(PrefKeys::selectedDictionaries));
        Globals::unfoundWord = r.app.prefs->getStringArrValue(key(PrefKeys::UnfoundedWords));
    } else {
        AppearanceModule::SetThemeProperties(QString());
    }
    giveTheWindowItsVoice(r);
    // Entry suggestions: the result view's modify-entry links open the sheet.
    setUpSuggestions(&r.app, r.window);
    return true;
}

// 15. Launch step: fills the dictionary chooser once the event loop runs.
bool queueTheLaunchStep(StartRun& r)
{
    QTimer::singleShot(0, &r.app, [] { CheckPlugins_Run(); });
    return true;
}

// 16. Update timer and the daily check.
bool startUpdateChecks(StartRun& r)
{
    App& app = r.app;
    if (!app.updateChecks) {
        UpdateContext u{&systemHttpClient(), &systemClock(), app.prefs, &app.updateCheckInProgress,
                        UpdateSite::publisher(),
                        app.AppType->ApplicationName, app.AppType->version, app.AppType->versionCheckingTag,
                        &VersionCheckResultsWD::present};
        app.updateChecks = new UpdateChecks(std::move(u), &app);
        app.CheckTimer = new QtRepeatingTimer(DeveloperSettings::updateTimerMs(), &app);
        app.updateChecks->attachTimer(app.CheckTimer);
        // A check under way is dropped when the quit begins, and none starts after it.
        QObject::connect(app.quitControl(), &QuitControl::quitting, app.updateChecks, &UpdateChecks::stop);
    }
    app.CheckTimer->setMode(app.prefs->getBoolValue(key(PrefKeys::AutoCheckForUpdates)) ? RepeatingTimer::Repeating
                                                                                        : RepeatingTimer::Off);
    bindPreferencesWindow(&app);
    return true;
}

// Start-up's steps, in order.
using StartStep = bool (*)(StartRun&);
constexpr StartStep kStartSteps[] = {
    takeEditionRecord, checkDatabase, nameMenuItems, showSplash, setColours, startEngine, shapeMiniWindowIcon,
    makeSpeech, prepareFolders, openPreferences, makeModuleLists, openMainWindow, offerAFirstWord, applySettings,
    queueTheLaunchStep, startUpdateChecks,
};

} // namespace

bool App::Event_Open()
{
    setProperty(kStartedProperty, false);
    // The lists the run keeps are made by its own steps (none before the store).
    Globals::seldict2.reset();
    Globals::unfoundWord.reset();
    setQuitOnLastWindowClosed(false);
    // Texts are looked up in the interface language from here on; the menu bar is built
    // (with its Window menu) on its first use below.
    selectInterfaceLanguage();
    WindowMenuItem::registerWithMenuBar();
    if (!property("dictThemeWatcher").toBool()) {
        AppearanceModule::installChangeWatcher();
        setProperty("dictThemeWatcher", true);
    }
    StartSteps::bindApplicationMenuHandlers(this);
    // The Quit item (from every window) asks the owner of the program's end.
    Menu::instance()->setQuitControl(quitControl());

    findSupportFolder();

    // The steps run in order; one that returns false ends the run. A quit under way (taken up
    // in a step's message box or in the splash's loop) ends start-up before the next step: the
    // end comes at once, saving what the steps done so far hold, as at any end.
    StartRun run{*this, m_lockedFolder, m_lockedPrefs, m_supportFolder, m_supportMissing};
    for (const StartStep step : kStartSteps)
        if (!step(run) || quitControl()->isQuitting())
            return false;

    // From here on the last visible window closed (of any kind) ends the program as Quit does,
    // and the quit's end closes the windows before the loop ends.
    connect(WindowStack::instance(), &WindowStack::lastWindowClosed, quitControl(), &QuitControl::lastWindowClosed,
            Qt::UniqueConnection);
    connect(quitControl(), &QuitControl::ending, this, &App::closeWindowsForQuit, Qt::UniqueConnection);
    return true;
}
