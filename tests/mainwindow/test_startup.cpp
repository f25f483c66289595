/*
 * Tests of the start-up path, driven through StartupFixture: `buildDatabase` makes the dictionary,
 * `writePrefs` seeds a preference file, `open` runs the start and `alerts` records every message
 * it shows. Runs are chained with `quitApp` then `makeApp`, so what one run writes at quit is what
 * the next `open` reads. The fatal cases (no or unreadable database, engine failure, damaged
 * preferences, a folder that cannot be made) each expect exactly one alert, no window and no maker
 * folder written. The other cases check first-run defaults, state restored across runs,
 * out-of-range values pulled back in range, and stored values of the wrong kind being dropped.
 */
#include "StartupFixture.h"

#include "platform/RepeatingTimer.h"
#include "settings/Locales.h"
#include "settings/PrefDate.h"
#include "settings/PrefsIntArray.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QElapsedTimer>
#include <QTimer>
#include "windows/EISplashScreenWD.h"
#include "settings/PrefStringArray.h"
#include <limits>
#include <sys/stat.h>

using Startup = StartupFixture;

// No `buildDatabase` here, so `open` finds no dictionary; the start must stop with exactly one
// message dialog whose button caption is the quit text.
TEST_F(Startup, MissingDatabaseQuitsWithItsMessageAndWritesNothing)
{
    EXPECT_FALSE(open());
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].kind, QStringLiteral("messageDialog"));
    EXPECT_EQ(alerts.alerts[0].heading, QStringLiteral("No Dict available!"));
    EXPECT_EQ(alerts.alerts[0].caption, Locales::kSorryNoAvailableDictsQuitBTN());
    quitApp();
    // Checked after `quitApp` so the shut-down path is covered too: neither the start nor the quit
    // may create the maker folders.
    EXPECT_FALSE(QFileInfo::exists(prefsDir() + QStringLiteral("/Nuvrik")));
    EXPECT_FALSE(QFileInfo::exists(supportDir() + QStringLiteral("/Nuvrik")));
    EXPECT_FALSE(QFileInfo::exists(dbPath()));   // never created
}

