// Start-up with damaged or hostile stored state: preference files, database files, stored
// geometry and text sizes.
#include "StartupFixture.h"
#include "StderrCapture.h"
#include "../platform/FileSizeLimit.h"

#include "app/Catalogue.h"
#include "links/LinkPages.h"
#include "platform/MacRoman.h"
#include "platform/SafeFile.h"
#include "platform/Database.h"
#include "settings/Locales.h"
#include "app/QuitControl.h"
#include "windows/EISplashScreenWD.h"
#include "app/WindowPlace.h"
#include "platform/widgets/WidgetAlertSink.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <functional>
#include <limits>
#include <optional>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using StartupFaults = StartupFixture;

namespace {
bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The one message at start says the settings cannot be saved, and asks for no relaunch: the
// run goes on.
void expectSettingsCannotBeSaved(const auto& alerts)
{
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].heading, Locales::kPrefsNotSavedTEXT());
    EXPECT_FALSE(alerts[0].heading.contains(QStringLiteral("relaunch")));
    EXPECT_TRUE(alerts[0].explanation.contains(QStringLiteral("cannot be saved"))) << alerts[0].explanation.toStdString();
}
} // namespace

TEST_F(StartupFaults, DamagedPreferencesAndBackupStartAsFirstRun)
{
    buildDatabase();
    QDir().mkpath(editionPrefsDir());
    const QString backup = prefsFile() + QStringLiteral(" 2");
    ASSERT_TRUE(putBytes(prefsFile(), QByteArray("\x01\x02\x03", 3)));
    ASSERT_TRUE(putBytes(backup, QByteArray("\x04\x05", 2)));

    ASSERT_TRUE(open());
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].heading, Locales::kErrorPref());
    EXPECT_TRUE(alerts.alerts[0].explanation.contains(NuvrikPrefs::damagedPath(prefsFile())));
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->lookupForm->FindWordFLD->text(), QStringLiteral("apple"));  // a first run
    quitApp();

    EXPECT_EQ(fileBytes(NuvrikPrefs::damagedPath(prefsFile())), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(fileBytes(NuvrikPrefs::damagedPath(backup)), QByteArray("\x04\x05", 2));
    auto p = readPrefs();
    EXPECT_EQ(p->readResult(), PrefsReadResult::Loaded);
    EXPECT_EQ(p->getIntValue(QString::fromLatin1(PrefKeys::MainWDTextSize)), 16);

    // The next start is an ordinary one, without a message.
    makeApp();
    alerts.alerts.clear();
    ASSERT_TRUE(open());
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

// A preference file that is no file (a FIFO here) is set aside: the start says so once and ends,
// and the next start runs on the backup's settings.
TEST_F(StartupFaults, PreferenceFileThatIsNoFileGivesWayToTheBackup)
{
    buildDatabase();
    writePrefs([](NuvrikPrefs& p) { p.setValue(QStringLiteral("WINkindOfSearch"), qint32(3)); });
    const QString backup = prefsFile() + QStringLiteral(" 2");
    ASSERT_TRUE(QFile::rename(prefsFile(), backup));
    ASSERT_EQ(::mkfifo(QFile::encodeName(prefsFile()).constData(), 0600), 0);

    EXPECT_FALSE(open());
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].heading, Locales::kErrorPref());
    EXPECT_TRUE(alerts.alerts[0].explanation.contains(NuvrikPrefs::damagedPath(prefsFile())));
    quitApp();
    EXPECT_TRUE(QFileInfo(prefsFile()).isFile());

    makeApp();
    alerts.alerts.clear();
    ASSERT_TRUE(open());
    EXPECT_TRUE(alerts.alerts.isEmpty());
    EXPECT_EQ(window()->kindOfSearch(), 3);
}

// A folder in the file's place cannot be replaced: the run goes on with the backup's settings
// and the user is told that changes cannot be saved.
TEST_F(StartupFaults, PreferenceFolderLeavesTheSettingsUnsavedAndSaysSo)
{
    buildDatabase();
    writePrefs([](NuvrikPrefs& p) { p.setValue(QStringLiteral("WINkindOfSearch"), qint32(3)); });
    ASSERT_TRUE(QFile::rename(prefsFile(), prefsFile() + QStringLiteral(" 2")));
    ASSERT_TRUE(QDir().mkdir(prefsFile()));

    ASSERT_TRUE(open());
    expectSettingsCannotBeSaved(alerts.alerts);
    EXPECT_EQ(window()->kindOfSearch(), 3);
    quitApp();
    EXPECT_TRUE(QFileInfo(prefsFile()).isDir());
}

