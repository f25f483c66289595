// Start-up and shut-down of the application object, its menu actions and re-open handling.
#include "program/App.h"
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

namespace {

const char* const kMakerFolder = "Nuvrik";
const char* const kDatabaseFile = "database_01.vdb";
const char* const kStartupFile = "Application Startup Settings Intel";
const char* const kHelpHost = "www.nuvrik.com";
constexpr int kUpdateTimerMs = 60000;

// The update timer's period: a minute, or DICT_UPDATE_TICK_MS (a second at least) for trials.
int updateTimerMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariable("DICT_UPDATE_TICK_MS").toInt(&ok);
    return ok && ms >= 1000 ? ms : kUpdateTimerMs;
}

// Set once start-up has made the preference store; shut-down stores and writes only then.
const char* const kStartedProperty = "dictStartupDone";
// Set while the database engine runs (from step 6 to shut-down).
const char* const kEngineProperty = "dictEngineStarted";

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

QString key(const char* k)
{
    return QString::fromLatin1(k);
}

// A folder inside parent, made when missing. Empty when it cannot be made (already reported).
QString ensureFolder(const QString& parent, const QString& name)
{
    const QString path = QDir(parent).filePath(name);
    QString whatToDo;
    const QString inTheWay = Folders::othersFolderInTheWay(path, &whatToDo);
    if (inTheWay.isEmpty() && Folders::makeFolder(path))
        return path;
    const QString quoted = u'"' + QDir::toNativeSeparators(path) + u'"';
    const QString heading = inTheWay.isEmpty()                ? QStringLiteral("The folder %1 could not be created.").arg(quoted)
                          : inTheWay.contains(quoted + u' ') ? inTheWay + u'.'
                                                              : QStringLiteral("The folder %1 cannot be made: %2.").arg(quoted, inTheWay);
    std::fprintf(stderr, "%s\n", qPrintable(whatToDo.isEmpty() ? heading : heading + u' ' + whatToDo));
    Alerts::messageBox(heading, whatToDo, 0, Locales::kSorryNoAvailableDictsQuitBTN());
    return QString();
}