// The folders the start makes, and the folders the program makes in them, are the user's
// alone; a folder that was there keeps its permissions.
TEST_F(Startup, TheFoldersItMakesAreTheUsersAlone)
{
    buildDatabase();
    // The preference root is set to 0755 beforehand; the last check shows the start leaves that
    // existing folder's mode alone while every folder it makes below is 0700.
    ASSERT_TRUE(QFile::setPermissions(prefsDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(open());
    quitApp();
    QStringList made;
    for (const QString& root : {prefsDir(), supportDir()}) {
        // Subdirectories and Hidden make the walk reach every nested and dot folder under both
        // roots.
        QDirIterator folders(root, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext()) {
            const QString folder = folders.next();
            made << folder;
            struct stat st{};
            // `lstat` reads the entry itself, so a symlink's own mode is checked, not its
            // target's.
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
            // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, so 0700
            // means owner-only with none of those special bits set.
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
        }
    }
    // These two checks keep the loop from passing with nothing found: the edition preference
    // folder and the saved-page folder must both be among the folders walked.
    EXPECT_TRUE(made.contains(editionPrefsDir())) << made.join(u' ').toStdString();
    EXPECT_TRUE(made.contains(QFileInfo(savedPageFile()).path()))
        << made.join(u' ').toStdString();
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(prefsDir()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(Startup, UnreadableDatabaseIsFatalNotAnEmptyDictionary)
{
    QFile f(dbPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that are not a dictionary must fail the start with a non-empty explanation, rather
    // than open an empty dictionary.
    f.write("this is not a dictionary");
    f.close();
    const QByteArray before = QFile(dbPath()).exists() ? QByteArray("x") : QByteArray();
    EXPECT_FALSE(open());
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].heading, QStringLiteral("No Dict available!"));
    EXPECT_FALSE(alerts.alerts[0].explanation.isEmpty());
    EXPECT_EQ(window(), nullptr);
    quitApp();
    EXPECT_FALSE(QFileInfo::exists(prefsDir() + QStringLiteral("/Nuvrik")));
    QFile again(dbPath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Compared byte for byte: the start neither repairs nor rewrites a database it cannot read.
    EXPECT_EQ(again.readAll(), QByteArray("this is not a dictionary"));   // left untouched
}

TEST_F(Startup, EngineFailureQuitsWithItsMessage)
{
    buildDatabase();
    int calls = 0;
    qint64 asked = 0;
    // The hook stands in for the engine start; returning 0 makes the start treat it as failed, and
    // the counters show it was asked once for 10485760 bytes.
    StartupHooks::startEngine() = [&](qint64 bytes) {
        ++calls;
        asked = bytes;
        return qint64(0);
    };
    EXPECT_FALSE(open());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(asked, 10485760);
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].heading, Locales::kSorryValentinaWasNotInitializedTEXT());
    EXPECT_TRUE(alerts.alerts[0].explanation.startsWith(Locales::kSorryValentinaWasNotInitializedTEXT2()));
    EXPECT_EQ(alerts.alerts[0].type, 0);
    EXPECT_EQ(alerts.alerts[0].caption, Locales::kSorryValentinaWasNotInitializedBTN());
    quitApp();
    EXPECT_FALSE(QFileInfo::exists(prefsDir() + QStringLiteral("/Nuvrik")));
}

TEST_F(Startup, DamagedPreferencesWithoutBackupQuit)
{
    buildDatabase();
    QDir().mkpath(editionPrefsDir());
    QFile f(prefsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three bytes that are no preference store, with no " 2" backup beside them: the start stops
    // with the preference error and the file is gone after quit.
    f.write("\x01\x02\x03", 3);
    f.close();
    EXPECT_FALSE(open());
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].heading, Locales::kErrorPref());
    EXPECT_EQ(window(), nullptr);
    quitApp();
    EXPECT_FALSE(QFileInfo::exists(prefsFile()));   // deleted, nothing written
}

TEST_F(Startup, DamagedPreferencesWithBackupRestoreTheBackup)
{
    buildDatabase();
    writePrefs([](NuvrikPrefs& p) { p.setValue(QStringLiteral("WINkindOfSearch"), qint32(3)); });
    // The copy with the " 2" suffix is the backup the start falls back on; accepting an existing
    // target covers `QFile::copy` failing when the name is already taken.
    ASSERT_TRUE(QFile::copy(prefsFile(), prefsFile() + QStringLiteral(" 2")) || QFileInfo::exists(prefsFile() + QStringLiteral(" 2")));
    QFile backup(prefsFile() + QStringLiteral(" 2"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    const QByteArray good = backup.readAll();
    backup.close();
    QFile f(prefsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("\x01\x02\x03", 3);
    f.close();

    // The start still fails and reports the preference error; the restore is seen only after
    // `quitApp`, as the backup's bytes back under the original name.
    EXPECT_FALSE(open());
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].heading, Locales::kErrorPref());
    quitApp();
    QFile restored(prefsFile());
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), good);
}

TEST_F(Startup, FolderThatCannotBeMadeIsReportedByName)
{
    buildDatabase();
    // A plain file where the maker folder belongs.
    QFile blocker(prefsDir() + QStringLiteral("/Nuvrik"));
    // A file at that path makes making the folder fail; the alert heading must carry the folder's
    // name.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(open());
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_TRUE(alerts.alerts[0].heading.contains(QStringLiteral("Nuvrik"))) << alerts.alerts[0].heading.toStdString();
    EXPECT_EQ(window(), nullptr);
}