// A second start with damaged files keeps those the first start set aside, and says where the
// new ones went.
TEST_F(StartupFaults, EarlierDamagedPreferenceFilesAreKept)
{
    buildDatabase();
    QDir().mkpath(editionPrefsDir());
    const QString backup = prefsFile() + QStringLiteral(" 2");
    const QList<QByteArray> damaged{QByteArray("\x01\x02\x03", 3), QByteArray("\x07\x08\x09", 3)};
    for (int i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(putBytes(prefsFile(), damaged[i]));
        ASSERT_TRUE(putBytes(backup, QByteArray("\x04\x05", 2)));
        if (!app)
            makeApp();
        alerts.alerts.clear();
        ASSERT_TRUE(open());
        ASSERT_EQ(alerts.alerts.size(), 1);
        EXPECT_TRUE(alerts.alerts[0].explanation.contains(NuvrikPrefs::damagedPath(prefsFile(), i + 1)));
        EXPECT_TRUE(alerts.alerts[0].explanation.contains(NuvrikPrefs::damagedPath(backup, i + 1)));
        quitApp();
    }
    EXPECT_EQ(fileBytes(NuvrikPrefs::damagedPath(prefsFile())), damaged[0]);
    EXPECT_EQ(fileBytes(NuvrikPrefs::damagedPath(prefsFile(), 2)), damaged[1]);
    EXPECT_EQ(fileBytes(NuvrikPrefs::damagedPath(backup, 2)), QByteArray("\x04\x05", 2));
}

// Damaged files that cannot be set aside (every set-aside name taken) are never deleted: they
// stay, the run starts with the initial settings and the user is told they cannot be saved.
TEST_F(StartupFaults, DamagedPreferencesThatCannotBeSetAsideAreKept)
{
    buildDatabase();
    QDir().mkpath(editionPrefsDir());
    const QString backup = NuvrikPrefs::backupPathOf(prefsFile());
    const QByteArray damaged("\x01\x02\x03", 3);
    const QByteArray damagedBackup("\x04\x05", 2);
    ASSERT_TRUE(putBytes(prefsFile(), damaged));
    ASSERT_TRUE(putBytes(backup, damagedBackup));
    for (const QString& file : {prefsFile(), backup})
        for (int n = 1; n <= NuvrikPrefs::kMaxSetAside; ++n)
            ASSERT_TRUE(putBytes(NuvrikPrefs::damagedPath(file, n), "earlier"));

    ASSERT_TRUE(open());
    expectSettingsCannotBeSaved(alerts.alerts);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->lookupForm->FindWordFLD->text(), QStringLiteral("apple"));  // the initial settings
    quitApp();
    EXPECT_EQ(fileBytes(prefsFile()), damaged);
    EXPECT_EQ(fileBytes(backup), damagedBackup);
}

