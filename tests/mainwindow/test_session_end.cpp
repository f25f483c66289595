// The built program ended by the system: a termination signal quits as the Quit item does.
#include "StartupFixture.h"
#include "app/Menu.h"
#include "app/QuitControl.h"
#include "platform/ProcessSignals.h"
#include "preferences/window/PreferencesWD.h"
#include "suggestions/windows/ExampleWD.h"
#include "suggestions/windows/NewEntryWD.h"
#include "suggestions/windows/SuggestionWindows.h"
#include "suggestions/windows/UnfoundWD.h"
#include "tests/platform/ScriptedHttpServer.h"
#include "update/UpdateChecks.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

namespace {

class SessionEnd : public StartupFixture
{
protected:
    // Starts the program on the fixture's folders and database; captureErrors keeps what it
    // writes on stderr for readAllStandardError(). The signals keep their default handling in
    // the program whatever this process does with them.
    std::unique_ptr<QProcess> startProgram(bool captureErrors = false,
                                           const QList<QPair<QString, QString>>& extraEnv = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(DICT_APP_EXE));
        p->setProcessChannelMode(captureErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.filePath(QStringLiteral("runtime")));
        QDir().mkpath(tmp.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(tmp.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const auto& [name, value] : extraEnv)
            env.insert(name, value);
        p->setProcessEnvironment(env);
        p->setChildProcessModifier([] {
            for (int s : {SIGTERM, SIGHUP, SIGINT, SIGXFSZ})
                std::signal(s, SIG_DFL);
        });
        p->start();
        return p;
    }

    // Whether the program's main window has opened: its lookup thread runs from then on.
    static bool windowOpened(qint64 pid)
    {
        QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
        while (tasks.hasNext()) {
            QFile comm(tasks.next() + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "lookup")
                return true;
        }
        return false;
    }

    // Waits until the program is up; false when it ended first or never came up.
    static bool waitUntilUp(QProcess& p)
    {
        if (!p.waitForStarted(30000))
            return false;
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (p.state() != QProcess::Running)
                return false;
            if (windowOpened(p.processId()))
                return true;
            p.waitForFinished(50);
        }
        return false;
    }

    // Sends the signal; true when the program then ended of itself with status 0.
    static ::testing::AssertionResult endsWithStatusZero(QProcess& p, int signalNumber)
    {
        ::kill(pid_t(p.processId()), signalNumber);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return ::testing::AssertionFailure() << "still running after the signal";
        }
        if (p.exitStatus() != QProcess::NormalExit)
            return ::testing::AssertionFailure() << "ended by a signal";
        if (p.exitCode() != 0)
            return ::testing::AssertionFailure() << "exit status " << p.exitCode();
        return ::testing::AssertionSuccess();
    }

    // A page saved by an earlier run (a lookup of "apple", then a close).
    QByteArray saveEarlierPage()
    {
        if (!open() || !lookUp(QStringLiteral("apple")))
            return QByteArray();
        window()->Event_CancelClose(false);
        quitApp();
        return fileBytes(savedPageFile());
    }
};

} // namespace

// SIGTERM (a logout, kill, a shut-down), SIGHUP (the terminal goes) and SIGINT (Ctrl+C) end a
// first run as Quit does: status 0, and the preference file holds what the close and the
// shut-down store (the window's place and size, the kind of match, the links panel state, the
// chosen dictionaries); the saved page of an earlier run is kept as it was, since no lookup
// of this run found entries.
TEST_F(SessionEnd, TerminationSignalsQuitAsQuitDoes)
{
    buildDatabase();
    const QByteArray earlierPage = saveEarlierPage();
    ASSERT_FALSE(earlierPage.isEmpty());
    const struct
    {
        const char* name;
        int number;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto& c : cases) {
        QFile::remove(prefsFile());
        std::unique_ptr<QProcess> program = startProgram();
        ASSERT_TRUE(waitUntilUp(*program)) << c.name;
        EXPECT_TRUE(endsWithStatusZero(*program, c.number)) << c.name;

        const std::unique_ptr<NuvrikPrefs> p = readPrefs();
        for (const char* k : {PrefKeys::WINwidth, PrefKeys::WINheight, PrefKeys::WINleft, PrefKeys::WINtop,
                              PrefKeys::WINkindOfSearch, PrefKeys::WINshowAbbr, PrefKeys::selectedDictionaries})
            EXPECT_TRUE(p->hasKey(QString::fromLatin1(k))) << c.name << " " << k;
        EXPECT_GT(p->getIntValue(QString::fromLatin1(PrefKeys::WINwidth)), 0) << c.name;
        EXPECT_EQ(p->getStrValue(QString::fromLatin1(PrefKeys::MainWDTextFont)), QStringLiteral("Baskerville")) << c.name;
        EXPECT_EQ(fileBytes(savedPageFile()), earlierPage) << c.name;
    }
}