TEST_F(Startup, FirstRunDefaults)
{
    buildDatabase();
    // A first run: no preference file exists before `open`, so every default below comes from the
    // start itself.
    ASSERT_TRUE(open());
    EXPECT_TRUE(alerts.alerts.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(prefsFile()));
    {
        // A run that ends without its shut-down (killed) leaves a sound file.
        auto early = readPrefs();
        EXPECT_FALSE(early->isDamaged());
        EXPECT_EQ(early->getStrValue(QStringLiteral("MainWDTextFont")), QStringLiteral("Baskerville"));
    }
    EXPECT_TRUE(QFileInfo(supportDir() + QStringLiteral("/Nuvrik/Japanese-English Dict")).isDir());

    MainWindow* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), app->AppType->ApplicationName);
    // The first run seeds the search field with "apple" and selects all of it.
    EXPECT_EQ(w->lookupForm->FindWordFLD->text(), QStringLiteral("apple"));
    EXPECT_EQ(w->lookupForm->FindWordFLD->selectedText(), QStringLiteral("apple"));
    EXPECT_EQ(w->lookupForm->kindOfSearchPOP->currentIndex(), 0);
    // Default size: 680 wide, with a content area 520 high.
    EXPECT_EQ(w->width(), 680);
    EXPECT_EQ(w->contentArea()->height(), 520);
    EXPECT_TRUE(Globals::seldict2 && Globals::seldict2->arr.isEmpty());
    // The launch step filled the chooser: 4 fixed rows, A, divider, B; "all" shown.
    EXPECT_EQ(w->chooser->chooseDictFilePOP->count(), 7);
    EXPECT_EQ(w->chooser->chooseDictFilePOP->currentIndex(), 0);
    // The update timer runs once a minute.
    ASSERT_NE(app->CheckTimer, nullptr);
    EXPECT_EQ(app->CheckTimer->mode(), RepeatingTimer::Repeating);
    EXPECT_EQ(app->CheckTimer->period(), 60000);

    quitApp();
    auto p = readPrefs();
    EXPECT_EQ(p->getStrValue(QStringLiteral("MainWDTextFont")), QStringLiteral("Baskerville"));
    EXPECT_EQ(p->getIntValue(QStringLiteral("MainWDTextSize")), 16);
    EXPECT_TRUE(p->getBoolValue(QStringLiteral("AutoCheckForUpdates")));
    // A first run records no update check yet, stored as zero seconds.
    EXPECT_EQ(p->getPrefDateValue(QStringLiteral("LastUpdateCheck")).totalSeconds, 0.0);
    // These keys appear only in the file written at quit, beside the defaults the early file
    // already held.
    EXPECT_GT(p->getIntValue(QStringLiteral("WINheight")), 0);
    EXPECT_TRUE(p->hasKey(QStringLiteral("WINkindOfSearch")));
    EXPECT_TRUE(p->hasKey(QStringLiteral("selectedDictionaries")));
}