// New files that writes cut short left beside the preference file, its backup and the saved
// start-up page are removed at start, and so is the new link tree of a first run cut while it
// wrote the pages; nothing else is. The start then writes the whole link tree.
TEST_F(StartupFaults, LeftoversOfCutWritesAreRemovedAtStart)
{
    buildDatabase();
    writePrefs([](NuvrikPrefs& p) { p.setValue(QStringLiteral("WINkindOfSearch"), qint32(3)); });
    const QString support = QFileInfo(savedPageFile()).path();
    QDir().mkpath(support);
    const QStringList leftovers{prefsFile() + QStringLiteral(".safefile-a1B2c3"),
                                NuvrikPrefs::backupPathOf(prefsFile()) + QStringLiteral(".safefile-d4E5f6"),
                                savedPageFile() + QStringLiteral(".safefile-g7H8i9"),
                                support + QStringLiteral("/Links.safefolder-j1K2l3/English/01.txt"),
                                support + QStringLiteral("/Links.safefolder-j1K2l3/English/02.txt")};
    const QStringList others{prefsFile() + QStringLiteral(".a1B2c3"), editionPrefsDir() + QStringLiteral("/notes.safefile-a1B2c3"),
                             support + QStringLiteral("/Links.safefolder-j1K2l/English/01.txt")};
    for (const QString& file : leftovers + others) {
        QDir().mkpath(QFileInfo(file).path());
        ASSERT_TRUE(putBytes(file, "partial"));
    }

    ASSERT_TRUE(open());
    EXPECT_TRUE(alerts.alerts.isEmpty());
    EXPECT_EQ(window()->kindOfSearch(), 3);
    for (const QString& file : leftovers)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(support + QStringLiteral("/Links.safefolder-j1K2l3")));
    for (const QString& file : others)
        EXPECT_EQ(fileBytes(file), QByteArray("partial")) << file.toStdString();
    const QList<LinkPages::BuiltIn> pages = LinkPages::builtInPages(Globals::kAppType2());
    ASSERT_FALSE(pages.isEmpty());
    for (const LinkPages::BuiltIn& page : pages)
        EXPECT_EQ(fileBytes(support + QStringLiteral("/Links/") + page.folder + u'/' + page.file),
                  MacRoman::encode(Catalogue::textPage(page.id)) + '\n')
            << page.file.toStdString();
}

// The preference file, its backup and the saved page as symbolic links to files elsewhere: the
// new files that cut writes left beside those files are removed at start too, where the start
// writes through the link (a file of the program's own); beside a linked file that is not the
// program's (the page link ending at notes), nothing goes.
TEST_F(StartupFaults, LeftoversBesideLinkedFilesAreRemovedAtStart)
{
    buildDatabase();
    // Two runs: the second read makes the backup; the first lookup's page is saved.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(open());
        ASSERT_TRUE(lookUp(QStringLiteral("apple")));
        quitApp();
        makeApp();
    }
    QTemporaryDir elsewhere;
    const QString backup = NuvrikPrefs::backupPathOf(prefsFile());
    struct Linked { QString link; QString target; };
    const QList<Linked> linked{{prefsFile(), elsewhere.filePath(QStringLiteral("prefs"))},
                               {backup, elsewhere.filePath(QStringLiteral("backup"))},
                               {savedPageFile(), elsewhere.filePath(QStringLiteral("page"))}};
    for (const Linked& l : linked) {
        ASSERT_TRUE(QFile::rename(l.link, l.target)) << l.link.toStdString();
        ASSERT_TRUE(QFile::link(l.target, l.link));
    }
    const QString notesName = elsewhere.filePath(QStringLiteral("notes.safefile-a1B2c3"));

    for (const bool pageIsOwn : {true, false}) {
        SCOPED_TRACE(pageIsOwn ? "the page links to a saved page" : "the page links to notes");
        if (!pageIsOwn)
            ASSERT_TRUE(putBytes(linked[2].target, "user's notes"));
        QStringList removed, kept{notesName};
        for (const Linked& l : linked)
            (pageIsOwn || l.target != linked[2].target ? removed : kept) << l.target + QStringLiteral(".safefile-d4E5f6");
        for (const QString& file : removed + kept)
            ASSERT_TRUE(putBytes(file, "partial"));

        ASSERT_TRUE(open());
        EXPECT_TRUE(alerts.alerts.isEmpty());
        for (const QString& file : removed)
            EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        for (const QString& file : kept)
            EXPECT_EQ(fileBytes(file), QByteArray("partial")) << file.toStdString();
        for (const Linked& l : linked)
            EXPECT_TRUE(QFileInfo(l.link).isSymLink()) << l.link.toStdString();
        quitApp();
        makeApp();
    }
}


// Settings that cannot be saved (a full disk, a file-size limit, a read-only folder) are said to
// be so: once at start, with the message of a folder in the file's place, and on the terminal
// when the write at quit fails.
TEST_F(StartupFaults, SettingsThatCannotBeSavedAreSaidToBe)
{
    buildDatabase();
    writePrefs([](NuvrikPrefs& p) {
        p.setValue(QStringLiteral("WINkindOfSearch"), qint32(3));
        p.setValue(QStringLiteral("Padding"), QString(300, QLatin1Char('p')));
    });
    const QByteArray before = fileBytes(prefsFile());
    QString terminal;
    {
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.active());
        ASSERT_TRUE(open());
        expectSettingsCannotBeSaved(alerts.alerts);
        EXPECT_EQ(window()->kindOfSearch(), 3);
        window()->setKindOfSearch(0);
        StderrCapture capture;
        quitApp();
        terminal = capture.text();
    }
    EXPECT_TRUE(terminal.contains(QStringLiteral("could not be saved"))) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains(prefsFile())) << terminal.toStdString();
    EXPECT_EQ(fileBytes(prefsFile()), before);
    EXPECT_EQ(alerts.alerts.size(), 1);

    // Room again: the next start says nothing.
    makeApp();
    alerts.alerts.clear();
    ASSERT_TRUE(open());
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

