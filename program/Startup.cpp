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

QString App::editionPreferencesFolder()
{
    return QDir(Folders::preferencesFolder()).filePath(QString::fromLatin1(kMakerFolder) + u'/' + AppTypeConst().DictTypeE
                                                       + QStringLiteral(" Dict"));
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

    // What the steps hand on to later ones.
    QString makerPrefs, makerSupport;
    FolderHandle prefsFolder;
    MainWindow* w = nullptr;
    bool firstRun = false;
    // The main window's speech channel, made with the first run's settings.
    std::unique_ptr<SpeechChannel> firstRunChannel;

    // The steps run in order; one that returns false ends the run. A quit under way (taken up
    // in a step's message box or in the splash's loop) ends start-up before the next step: the
    // end comes at once, saving what the steps done so far hold, as at any end.
    const std::function<bool()> steps[] = {
        // 1. Edition record.
        [&] {
            delete AppType;
            AppType = new AppTypeConst();
            // Window titles and message boxes name the program, never its executable.
            setApplicationName(AppType->ApplicationName);
            return true;
        },
        // 2. The dictionary database, read only; a file that cannot be opened ends the run.
        [&] {
            percorsoDB = QDir(Folders::resourcesFolder()).filePath(QString::fromLatin1(kDatabaseFile));
            if (!QFileInfo(percorsoDB).isFile()) {
                Alerts::messageDialog(0, QStringLiteral("No Dict available!"), Locales::kSorryNoAvailableDictsQuitBTN());
                return false;
            }
            try {
                EIdb probe;
                probe.Open(percorsoDB);
            } catch (const DatabaseError& e) {
                Alerts::messageBox(QStringLiteral("No Dict available!"), e.message(), 0,
                                   Locales::kSorryNoAvailableDictsQuitBTN());
                return false;
            }
            return true;
        },
        // 3. Menu texts with the application name.
        [&] {
            Menu* menu = Menu::instance();
            if (QAction* a = menu->item(QStringLiteral("MENUAppleAboutThisApplication")))
                a->setText(AppType->addAppName(Locales::kMENUApple()));
            if (QAction* a = menu->item(QStringLiteral("MENUFileChiudiProgramma")))
                a->setText(AppType->addAppName(Locales::kMENUFileQuit()));
            if (QAction* a = menu->item(QStringLiteral("MENUHelp")))
                a->setText(AppType->addAppName(Locales::kMENUHelpManual2()));
            return true;
        },
        // 4. Splash for about a second. It goes once shown, not later from a queue: a re-open
        // may have made it the active window just as it closed.
        [&] {
            if (StartupHooks::showSplash()) {
                EISplashScreenWD::instance()->ShowModal();
                EISplashScreenWD::destroyInstance();
            }
            return true;
        },
        // 5. Colours.
        [&] {
            Globals::setBaseColors();
            return true;
        },
        // 6. Database engine.
        [&] {
            const qint64 cache =
                StartupHooks::startEngine() ? StartupHooks::startEngine()(StartupHooks::kEngineCacheBytes) : 0;
            if (cache > 0) {
                setProperty(kEngineProperty, true);
                return true;
            }
            showMessageBox(Locales::kSorryValentinaWasNotInitializedTEXT(),
                           Locales::kSorryValentinaWasNotInitializedTEXT2() + QStringLiteral(" (0)"), 0,
                           Locales::kSorryValentinaWasNotInitializedBTN());
            return false;
        },
        // 7. The mini window's icon takes its shape.
        [&] {
            if (QPixmap* icon = Catalogue::Icona_Italiano())
                Catalogue::applyMask(icon, Catalogue::AppIconMask());
            return true;
        },
        // 8. Speech synthesiser (none when speech is unavailable).
        [&] {
            if (!theSpeech && StartupHooks::createSpeech())
                theSpeech = StartupHooks::createSpeech()(this);
            return true;
        },
        // 9. Folders.
        [&] {
            const QString dictFolder = QFileInfo(editionPreferencesFolder()).fileName();
            makerPrefs = ensureFolder(Folders::preferencesFolder(), QString::fromLatin1(kMakerFolder));
            if (makerPrefs.isEmpty())
                return false;
            makerSupport = ensureFolder(Folders::applicationSupportFolder(), QString::fromLatin1(kMakerFolder));
            if (makerSupport.isEmpty())
                return false;
            EIFolder = ensureFolder(makerPrefs, dictFolder);
            if (EIFolder.isEmpty())
                return false;
            // The folder locked at start-up, not one that took its place since (the lock stays there).
            if (!m_lockedFolder.isEmpty() && FolderLock::identityOf(EIFolder) != m_lockedFolder) {
                showMessageBox(QStringLiteral("The preference folder \"%1\" was moved, replaced or deleted while the "
                                              "program started.").arg(QDir::toNativeSeparators(EIFolder)),
                               QString(), 0, Locales::kSorryNoAvailableDictsQuitBTN());
                return false;
            }
            EIFolder2 = ensureFolder(makerSupport, dictFolder);
            if (EIFolder2.isEmpty())
                return false;

            // New files of writes cut short (a crash, a power cut, an end in the middle of a write)
            // beside the program's own files go, and beside the files of its own that they link to,
            // and so does a link tree a first run was cut in the middle of; this is the only instance
            // running on them.
            // The store reads and writes only in the folder the program locked, wherever its path
            // leads later (without a lock, the folder at its path now).
            prefsFolder = m_lockedPrefs.isValid() ? FolderHandle::reopen(m_lockedPrefs.fd(), EIFolder)
                                                  : FolderHandle::open(EIFolder);
            NuvrikPrefs::removeLeftovers(prefsFolder, key(PrefKeys::kFileName), key(PrefKeys::kVersion));
            StartupPageFile::removeLeftovers(QDir(EIFolder2).filePath(QString::fromLatin1(kStartupFile)));
            LinkPages(EIFolder2, Globals::kAppType2(), &Catalogue::textPage).finishCutWrites();
            return true;
        },
        // 10. Preference store.
        [&] {
            delete prefs;
            prefs = new NuvrikPrefs(prefsFolder.reopen(), key(PrefKeys::kFileName), key(PrefKeys::kVersion));
            if (prefs->isDamaged()) {
                // What could not be read at all is kept aside rather than deleted; the message says where.
                const QString aside = prefs->setAsidePath();
                showMessageBox(Locales::kErrorPref(),
                               aside.isEmpty() ? QString()
                                               : QStringLiteral("It was kept as \"%1\".").arg(QDir::toNativeSeparators(aside)),
                               0, QString());
                delete prefs;
                prefs = nullptr;
                return false;
            }
            if (prefs->readResult() == PrefsReadResult::DamagedSetAside) {
                // The backup was damaged too: both files are kept aside and the run starts afresh.
                showMessageBox(Locales::kErrorPref(),
                               QStringLiteral("The damaged files were kept as \"%1\" and \"%2\"; the initial settings are "
                                              "used.")
                                   .arg(QDir::toNativeSeparators(prefs->setAsidePath()),
                                        QDir::toNativeSeparators(prefs->backupSetAsidePath())),
                               0, QString());
            }
            if (prefs->readResult() == PrefsReadResult::Unreplaceable || !prefs->canSave()) {
                // Something that is no preference file stands in its place and cannot be moved, or the
                // folder takes no new file (read-only, full): the run goes on with the settings read,
                // and the user knows their changes are not saved.
                showMessageBox(Locales::kPrefsNotSavedTEXT(),
                               QStringLiteral("\"%1\" cannot be read or replaced: changes to the settings cannot be "
                                              "saved.")
                                   .arg(QDir::toNativeSeparators(prefs->getFolderItem())),
                               0, QString());
            }
            dropUnreadableValues(prefs);
            bindSecondaryWindows(this);
            // A first run puts its initial settings in before anything is written, so that its
            // file is whole from its first write on: a run cut before that write is a first run
            // again, one cut after it is none.
            firstRun = prefs->isEmpty();
            if (firstRun) {
                prefs->setValue(key(PrefKeys::MainWDTextFont), QString::fromLatin1(PrefKeys::kFirstRunFont));
                prefs->setValue(key(PrefKeys::MainWDTextSize), PrefKeys::kFirstRunTextSize);
                prefs->setValue(key(PrefKeys::LastUpdateCheck), PrefDate(0.0));
                prefs->setValue(key(PrefKeys::AutoCheckForUpdates), true);
                // The default voice, its voice and rate stored.
                if (theSpeech)
                    firstRunChannel = SpeechOutput::makeChannel(theSpeech, std::nullopt);
                if (firstRunChannel) {
                    const SpeechOutput::Setting setting = SpeechOutput::settingOf(*theSpeech, *firstRunChannel);
                    prefs->setValue(key(PrefKeys::VOICEindex), qint32(setting.voiceIndex));
                    prefs->setValue(key(PrefKeys::VOICErate), double(setting.rate));
                }
            }
            prefs->writeToFile();
            // From here on the end stores the run's settings and writes them.
            setProperty(kStartedProperty, true);
            return true;
        },
        // 11. Module lists.
        [&] {
            Globals::seldict2 = std::make_shared<PrefsIntArray>();
            Globals::unfoundWord = std::make_shared<PrefStringArray>();
            Globals::kStartupFileNAME = QString::fromLatin1(kStartupFile);
            return true;
        },
        // 12. The main window opens.
        [&] {
            w = MainWindow::instance();
            w->setServices({prefs, AppType, percorsoDB, EIFolder2});
            return w->Show();
        },
        // 13. First run: a word to start with.
        [&] {
            if (firstRun) {
                w->setSearchFieldText(QStringLiteral("apple"));
                w->setKindOfSearch(0);
                w->selectAllSearchField();
            }
            return true;
        },
        // 14. Settings.
        [&] {
            if (!firstRun) {
                Globals::seldict2 = prefs->getIntArrValue(key(PrefKeys::selectedDictionaries));
                Globals::unfoundWord = prefs->getStringArrValue(key(PrefKeys::UnfoundedWords));
            } else {
                AppearanceModule::SetThemeProperties(QString());
            }

            // The main window's speech channel: the default voice on the first run (made with its
            // settings), else the stored voice at the stored rate.
            if (theSpeech) {
                std::unique_ptr<SpeechChannel> channel = std::move(firstRunChannel);
                if (!firstRun) {
                    const double rate = prefs->getDblValue(key(PrefKeys::VOICErate));
                    const bool rateUsable = std::isfinite(rate) && rate >= 1 && rate <= 1000;
                    channel = SpeechOutput::makeChannel(
                        theSpeech,
                        SpeechOutput::Setting{prefs->getIntValue(key(PrefKeys::VOICEindex)), rateUsable ? int(rate) : 0});
                }
                w->setSpeechVoice(std::move(channel));
            }

            // Entry suggestions: the result view's modify-entry links open the sheet.
            setUpSuggestions(this, w);
            return true;
        },
        // 15. Launch step: fills the dictionary chooser once the event loop runs.
        [&] {
            QTimer::singleShot(0, this, [] { CheckPlugins_Run(); });
            return true;
        },
        // 16. Update timer and the daily check.
        [&] {
            if (!updateChecks) {
                UpdateContext u{&systemHttpClient(), &systemClock(), prefs, &updateCheckInProgress,
                                UpdateSite::publisher(),
                                AppType->ApplicationName, AppType->version, AppType->versionCheckingTag,
                                &VersionCheckResultsWD::present};
                updateChecks = new UpdateChecks(std::move(u), this);
                CheckTimer = new QtRepeatingTimer(kUpdateTimerMs, this);
                updateChecks->attachTimer(CheckTimer);
                // A check under way is dropped when the quit begins, and none starts after it.
                connect(quitControl(), &QuitControl::quitting, updateChecks, &UpdateChecks::stop);
            }
            CheckTimer->setMode(prefs->getBoolValue(key(PrefKeys::AutoCheckForUpdates)) ? RepeatingTimer::Repeating
                                                                                        : RepeatingTimer::Off);
            bindPreferencesWindow(this);
            return true;
        },
    };
    for (const std::function<bool()>& step : steps)
        if (!step() || quitControl()->isQuitting())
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
    if (!prefs->writeToFile())
        EndWrites::failed(prefs->getFolderItem(), prefs->lastError());   // also before the file is written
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