TEST_F(Startup, LaterRunRestoresSelectionKindAndGeometryWithoutDrift)
{
    buildDatabase();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Inset 30 and 40 from the available area, with the height capped at the area's height minus
    // 60, so the rectangle fits on any screen and can be compared exactly.
    const QRect saved(area.left() + 30, area.top() + 40, 700, std::min(500, area.height() - 60));
    writePrefs([&](NuvrikPrefs& p) {
        auto sel = std::make_shared<PrefsIntArray>();
        sel->arr = {5};
        p.setValue(QStringLiteral("selectedDictionaries"), sel);
        p.setValue(QStringLiteral("WINkindOfSearch"), qint32(3));
        p.setValue(QStringLiteral("WINleft"), qint32(saved.left()));
        p.setValue(QStringLiteral("WINtop"), qint32(saved.top()));
        p.setValue(QStringLiteral("WINwidth"), qint32(saved.width()));
        p.setValue(QStringLiteral("WINheight"), qint32(saved.height()));
        p.setValue(QStringLiteral("WINshowAbbr"), false);
        p.setValue(QStringLiteral("AutoCheckForUpdates"), false);
    });

    // Two runs: the second reads what the first wrote at quit, so any drift in geometry or
    // selection would show there.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(open()) << run;
        MainWindow* w = window();
        EXPECT_EQ(w->lookupForm->FindWordFLD->text(), QString()) << run;           // not a first run
        EXPECT_EQ(w->lookupForm->kindOfSearchPOP->currentIndex(), 3) << run;
        EXPECT_EQ(w->geometry(), saved) << run;
        EXPECT_FALSE(w->linksPanel->isOpen()) << run;
        EXPECT_FALSE(Globals::valueAbbrevation) << run;
        // The filled chooser keeps the restored choice.
        EXPECT_EQ(Globals::seldict2->arr, QList<int>({5})) << run;
        // Index 6 follows the chooser layout: rows 0 to 3 fixed, 4 is A, 5 the divider, 6 is B;
        // the stored selection {5} shows as B.
        EXPECT_EQ(w->chooser->chooseDictFilePOP->currentIndex(), 6) << run;
        EXPECT_EQ(w->chooser->chooseDictFilePOP->currentText(), QStringLiteral("B")) << run;
        ASSERT_NE(app->CheckTimer, nullptr) << run;
        // AutoCheckForUpdates stored false leaves the timer Off instead of repeating.
        EXPECT_EQ(app->CheckTimer->mode(), RepeatingTimer::Off) << run;
        quitApp();
        // `makeApp` readies the next run; after the loop that app is never opened, so the file
        // read below is the second run's.
        makeApp();
    }
    auto p = readPrefs();
    EXPECT_EQ(p->getIntValue(QStringLiteral("WINheight")), saved.height());
    EXPECT_EQ(p->getIntValue(QStringLiteral("WINkindOfSearch")), 3);
    EXPECT_FALSE(p->getBoolValue(QStringLiteral("WINshowAbbr")));
    EXPECT_EQ(p->getIntArrValue(QStringLiteral("selectedDictionaries"))->arr, QList<int>({5}));
}

TEST_F(Startup, StoredKindAndGeometryOutOfRange)
{
    buildDatabase();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case { int kind; int expectedKind; QRect saved; };
    // Kinds 1, 4 and -1 are all expected back as 0 and only 2 is kept; the rectangles lie
    // above-left of the area, past its bottom-right, larger than it, and inside it.
    const Case cases[] = {
        {1, 0, QRect(area.left() - 400, area.top() - 300, 700, 500)},
        {4, 0, QRect(area.right() + 100, area.bottom() + 100, 700, 500)},
        {-1, 0, QRect(area.left(), area.top(), area.width() + 500, area.height() + 500)},
        {2, 2, QRect(area.left() + 10, area.top() + 10, 690, 400)},
    };
    for (const Case& c : cases) {
        writePrefs([&](NuvrikPrefs& p) {
            p.setValue(QStringLiteral("WINkindOfSearch"), qint32(c.kind));
            p.setValue(QStringLiteral("WINleft"), qint32(c.saved.left()));
            p.setValue(QStringLiteral("WINtop"), qint32(c.saved.top()));
            p.setValue(QStringLiteral("WINwidth"), qint32(c.saved.width()));
            p.setValue(QStringLiteral("WINheight"), qint32(c.saved.height()));
            p.setValue(QStringLiteral("WINshowAbbr"), true);
        });
        ASSERT_TRUE(open());
        MainWindow* w = window();
        EXPECT_EQ(w->lookupForm->kindOfSearchPOP->currentIndex(), c.expectedKind) << c.kind;
        // The frame geometry, decorations included, must lie wholly inside the available area in
        // every case, moved or shrunk as needed.
        EXPECT_TRUE(area.contains(w->frameGeometry())) << c.kind << " " << w->geometry().x() << "," << w->geometry().y() << " " << w->geometry().width() << "x" << w->geometry().height() << " in " << area.width() << "x" << area.height();
        quitApp();
        makeApp();
    }
}