// Drops each stored value that the getters of its key cannot read (a list where a number is
// read, a number where a list or a date is read): read as it stands, it would stop every start.
void dropUnreadableValues(NuvrikPrefs* p)
{
    auto isList = [](PrefKind k) { return k == PrefKind::IntList || k == PrefKind::StringList; };
    for (const PrefKeys::Info& info : PrefKeys::all()) {
        const QString k = QString::fromLatin1(info.key);
        if (!p->hasKey(k))
            continue;
        const PrefKind stored = prefKindOf(p->getVariantValue(k));
        const bool readable = info.kind == PrefKind::Date ? stored == PrefKind::Date
                            : isList(info.kind)           ? stored == info.kind
                                                          : !isList(stored);
        if (!readable)
            p->removeValue(k);
    }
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

void bindApplicationMenuHandlers(App* app)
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

// Hands the mini, About and credits windows what they use of the program, and makes Iconize
// (toolbar and Window menu) show the mini window.
void bindSecondaryWindows(App* app)
{
    WindowServices services;
    services.prefs = app->prefs;
    services.showMainWindow = [] {
        if (MainWindow* w = MainWindow::existing(); w && w->isOpened())
            w->Show();
    };
    services.hideMainWindow = [] {
        if (MainWindow* w = MainWindow::existing())
            w->hide();
    };
    services.miniWindowOpened = [app] { app->chiusura = true; };
    services.editionCode = Globals::kAppType2();
    services.applicationName = app->AppType ? app->AppType->ApplicationName : QString();
    services.shortVersion = !app->applicationVersion().isEmpty() ? app->applicationVersion()
                          : app->AppType                          ? app->AppType->version
                                                                  : QString();
    WindowServices::set(services);
    WindowMenuItem::setIconizeFunction(&IconizeWindow::iconize);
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

// What start-up's steps hand on to later ones.
struct StartRun
{
    App& app;
    // The identity of the preference folder the program locked, and that folder held open
    // (empty and invalid without the lock).
    const QByteArray& lockedFolder;
    const FolderHandle& lockedPrefs;
    // The support folder, held from the start of start-up on (from the folders' step on when
    // that makes it).
    FolderHandle& supportFolder;

    FolderHandle prefsFolder;
    MainWindow* window = nullptr;
    bool firstRun = false;
    // The main window's speech channel, made with the first run's settings.
    std::unique_ptr<SpeechChannel> firstRunChannel;
};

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

// 9a. The preference and support folders, made when missing; the preference folder must be the
// one locked at start-up, not one that took its place since (the lock stays there).
bool makeFolders(StartRun& r)
{
    const QString dictFolder = QFileInfo(App::editionPreferencesFolder()).fileName();
    const QString makerPrefs = ensureFolder(Folders::preferencesFolder(), QString::fromLatin1(kMakerFolder));
    if (makerPrefs.isEmpty())
        return false;
    const QString makerSupport = ensureFolder(Folders::applicationSupportFolder(), QString::fromLatin1(kMakerFolder));
    if (makerSupport.isEmpty())
        return false;
    r.app.EIFolder = ensureFolder(makerPrefs, dictFolder);
    if (r.app.EIFolder.isEmpty())
        return false;
    if (!r.lockedFolder.isEmpty() && FolderLock::identityOf(r.app.EIFolder) != r.lockedFolder) {
        App::showMessageBox(QStringLiteral("The preference folder \"%1\" was moved, replaced or deleted while the "
                                           "program started.").arg(QDir::toNativeSeparators(r.app.EIFolder)),
                            QString(), 0, Locales::kSorryNoAvailableDictsQuitBTN());
        return false;
    }
    r.app.EIFolder2 = ensureFolder(makerSupport, dictFolder);
    if (r.app.EIFolder2.isEmpty())
        return false;
    // The store reads and writes only in the folder the program locked, wherever its path leads
    // later (without a lock, the folder at its path now); the start-up page and the link pages
    // go only into the support folder held from now on.
    r.prefsFolder = r.lockedPrefs.isValid() ? FolderHandle::reopen(r.lockedPrefs.fd(), r.app.EIFolder)
                                            : FolderHandle::open(r.app.EIFolder);
    // Held from Event_Open on when it was there already; a folder that took its place since
    // takes nothing.
    if (!r.supportFolder.isValid())
        r.supportFolder = FolderHandle::open(r.app.EIFolder2);
    return true;
}

// 9b. New files of writes cut short (a crash, a power cut, an end in the middle of a write)
// beside the program's own files go, and beside the files of its own that they link to, and so
// does a link tree a first run was cut in the middle of; this is the only instance running on them.
void removeLeftoversOfCutWrites(StartRun& r)
{
    NuvrikPrefs::removeLeftovers(r.prefsFolder, key(PrefKeys::kFileName), key(PrefKeys::kVersion));
    StartupPageFile(r.supportFolder.reopen(), QString::fromLatin1(kStartupFile), QString(), 0).removeLeftovers();
    LinkPages(r.supportFolder.reopen(), Globals::kAppType2(), &Catalogue::textPage).finishCutWrites();
}

// 9. Folders.
bool prepareFolders(StartRun& r)
{
    if (!makeFolders(r))
        return false;
    removeLeftoversOfCutWrites(r);
    return true;
}

// 10a. The store reads the preference file; damage is said (a damaged file ends the run), and so
// is a file that cannot be saved.
bool readPreferences(StartRun& r)
{
    App& app = r.app;
    delete app.prefs;
    app.prefs = new NuvrikPrefs(r.prefsFolder.reopen(), key(PrefKeys::kFileName), key(PrefKeys::kVersion));
    NuvrikPrefs* prefs = app.prefs;
    if (prefs->isDamaged()) {
        // What could not be read at all is kept aside rather than deleted; the message says where.
        const QString aside = prefs->setAsidePath();
        App::showMessageBox(Locales::kErrorPref(),
                            aside.isEmpty() ? QString()
                                            : QStringLiteral("It was kept as \"%1\".").arg(QDir::toNativeSeparators(aside)),
                            0, QString());
        delete app.prefs;
        app.prefs = nullptr;
        return false;
    }
    if (prefs->readResult() == PrefsReadResult::DamagedSetAside) {
        // The backup was damaged too: both files are kept aside and the run starts afresh.
        App::showMessageBox(Locales::kErrorPref(),
                            QStringLiteral("The damaged files were kept as \"%1\" and \"%2\"; the initial settings are "
                                           "used.")
                                .arg(QDir::toNativeSeparators(prefs->setAsidePath()),
                                     QDir::toNativeSeparators(prefs->backupSetAsidePath())),
                            0, QString());
    }
    if (prefs->readResult() == PrefsReadResult::Unreplaceable || !prefs->canSave()) {
        // Something that is no preference file stands in its place and cannot be moved, or the
        // folder takes no new file (read-only, full): the run goes on with the settings read, and
        // the user knows their changes are not saved.
        App::showMessageBox(Locales::kPrefsNotSavedTEXT(),
                            QStringLiteral("\"%1\" cannot be read or replaced: changes to the settings cannot be saved.")
                                .arg(QDir::toNativeSeparators(prefs->getFolderItem())),
                            0, QString());
    }
    dropUnreadableValues(prefs);
    return true;
}

// 10b. A first run puts its initial settings in before anything is written, so that its file is
// whole from its first write on: a run cut before that write is a first run again, one cut after
// it is none.
void writeFirstSettings(StartRun& r)
{
    NuvrikPrefs* prefs = r.app.prefs;
    r.firstRun = prefs->isEmpty();
    if (r.firstRun) {
        prefs->setValue(key(PrefKeys::MainWDTextFont), QString::fromLatin1(PrefKeys::kFirstRunFont));
        prefs->setValue(key(PrefKeys::MainWDTextSize), PrefKeys::kFirstRunTextSize);
        prefs->setValue(key(PrefKeys::LastUpdateCheck), PrefDate(0.0));
        prefs->setValue(key(PrefKeys::AutoCheckForUpdates), true);
        // The default voice, its voice and rate stored.
        if (r.app.theSpeech)
            r.firstRunChannel = SpeechOutput::makeChannel(r.app.theSpeech, std::nullopt);
        if (r.firstRunChannel) {
            const SpeechOutput::Setting setting = SpeechOutput::settingOf(*r.app.theSpeech, *r.firstRunChannel);
            prefs->setValue(key(PrefKeys::VOICEindex), qint32(setting.voiceIndex));
            prefs->setValue(key(PrefKeys::VOICErate), double(setting.rate));
        }
    }
    prefs->writeToFile();
}

// 10. Preference store. Once it is read, the end stores the run's settings and writes them,
// also when a quit is taken up in one of this step's message boxes.
bool openPreferences(StartRun& r)
{
    if (!readPreferences(r))
        return false;
    bindSecondaryWindows(&r.app);
    writeFirstSettings(r);
    r.app.setProperty(kStartedProperty, true);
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
        app.CheckTimer = new QtRepeatingTimer(updateTimerMs(), &app);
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

namespace {
// The per-edition folder's path inside parent.
QString editionFolderIn(const QString& parent)
{
    return QDir(parent).filePath(QString::fromLatin1(kMakerFolder) + u'/' + AppTypeConst().DictTypeE + QStringLiteral(" Dict"));
}
} // namespace

QString App::editionPreferencesFolder()
{
    return editionFolderIn(Folders::preferencesFolder());
}

QString App::editionSupportFolder()
{
    return editionFolderIn(Folders::applicationSupportFolder());
}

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
    bindApplicationMenuHandlers(this);
    // The Quit item (from every window) asks the owner of the program's end.
    Menu::instance()->setQuitControl(quitControl());

    // The start-up page and the link pages go only into the support folder found now.
    m_supportFolder = FolderHandle::open(editionSupportFolder());

    // The steps run in order; one that returns false ends the run. A quit under way (taken up
    // in a step's message box or in the splash's loop) ends start-up before the next step: the
    // end comes at once, saving what the steps done so far hold, as at any end.
    StartRun run{*this, m_lockedFolder, m_lockedPrefs, m_supportFolder};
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

void App::Event_EnableMenuItems()
{
    Menu* menu = Menu::instance();
    menu->setItemEnabled(QStringLiteral("EditPaste"), true);
    menu->setItemEnabled(QStringLiteral("MENUFileChiudiProgramma"), true);
    menu->setItemEnabled(QStringLiteral("MENUAppleAboutThisApplication"), true);
    menu->setItemEnabled(QStringLiteral("MENUEditPreferences"), prefs != nullptr);
    menu->setItemEnabled(QStringLiteral("MenuFileCheckUpdates"), updateChecks && !updateCheckInProgress);
}

bool App::Event_HandleAppleEvent(const QString& eventClass, const QString& eventID)
{
    if (eventClass == QLatin1String("appr"))
        AppearanceModule::SetThemeProperties(eventID);
    if (eventClass == QLatin1String("aevt") && eventID == QLatin1String("rapp")) {
        MainWindow* w = MainWindow::existing();
        if (w && w->isOpened())
            w->Show();
        // A modal window open meanwhile is what takes the input: it comes in front of all.
        if (QWidget* modal = WindowPlace::frontModal())
            WindowPlace::bringToFront(modal);
        // Once the program has shrunk to its mini window, a re-open closes the mini window.
        if (chiusura) {
            if (IconizeWindow* mini = IconizeWindow::existing())
                mini->close();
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