// Under a per-process file-size limit smaller than its preference file, the write at quit fails
// as on a full disk: the program is not killed by the size signal, quits with status 0, keeps the
// old file whole, leaving nothing beside it, and says on the terminal that the settings were not
// saved. (The limit comes once the program runs: a limit at start is told in a message box.)
TEST_F(SessionEnd, FileSizeLimitKeepsTheOldFiles)
{
    buildDatabase();
    auto many = std::make_shared<PrefStringArray>();
    for (int i = 0; i < 400; ++i)
        many->arr.append(QStringLiteral("unfound word %1").arg(i));
    writePrefs([&many](NuvrikPrefs& p) {
        p.setValue(QString::fromLatin1(PrefKeys::UnfoundedWords), many);
        p.setValue(QString::fromLatin1(PrefKeys::WINkindOfSearch), qint32(2));
    });
    const QByteArray prefsBefore = fileBytes(prefsFile());
    const rlim_t limit = 1024;
    ASSERT_GT(prefsBefore.size(), qsizetype(limit));

    std::unique_ptr<QProcess> program = startProgram(true);
    ASSERT_TRUE(waitUntilUp(*program));
    rlimit limited {};
    ASSERT_EQ(::prlimit(pid_t(program->processId()), RLIMIT_FSIZE, nullptr, &limited), 0);
    limited.rlim_cur = limit;
    ASSERT_EQ(::prlimit(pid_t(program->processId()), RLIMIT_FSIZE, &limited, nullptr), 0);
    EXPECT_TRUE(endsWithStatusZero(*program, SIGTERM));
    EXPECT_EQ(fileBytes(prefsFile()), prefsBefore);
    EXPECT_EQ(QDir(editionPrefsDir()).entryList(QDir::Files),
              (QStringList{QStringLiteral("Preferences_02"), QStringLiteral("Preferences_02 2")}));
    const QString terminal = QString::fromLocal8Bit(program->readAllStandardError());
    EXPECT_TRUE(terminal.contains(QStringLiteral("\"%1\" could not be saved").arg(prefsFile()))) << terminal.toStdString();
}