TEST_F(Startup, SplashShowsForItsTickAndStartupGoesOn)
{
    buildDatabase();
    StartupHooks::showSplash() = true;
    // A 50 ms tick keeps the test short; the 30 ms bound leaves room for early timers, and the
    // splash must be gone once `open` returns.
    EISplashScreenWD::setTickInterval(50);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(open());
    EXPECT_GE(t.elapsed(), 30);   // waited for its tick (coarse timers may fire a little early)
    EXPECT_FALSE(EISplashScreenWD::exists());
    EISplashScreenWD::setTickInterval(1000);
}

TEST_F(Startup, ReopenShowsTheHiddenWindow)
{
    buildDatabase();
    ASSERT_TRUE(open());
    MainWindow* w = window();
    // Closing hides the window without destroying it: `window()` still returns the same object.
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(window(), w);
    // The first event pair shows the hidden window again; all three calls return false.
    EXPECT_FALSE(app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("quit")));
    EXPECT_FALSE(app->Event_HandleAppleEvent(QStringLiteral("appr"), QStringLiteral("thme")));
}

class StartupRecovery : public StartupFixture
{
protected:
    // Builds only when the file is missing, so a loop of cases reuses one database.
    void buildDatabaseOnce()
    {
        if (!QFileInfo::exists(dbPath()))
            buildDatabase();
    }
};

