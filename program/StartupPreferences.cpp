// Start-up's preference store: read, damage said, the first run's settings written; and the
// windows that use the store handed it.
#include "program/App.h"
#include "program/StartRun.h"
#include "app/AppTypeConst.h"
#include "app/Globals.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/core/SpeechOutput.h"
#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefDate.h"
#include "settings/PrefKeys.h"
#include "windows/IconizeWindow.h"
#include "windows/WindowMenuItem.h"
#include "windows/WindowServices.h"

#include <QDir>

#include <optional>

using namespace StartupNames;

namespace {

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

} // namespace

// 10. Preference store. Once it is read, the end stores the run's settings and writes them,
// also when a quit is taken up in one of this step's message boxes.
bool StartSteps::openPreferences(StartRun& r)
{
    if (!readPreferences(r))
        return false;
    bindSecondaryWindows(&r.app);
    writeFirstSettings(r);
    r.app.setProperty(kStartedProperty, true);
    return true;
}