// The end's writes are let finish for DICT_END_WRITES_LIMIT_MS where that is longer than the
// program's own limit, never for less: with every write of the quit hung on a disk that never
// answers, the program ends, killed by the signal that asked for the quit, no earlier than that.
TEST_F(SessionEnd, TheEndsWritesMayBeLetFinishLongerNeverShorter)
{
    buildDatabase();
    const QString hang = tmp.filePath(QStringLiteral("hang"));
    const struct
    {
        const char* value;
        int leastMs;
    } cases[] = {{"8000", 8000}, {"1000", QuitSignals::kEndWritesLimitMs}, {"soon", QuitSignals::kEndWritesLimitMs}};
    for (const auto& c : cases) {
        QFile::remove(hang);
        std::unique_ptr<QProcess> program =
            startProgram(false, {{QStringLiteral("DICT_END_WRITES_LIMIT_MS"), QString::fromLatin1(c.value)},
                                 {QStringLiteral("LD_PRELOAD"), QStringLiteral(DICT_SLOW_FSYNC)},
                                 {QStringLiteral("DICT_TEST_FSYNC_HANG_FILE"), hang},
                                 {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0")}});
        ASSERT_TRUE(waitUntilUp(*program)) << c.value;
        QFile made(hang);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly)) << c.value;
        made.close();
        QElapsedTimer sinceTheSignal;
        sinceTheSignal.start();
        ::kill(pid_t(program->processId()), SIGTERM);
        const bool ended = program->waitForFinished(c.leastMs + 60000);
        const qint64 tookMs = sinceTheSignal.elapsed();
        if (!ended) {
            program->kill();
            program->waitForFinished();
        }
        ASSERT_TRUE(ended) << c.value;
        EXPECT_TRUE(fileBytes(hang).contains("hung")) << c.value;   // the quit's write did hang
        EXPECT_EQ(program->exitStatus(), QProcess::CrashExit) << c.value;
        EXPECT_GE(tookMs, c.leastMs) << c.value;
    }
}

// A quit asked for while start-up runs (a signal during the splash or a start-up message, whose
// own loops would drop it) ends the run as soon as start-up is over; asked for in the event
// loop, by the quit entry point or by the session manager's quit event (what the X session's
// end delivers), it closes the windows and ends the loop. A guard ends a loop the quit did not
// end, with another status.
TEST_F(SessionEnd, EveryQuitRequestEndsTheRun)
{
    buildDatabase();
    constexpr int kGuardStatus = 7;
    enum class Way { EntryPointDuringStartUp, EntryPointInTheLoop, SessionQuitEvent };
    for (const Way way : {Way::EntryPointDuringStartUp, Way::EntryPointInTheLoop, Way::SessionQuitEvent}) {
        const int row = int(way);
        quitApp();
        makeApp();
        if (way == Way::EntryPointDuringStartUp)
            QTimer::singleShot(0, app.get(), [this] { app->quitControl()->request(QuitControl::Source::QuitItem); });
        ASSERT_TRUE(open()) << row;   // runs a request made during start-up outside the loop
        ASSERT_TRUE(window()->isVisible()) << row;
        if (way == Way::EntryPointInTheLoop)
            QTimer::singleShot(0, app.get(), [this] { app->quitControl()->request(QuitControl::Source::QuitItem); });
        if (way == Way::SessionQuitEvent)
            QTimer::singleShot(0, app.get(), [this] {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(app.get(), &quit);
            });
        QTimer::singleShot(20000, app.get(), [this] { app->exit(kGuardStatus); });
        EXPECT_EQ(app->run(), 0) << row;
        if (way != Way::EntryPointDuringStartUp)
            EXPECT_FALSE(window()->isVisible()) << row;   // the windows were closed first
    }
}

namespace {

// The App as the program runs it: start-up, the loop with a guard that ends a loop the quit did
// not end (status 7), and a real termination signal through the program's own wiring.
class QuitInTheProgram : public StartupFixture
{
protected:
    static constexpr int kGuardStatus = 7;

    SuggestionWindows* suggestionWindows() const { return app->findChild<SuggestionWindows*>(); }

    // Runs the loop with `act` called from it; the loop's status.
    int runWith(std::function<void()> act)
    {
        QTimer::singleShot(0, app.get(), std::move(act));
        QTimer::singleShot(30000, app.get(), [this] { app->exit(kGuardStatus); });
        return app->run();
    }

    // Nothing of the program is left on the screen.
    static ::testing::AssertionResult nothingShown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
                return ::testing::AssertionFailure() << "still shown: " << w->metaObject()->className() << " "
                                                     << w->windowTitle().toStdString();
        return ::testing::AssertionSuccess();
    }
};

} // namespace

// Quit with Suggest New Entry open, in every way and many times over (a window left on the
// screen, or a quit dropped, would show in some of the rounds): the run ends with status 0 and
// nothing on the screen, the main window's place stored.
TEST_F(QuitInTheProgram, QuitWithSuggestNewEntryOpenEndsTheRunEveryTime)
{
    buildDatabase();
    enum class Way { QuitKeyInNewEntry, QuitKeyInTheMainWindow, QuitItemInNewEntry, Sigterm };
    const struct
    {
        const char* name;
        Way way;
    } ways[] = {{"Ctrl+Q in New Entry", Way::QuitKeyInNewEntry},
                {"Ctrl+Q in the main window", Way::QuitKeyInTheMainWindow},
                {"File > Quit in New Entry", Way::QuitItemInNewEntry},
                {"SIGTERM", Way::Sigterm}};
    for (int round = 0; round < 5; ++round) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.name) + ", round " + std::to_string(round));
            quitApp();
            QFile::remove(prefsFile());
            makeApp();
            QuitSignals quitSignals;
            app->takeQuitSignals(&quitSignals);
            ASSERT_TRUE(open());
            QPointer<NewEntryWD> entry = suggestionWindows()->newEntryWindow();
            ASSERT_TRUE(entry->isVisible());
            const int status = runWith([&] {
                QWidget* target = w.way == Way::QuitKeyInTheMainWindow ? static_cast<QWidget*>(window()) : entry.data();
                target->activateWindow();
                QApplication::setActiveWindow(target);
                switch (w.way) {
                case Way::QuitKeyInNewEntry:
                case Way::QuitKeyInTheMainWindow:
                    QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
                    break;
                case Way::QuitItemInNewEntry:
                    Menu::instance()->item(QStringLiteral("MENUFileChiudiProgramma"))->trigger();
                    break;
                case Way::Sigterm:
                    ::kill(::getpid(), SIGTERM);
                    break;
                }
            });
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(nothingShown());
            app->Event_Close();
            EXPECT_TRUE(readPrefs()->hasKey(QString::fromLatin1(PrefKeys::WINwidth)));
        }
    }
}