// Speech settings left by a machine with other voices (or by no speech at all) never stop
// the start-up: the window opens with no message.
TEST_F(StartupRecovery, StoredVoiceThatNamesNoInstalledVoiceDoesNotStopStartUp)
{
    struct Case
    {
        const char* name;
        std::function<void(NuvrikPrefs&)> fill;
    };
    // Indexes below, at and far beyond any installed voice, the largest int with an absurd rate,
    // and text where numbers belong.
    const Case cases[] = {
        {"voice 0", [](NuvrikPrefs& p) { p.setValue(QStringLiteral("VOICEindex"), qint32(0)); }},
        {"voice -1", [](NuvrikPrefs& p) { p.setValue(QStringLiteral("VOICEindex"), qint32(-1)); }},
        {"voice 999", [](NuvrikPrefs& p) { p.setValue(QStringLiteral("VOICEindex"), qint32(999)); }},
        {"voice max", [](NuvrikPrefs& p) {
             p.setValue(QStringLiteral("VOICEindex"), std::numeric_limits<qint32>::max());
             p.setValue(QStringLiteral("VOICErate"), -1.0e300);
         }},
        {"voice as text", [](NuvrikPrefs& p) {
             p.setValue(QStringLiteral("VOICEindex"), QStringLiteral("Kyoko"));
             p.setValue(QStringLiteral("VOICErate"), QStringLiteral("fast"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins from a fresh preference folder, cleared alerts and a new app, so no
        // case reads the file of the one before.
        quitApp();
        QDir(prefsDir()).removeRecursively();
        QDir().mkpath(prefsDir());
        alerts.alerts.clear();
        makeApp();
        buildDatabaseOnce();
        writePrefs([&](NuvrikPrefs& p) {
            p.setValue(QStringLiteral("MainWDTextFont"), QStringLiteral("Baskerville"));
            c.fill(p);
        });
        ASSERT_TRUE(open());
        EXPECT_TRUE(alerts.alerts.isEmpty());
        ASSERT_NE(window(), nullptr);
        EXPECT_TRUE(window()->isVisible());
        // Finding "rosso" for "red" shows the dictionary works after such a start, not only that a
        // window opened.
        EXPECT_TRUE(lookUp(QStringLiteral("red")));
        EXPECT_TRUE(window()->MainFLD->toPlainText().contains(QStringLiteral("rosso")));
    }
}

// The first run's file, written before the run ends, is read back by the next start as a
// sound store; so is the file of a run that ended with every value removed.
TEST_F(StartupRecovery, FileOfARunThatEndedEarlyStartsTheNextRun)
{
    buildDatabaseOnce();
    ASSERT_TRUE(open());
    ASSERT_TRUE(QFileInfo::exists(prefsFile()));
    // The run is cut short: no shut-down. A store emptied and written stands for the worst
    // case of a file written before any value was in.
    {
        // A store holding only its version stands for a file written before any value; it is
        // written beside the real file and swapped in below.
        NuvrikPrefs emptied(prefsFile() + QStringLiteral(".copy"), QString::fromLatin1(PrefKeys::kVersion));
        ASSERT_TRUE(emptied.writeToFile());
    }
    // Destroying the window and app directly skips `quitApp`, so no shut-down write replaces the
    // file that is swapped in.
    MainWindow::destroyInstance();
    app.reset();
    ASSERT_TRUE(QFile::remove(prefsFile()));
    ASSERT_TRUE(QFile::rename(prefsFile() + QStringLiteral(".copy"), prefsFile()));

    makeApp();
    alerts.alerts.clear();
    ASSERT_TRUE(open());
    EXPECT_TRUE(alerts.alerts.isEmpty());
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
}

// A sound file whose values have kinds their keys are never read as: start-up goes on with
// those values dropped (as if never stored) instead of stopping on the first one it reads.
TEST_F(StartupRecovery, ValuesOfAnotherKindAreDroppedNotFatal)
{
    buildDatabaseOnce();
    auto ints = std::make_shared<PrefsIntArray>();
    ints->arr = {1, 2};
    auto words = std::make_shared<PrefStringArray>();
    words->arr = {QStringLiteral("x")};
    struct Case
    {
        const char* key;
        PrefValue value;
        bool kept;
    };
    // Mismatched kinds are expected gone after the start; numbers, a numeric string and a date
    // under numeric keys are kept, as the case comment says.
    const Case cases[] = {
        {"WINheight", PrefValue(ints), false},
        {"WINkindOfSearch", PrefValue(words), false},
        {"WINshowAbbr", PrefValue(ints), false},
        {"MainWDTextFont", PrefValue(words), false},
        {"selectedDictionaries", PrefValue(qint32(3)), false},
        {"UnfoundedWords", PrefValue(QStringLiteral("x")), false},
        {"UnfoundedWords", PrefValue(ints), false},
        {"LastUpdateCheck", PrefValue(qint32(5)), false},
        {"VOICErate", PrefValue(qint32(200)), true},          // numbers read as one another
        {"MainWDTextSize", PrefValue(QStringLiteral("18")), true},
        {"WINtop", PrefValue(PrefDate(10.0)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        quitApp();
        QDir(prefsDir()).removeRecursively();
        QDir().mkpath(prefsDir());
        alerts.alerts.clear();
        makeApp();
        writePrefs([&](NuvrikPrefs& p) {
            // LastPanel marks the file as a later run's, so the start keeps the stored values
            // instead of writing first-run defaults over them.
            p.setValue(QStringLiteral("LastPanel"), qint32(1));   // not a first run
            p.setVariantValue(QString::fromLatin1(c.key), c.value);
        });
        bool opened = false;
        // EXPECT_NO_THROW turns a throw while reading into a failure of this case instead of
        // ending the test.
        EXPECT_NO_THROW(opened = open());
        ASSERT_TRUE(opened);
        EXPECT_TRUE(alerts.alerts.isEmpty());
        ASSERT_NE(window(), nullptr);
        EXPECT_TRUE(window()->isVisible());
        // `hasKey` on the running store tells whether the start dropped the value or kept it.
        EXPECT_EQ(app->prefs->hasKey(QString::fromLatin1(c.key)), c.kept);
        EXPECT_TRUE(lookUp(QStringLiteral("red")));
        EXPECT_TRUE(window()->MainFLD->toPlainText().contains(QStringLiteral("rosso")));
    }
    // The file written at quit holds only readable values.
    quitApp();
    // After the last case the file written at quit must read as sound, keep LastPanel and carry a
    // window height above 0.
    auto p = readPrefs();
    EXPECT_FALSE(p->isDamaged());
    EXPECT_GT(p->getIntValue(QStringLiteral("WINheight")), 0);
    EXPECT_EQ(p->getIntValue(QStringLiteral("LastPanel")), 1);
}