TEST_F(StartupFaults, DatabaseWithoutTheDictionaryIsFatal)
{
    struct Case { const char* name; std::function<void(const QString&)> make; };
    const Case cases[] = {
        {"zero bytes", [](const QString& path) { ASSERT_TRUE(putBytes(path, QByteArray())); }},
        {"database of other tables", [](const QString& path) {
             Database db;
             db.create(path);
             db.exec(QStringLiteral("CREATE TABLE other (x INTEGER)"));
             db.close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dbPath());
        c.make(dbPath());
        const QByteArray before = fileBytes(dbPath());
        alerts.alerts.clear();
        EXPECT_FALSE(open());
        ASSERT_EQ(alerts.alerts.size(), 1);
        EXPECT_EQ(alerts.alerts[0].heading, QStringLiteral("No Dict available!"));
        EXPECT_EQ(alerts.alerts[0].caption, Locales::kSorryNoAvailableDictsQuitBTN());
        EXPECT_EQ(window(), nullptr);
        quitApp();
        EXPECT_EQ(fileBytes(dbPath()), before);  // left as it was
        makeApp();
    }
}

TEST_F(StartupFaults, StoredGeometryNearTheInt32LimitsIsFittedOnScreen)
{
    buildDatabase();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    constexpr qint32 kMax = std::numeric_limits<qint32>::max();
    constexpr qint32 kMin = std::numeric_limits<qint32>::min();
    struct Case { qint32 left, top, width, height; };
    const Case cases[] = {
        {kMax - 10, kMax - 10, 800, 600},
        {kMin, kMin, kMax, kMax},
        {10, 10, kMax, kMax},
        {kMax, 0, kMax, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
        writePrefs([&](NuvrikPrefs& p) {
            p.setValue(QStringLiteral("WINleft"), c.left);
            p.setValue(QStringLiteral("WINtop"), c.top);
            p.setValue(QStringLiteral("WINwidth"), c.width);
            p.setValue(QStringLiteral("WINheight"), c.height);
        });
        ASSERT_TRUE(open());
        EXPECT_TRUE(area.contains(window()->frameGeometry()));
        quitApp();
        makeApp();
    }
}

// A window system frames a window only once it is shown, after the stored place was set: the
// place is fitted again then, so the title bar is on the screen whatever shows the window.
TEST_F(StartupFaults, RestoredPlaceKeepsTheFrameOnTheScreenOnceShown)
{
    buildDatabase();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    constexpr qint32 kMin = std::numeric_limits<qint32>::min();
    writePrefs([&](NuvrikPrefs& p) {
        p.setValue(QStringLiteral("WINleft"), kMin);
        p.setValue(QStringLiteral("WINtop"), kMin);
        p.setValue(QStringLiteral("WINwidth"), qint32(800));
        p.setValue(QStringLiteral("WINheight"), qint32(600));
    });
    ASSERT_TRUE(open());
    const MainWindow::Services services{app->prefs, app->AppType, app->percorsoDB, app->EIFolder2};
    window()->Event_Close();
    MainWindow::destroyInstance();

    // A window opened from the stored place and shown as a window system shows it.
    MainWindow* w = MainWindow::instance();
    w->setServices(services);
    ASSERT_TRUE(w->Event_Open());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();
    EXPECT_GT(w->geometry().top(), w->frameGeometry().top());   // the frame has a title bar
    EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().top();
}

TEST_F(StartupFaults, StoredTextSizeStaysInTheSizeListRange)
{
    buildDatabase();
    struct Case { QString stored; int size; };
    const Case cases[] = {
        {QStringLiteral("4000"), 36}, {QStringLiteral("2000"), 36}, {QStringLiteral("37"), 36},
        {QStringLiteral("36"), 36},   {QStringLiteral("16"), 16},   {QStringLiteral("8"), 8},
        {QStringLiteral("3"), 8},     {QStringLiteral("0"), 0},     {QStringLiteral("-5"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        writePrefs([&](NuvrikPrefs& p) { p.setValue(QStringLiteral("MainWDTextSize"), c.stored.toInt()); });
        ASSERT_TRUE(open());
        EXPECT_EQ(window()->resultFontSize(), c.size);
        quitApp();
        makeApp();
    }
}

TEST_F(StartupFaults, PicturesAreReleasedWhenTheApplicationEnds)
{
    ASSERT_NE(Catalogue::Icona_Italiano(), nullptr);
    const int reads = Catalogue::readCount();
    ASSERT_NE(Catalogue::Icona_Italiano(), nullptr);
    EXPECT_EQ(Catalogue::readCount(), reads);  // kept while the application runs
    quitApp();
    makeApp();
    const int afterRestart = Catalogue::readCount();
    ASSERT_NE(Catalogue::Icona_Italiano(), nullptr);
    EXPECT_EQ(Catalogue::readCount(), afterRestart + 1);  // read afresh: the old one was released
}

// Every write of the end that fails is said on the terminal, once, naming its file and the
// reason, and its old file is kept: the start-up page as the preferences, at a quit as when the
// display goes (the save without the display).
TEST_F(StartupFaults, EveryWriteThatFailsAtTheEndIsSaid)
{
    buildDatabase();
    const QString page = supportDir() + QStringLiteral("/Nuvrik/Japanese-English Dict/Application Startup Settings Intel");
    enum class End { Quit, DisplayGone };
    for (const End end : {End::Quit, End::DisplayGone}) {
        SCOPED_TRACE(end == End::Quit ? "a quit" : "the display gone");
        QDir(prefsDir()).removeRecursively();
        QDir(supportDir()).removeRecursively();
        writePrefs([](NuvrikPrefs& p) { p.setValue(QStringLiteral("Padding"), QString(300, QLatin1Char('p'))); });
        // A run that saves its page.
        quitApp();
        makeApp();
        ASSERT_TRUE(open());
        ASSERT_TRUE(lookUp(QStringLiteral("apple")));
        quitApp();
        const QByteArray pageBefore = fileBytes(page);
        ASSERT_TRUE(pageBefore.contains("fruit"));

        makeApp();
        ASSERT_TRUE(open());
        ASSERT_TRUE(lookUp(QStringLiteral("red")));
        const QByteArray prefsBefore = fileBytes(prefsFile());
        QString terminal;
        {
            FileSizeLimit limit(256);
            ASSERT_TRUE(limit.active());
            terminal = terminalDuring([&] { end == End::Quit ? quitApp() : app->saveRunWithoutDisplay(); });
        }
        EXPECT_EQ(fileBytes(page), pageBefore);
        EXPECT_EQ(fileBytes(prefsFile()), prefsBefore);
        quitApp();
        for (const QString& file : {page, prefsFile()}) {
            const QString said = QStringLiteral("\"%1\" could not be saved: ").arg(file);
            EXPECT_EQ(terminal.count(said), 1) << file.toStdString() << " in:\n" << terminal.toStdString();
        }
        EXPECT_EQ(terminal.count(QStringLiteral("File too large")), 2) << terminal.toStdString();
    }
}

// The support folder, or the folder that holds it, replaced while the program runs by a symbolic
// link to a folder that holds a user's file of the saved page's name: the end (a quit, or the
// display gone) writes nothing there. The page is not written, the terminal says why, and the
// folder the program holds keeps its page.
TEST_F(StartupFaults, TheEndWritesThePageOnlyIntoTheSupportFolderItHolds)
{
    buildDatabase();
    const QString edition = QFileInfo(savedPageFile()).path();
    const QString maker = QFileInfo(edition).path();
    const QString pageName = QFileInfo(savedPageFile()).fileName();
    enum class Swap { TheFolder, ItsParent };
    enum class End { Quit, DisplayGone };
    for (const Swap swap : {Swap::TheFolder, Swap::ItsParent}) {
        for (const End end : {End::Quit, End::DisplayGone}) {
            SCOPED_TRACE(std::string(swap == Swap::TheFolder ? "the support folder" : "its parent") + " replaced, "
                         + (end == End::Quit ? "a quit" : "the display gone"));
            quitApp();
            ASSERT_TRUE(QDir(supportDir()).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(supportDir()));
            // A run that saves its page.
            makeApp();
            ASSERT_TRUE(open());
            ASSERT_TRUE(lookUp(QStringLiteral("apple")));
            quitApp();
            const QByteArray pageBefore = fileBytes(savedPageFile());
            ASSERT_TRUE(pageBefore.contains("fruit"));

            makeApp();
            ASSERT_TRUE(open());
            ASSERT_TRUE(lookUp(QStringLiteral("red")));
            QTemporaryDir elsewhere;
            const QString replaced = swap == Swap::TheFolder ? edition : maker;
            const QString aside = replaced + QStringLiteral(".aside");
            const QString users = swap == Swap::TheFolder ? elsewhere.path() : elsewhere.filePath(QFileInfo(edition).fileName());
            ASSERT_TRUE(QDir().mkpath(users));
            ASSERT_TRUE(putBytes(users + u'/' + pageName, "the user's own file"));
            ASSERT_TRUE(QDir().rename(replaced, aside));
            ASSERT_TRUE(QFile::link(elsewhere.path(), replaced));
            QString terminal;
            {
                terminal = terminalDuring([&] { end == End::Quit ? quitApp() : app->saveRunWithoutDisplay(); });
            }
            quitApp();
            EXPECT_EQ(fileBytes(users + u'/' + pageName), QByteArray("the user's own file"));
            EXPECT_EQ(entriesIn(users), QStringList{pageName});
            const QString held = swap == Swap::TheFolder ? aside : aside + u'/' + QFileInfo(edition).fileName();
            EXPECT_EQ(fileBytes(held + u'/' + pageName), pageBefore);
            EXPECT_EQ(terminal.count(QStringLiteral("\"%1\" could not be saved: the folder \"%2\" was moved, replaced or "
                                                    "deleted while the program ran")
                                         .arg(savedPageFile(), edition)),
                      1)
                << terminal.toStdString();
            ASSERT_TRUE(QFile::remove(replaced));
        }
    }
}

namespace {
// A message box that records what it shows, then does what the test has it do while it waits
// (takes up a termination signal, as the program's own boxes do; or changes the folders).
struct ActInTheBox : RecordingAlertSink
{
    std::function<void()> act;
    void messageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption) override
    {
        RecordingAlertSink::messageBox(heading, explanation, alertType, caption);
        act();
    }
};

// Has act done while start-up waits: in its message box (box), else in the splash's loop.
void actWhileStartUpWaits(ActInTheBox& sink, bool box, QObject* context, const std::function<void()>& act)
{
    sink.act = act;
    Alerts::setSink(&sink);
    if (!box) {
        StartupHooks::showSplash() = true;
        EISplashScreenWD::setTickInterval(200);
        QTimer::singleShot(0, context, act);   // runs in the splash's loop
    }
}

} // namespace

// The support folder replaced by a symbolic link during start-up, before the main window writes
// the link pages: while the splash shows, or while start-up's message box waits (here on a
// damaged preference file and backup, after which the run starts as a first run). The link's
// folder takes nothing, the tree is not written, and the terminal says why.
TEST_F(StartupFaults, TheLinkPagesAtStartGoOnlyIntoTheSupportFolderItHolds)
{
    buildDatabase();
    const QString edition = QFileInfo(savedPageFile()).path();
    const QString aside = edition + QStringLiteral(".aside");
    enum class When { WhileTheSplashShows, InStartUpsMessageBox };
    for (const When when : {When::WhileTheSplashShows, When::InStartUpsMessageBox}) {
        const bool box = when == When::InStartUpsMessageBox;
        SCOPED_TRACE(box ? "in start-up's message box" : "while the splash shows");
        quitApp();
        ASSERT_TRUE(QDir(prefsDir()).removeRecursively() && QDir(supportDir()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(edition));   // an earlier run's
        QDir().mkpath(editionPrefsDir());
        if (box) {
            ASSERT_TRUE(putBytes(prefsFile(), QByteArray("\x01\x02\x03", 3)));
            ASSERT_TRUE(putBytes(NuvrikPrefs::backupPathOf(prefsFile()), QByteArray("\x04\x05", 2)));
        } else {
            writePrefs([](NuvrikPrefs& p) { p.setValue(QStringLiteral("WINkindOfSearch"), qint32(3)); });
        }
        makeApp();
        QTemporaryDir elsewhere;
        ASSERT_TRUE(putBytes(elsewhere.filePath(QStringLiteral("notes.txt")), "the user's notes"));
        bool swapped = false;
        auto swap = [&] {
            if (!swapped)
                swapped = QDir().rename(edition, aside) && QFile::link(elsewhere.path(), edition);
        };
        ActInTheBox sink;
        actWhileStartUpWaits(sink, box, app.get(), swap);
        QString terminal;
        bool opened = false;
        {
            StderrCapture capture;
            opened = open();
            terminal = capture.text();
        }
        Alerts::setSink(&alerts);
        StartupHooks::showSplash() = false;
        EISplashScreenWD::setTickInterval(1000);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(swapped);
        EXPECT_EQ(sink.alerts.size(), box ? 1 : 0);
        EXPECT_EQ(entriesIn(elsewhere.path()), QStringList{QStringLiteral("notes.txt")});
        EXPECT_TRUE(terminal.contains(QStringLiteral("\"%1/Links\" could not be saved: the folder \"%1\" was moved, "
                                                     "replaced or deleted while the program ran")
                                          .arg(edition)))
            << terminal.toStdString();
        quitApp();
        EXPECT_EQ(entriesIn(elsewhere.path()), QStringList{QStringLiteral("notes.txt")});
        EXPECT_FALSE(QFileInfo::exists(aside + QStringLiteral("/Links")));
        ASSERT_TRUE(QFile::remove(edition));
        ASSERT_TRUE(QDir(aside).removeRecursively());
    }
}

// The preference folder moved away, and an empty one made at its name, while the quit writes
// the settings, once the store found the folder in its place: the settings are saved in the
// folder the program holds, the new folder takes nothing, and the terminal says where they went.
TEST_F(StartupFaults, SettingsSavedInAFolderMovedDuringTheQuitAreSaidToBeThere)
{
    buildDatabase();
    writePrefs([](NuvrikPrefs& p) { p.setValue(QStringLiteral("WINkindOfSearch"), qint32(3)); });
    const QString aside = editionPrefsDir() + QStringLiteral(".moved");
    ASSERT_TRUE(open());
    window()->setKindOfSearch(2);
    bool swapped = false;
    SafeFile::setFileCallsForTests({{}, {}, [&](const QString& name) {
        if (!swapped && name == QFileInfo(prefsFile()).fileName())
            swapped = QDir().rename(editionPrefsDir(), aside) && QDir().mkpath(editionPrefsDir());
    }});
    QString terminal;
    {
        StderrCapture capture;
        quitApp();
        terminal = capture.text();
    }
    SafeFile::setFileCallsForTests({});
    ASSERT_TRUE(swapped);
    EXPECT_EQ(entriesIn(editionPrefsDir()), QStringList());
    EXPECT_EQ(NuvrikPrefs(aside + QStringLiteral("/Preferences_02"), QString::fromLatin1(PrefKeys::kVersion))
                  .getIntValue(QStringLiteral("WINkindOfSearch")),
              2);
    EXPECT_TRUE(terminal.contains(QStringLiteral("The preference folder was moved while the settings were written: they "
                                                 "were saved in it, now \"%1\".")
                                      .arg(aside)))
        << terminal.toStdString();
    EXPECT_FALSE(terminal.contains(QStringLiteral("could not be saved"))) << terminal.toStdString();
}

// A quit taken up during start-up, in the loop of a start-up message box (here the one that says
// the settings cannot be saved, as on a full disk) or in the splash's loop, ends start-up there:
// no main window opens and no lookup thread starts; the end saves what the steps done so far
// hold (a store that was read is written, and a write that fails is said on the terminal) and
// the files on disk stay as they were.
TEST_F(StartupFaults, AQuitTakenUpInAStartUpLoopEndsStartUpThere)
{
    buildDatabase();
    enum class Where { TheCannotBeSavedBox, TheSplash };
    for (const Where where : {Where::TheCannotBeSavedBox, Where::TheSplash}) {
        const bool box = where == Where::TheCannotBeSavedBox;
        SCOPED_TRACE(box ? "the box" : "the splash");
        QDir(prefsDir()).removeRecursively();
        QDir(supportDir()).removeRecursively();
        writePrefs([](NuvrikPrefs& p) {
            p.setValue(QStringLiteral("WINkindOfSearch"), qint32(3));
            p.setValue(QStringLiteral("Padding"), QString(300, QLatin1Char('p')));
        });
        const QByteArray before = fileBytes(prefsFile());
        quitApp();
        makeApp();
        auto quit = [this] { app->quitControl()->request(QuitControl::Source::Signal); };
        ActInTheBox sink;
        actWhileStartUpWaits(sink, box, app.get(), quit);
        QString terminal;
        bool opened = true;
        {
            std::optional<FileSizeLimit> full;
            if (box)
                full.emplace(256);
            EXPECT_TRUE(!full || full->active());
            opened = app->Event_Open();
            StderrCapture capture;
            quitApp();
            terminal = capture.text();
        }
        Alerts::setSink(&alerts);
        StartupHooks::showSplash() = false;
        EISplashScreenWD::setTickInterval(1000);

        EXPECT_FALSE(opened);
        EXPECT_EQ(MainWindow::existing(), nullptr) << "the main window opened";
        EXPECT_EQ(sink.alerts.size(), box ? 1 : 0);
        EXPECT_FALSE(QFileInfo::exists(supportDir() + QStringLiteral("/Nuvrik/Japanese-English Dict/Links")))
            << "start-up went on to the main window's link pages";
        EXPECT_TRUE(fileBytes(prefsFile()) == before) << "the preference file was written";
        EXPECT_EQ(QDir(editionPrefsDir()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(u',').toStdString(),
                  "Preferences_02");
        // The store was read before the box: the end writes it, and says that it could not.
        EXPECT_EQ(terminal.contains(QStringLiteral("\"%1\" could not be saved").arg(prefsFile())), box)
            << terminal.toStdString();
    }
}

// A message box outlives a window that goes while it waits: the splash just closed (its deletion
// queued; a re-open brought it to the front as it closed, so it is still the active window when
// start-up's next step says the settings cannot be saved), or the window the box belongs to,
// deleted meanwhile (a quit closing it). The box's loop runs the deletion; the box then waits on
// (it never belonged to a window off the screen), or ends with its window.
TEST_F(StartupFaults, AMessageBoxOutlivesAWindowThatGoesWhileItWaits)
{
    struct Case
    {
        const char* what;
        bool closedBefore;   // closed, its deletion queued, before the box opens; else deleted while it waits
    };
    for (const Case c : {Case{"the splash just closed", true}, Case{"its window deleted while it waits", false}}) {
        SCOPED_TRACE(c.what);
        WidgetAlertSink sink([] {}, [] { return nullptr; });
        EISplashScreenWD::setTickInterval(60000);
        EISplashScreenWD* splash = EISplashScreenWD::instance();
        QPointer<QWidget> window = splash;
        if (c.closedBefore) {
            // A later start's re-open brings the splash to the front just as its tick closes it:
            // the activation comes after the close.
            QTimer::singleShot(0, splash, [splash] {
                WindowPlace::bringToFront(splash);
                splash->Timer1_Action();
            });
            splash->ShowModal();
            ASSERT_TRUE(window && !window->isVisible());
            ASSERT_EQ(QApplication::activeWindow(), window.data());
        } else {
            window->show();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
        }
        EISplashScreenWD::setTickInterval(1000);
        bool ended = false;
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] {
            if (!c.closedBefore && window)
                delete window.data();
            else if (!window) {
                ended = true;
                sink.endWaits();
            }
        });
        turns.start(10);
        sink.messageBox(QStringLiteral("Changes to the settings cannot be saved."), QString(), 0, QString());
        turns.stop();
        EXPECT_TRUE(!window) << "the window is still there";
        EXPECT_EQ(ended, c.closedBefore) << "the box ended with a window it does not belong to";
        const QWidgetList shown = QApplication::topLevelWidgets();
        EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const QWidget* w) { return w->isVisible(); }))
            << "a box is left on the screen";
    }
}