// The last visible window closed is the end, whatever its kind: the main window closed while a
// suggestion window is open leaves the program running; that window closed then ends it.
TEST_F(QuitInTheProgram, TheLastWindowOfAnotherKindClosedEndsTheRun)
{
    buildDatabase();
    const struct
    {
        const char* name;
        std::function<QWidget*(SuggestionWindows&)> open;
    } kinds[] = {
        {"Suggest New Entry", [](SuggestionWindows& s) -> QWidget* { return s.newEntryWindow(); }},
        {"Words Not Found", [](SuggestionWindows& s) -> QWidget* { return s.unfoundWindow(); }},
        {"the example window", [](SuggestionWindows& s) -> QWidget* { return s.exampleWindow(); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        quitApp();
        makeApp();
        ASSERT_TRUE(open());
        QPointer<QWidget> other = k.open(*suggestionWindows());
        bool runningAfterTheMainWindow = false;
        const int status = runWith([&] {
            window()->close();
            QTimer::singleShot(0, app.get(), [&] {
                runningAfterTheMainWindow = !window()->isVisible() && other && other->isVisible()
                                         && !app->quitControl()->isQuitting();
                other->close();
            });
        });
        EXPECT_TRUE(runningAfterTheMainWindow);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(nothingShown());
    }
}

// A termination signal while Preferences > Update > Check Now waits for a server that never
// answers: the check is dropped, the window closes and the run ends with status 0.
TEST_F(QuitInTheProgram, ASignalDuringCheckNowEndsTheRun)
{
    buildDatabase();
    for (const int number : QuitSignals::defaultSignals()) {
        SCOPED_TRACE(number);
        quitApp();
        makeApp();
        // The server needs the application object's event loop, so it comes after it.
        ScriptedHttpServer server({}, ScriptedHttpServer::After::Stall);
        const EnvGuard host("DICT_UPDATE_HOST", "127.0.0.1");
        const EnvGuard port("DICT_UPDATE_PORT", QByteArray::number(server.port()));
        QuitSignals quitSignals;
        app->takeQuitSignals(&quitSignals);
        ASSERT_TRUE(open());
        bool checking = false, asked = false;
        const int status = runWith([&] {
            QTimer::singleShot(0, app.get(), [&] {
                PreferencesWD* prefsWindow = PreferencesWD::existing();
                if (!prefsWindow)
                    return;
                QTest::mouseClick(prefsWindow->CheckBTN, Qt::LeftButton);
                checking = prefsWindow->checking();
                asked = QTest::qWaitFor([&] { return !server.requests.isEmpty(); }, 20000);
                ::kill(::getpid(), number);
            });
            PreferencesWD::showPreferences();   // modal: returns when the window has closed
        });
        EXPECT_TRUE(checking);
        EXPECT_TRUE(asked);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(app->updateCheckInProgress);
        EXPECT_TRUE(nothingShown());
    }
}

// A quit held by a part that cannot end yet (a suggestion being sent) while the menu's or the
// daily update check waits for the server: the check is dropped when the quit begins (its
// answer could only open the update window during the quit), and none starts after it.
TEST_F(QuitInTheProgram, AnUpdateCheckUnderWayIsDroppedWhenTheQuitBegins)
{
    buildDatabase();
    for (const bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "menu check" : "daily check");
        quitApp();
        makeApp();
        ScriptedHttpServer server({}, ScriptedHttpServer::After::Stall);
        const EnvGuard host("DICT_UPDATE_HOST", "127.0.0.1");
        const EnvGuard port("DICT_UPDATE_PORT", QByteArray::number(server.port()));
        ASSERT_TRUE(open());
        bool asked = false, dropped = false, noneStarted = false;
        const int status = runWith([&] {
            if (fromMenu)
                app->checkUpdatesMenuAction();
            else
                app->updateChecks->onTimerTick();   // the first run's check is due
            asked = QTest::qWaitFor([&] { return !server.requests.isEmpty(); }, 20000);
            QuitControl* quit = app->quitControl();
            auto sending = std::make_unique<QObject>();
            quit->request(QuitControl::Source::QuitItem);
            quit->hold(sending.get());
            dropped = !app->updateCheckInProgress;
            app->checkUpdatesMenuAction();
            noneStarted = !app->updateChecks->onTimerTick() && !app->updateCheckInProgress;
            quit->release(sending.get());
        });
        EXPECT_TRUE(asked);
        EXPECT_TRUE(dropped);
        EXPECT_TRUE(noneStarted);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(nothingShown());
    }
}
