#pragma once
#include "platform/FolderHandle.h"

#include <QApplication>
#include <QString>

class AppTypeConst;
class NuvrikPrefs;
class QuitControl;
class QuitSignals;
class RepeatingTimer;
class SingleInstance;
class UpdateChecks;
class SpeechSynthesizer;

// The application object: the run's shared state. One instance; reach it through theApp().
// Every property is nil/false/empty until the start-up step that sets it. The file types are
// declared before the QApplication is made and released when the App goes.
class App : public QApplication
{
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // Per-edition folder under the user's preferences folder (holds the preference file).
    QString EIFolder;
    // The update timer (a minute; mode 2 while automatic checking is on). Create it with the
    // App as QObject parent: it is released with the App.
    RepeatingTimer* CheckTimer = nullptr;
    // The update checks (menu, daily; newChecker() for the preferences window's Check Now).
    UpdateChecks* updateChecks = nullptr;
    // An update check (menu, preferences window or timer) is running.
    bool updateCheckInProgress = false;
    // The speech synthesiser; nullptr when speech is unavailable. Create it with the App as
    // QObject parent: it is released with the App.
    SpeechSynthesizer* theSpeech = nullptr;
    // The edition record; owned, deleted with the App.
    AppTypeConst* AppType = nullptr;
    // The preference store; owned, deleted with the App (which writes unsaved changes).
    NuvrikPrefs* prefs = nullptr;
    // Per-edition folder under the application-support folder (start-up page, link pages).
    QString EIFolder2;
    // The mini window stands in for the main window.
    bool chiusura = false;
    // The dictionary database file.
    QString percorsoDB;

    // The per-edition folder under the user's preferences folder (EIFolder once start-up made it).
    static QString editionPreferencesFolder();
    // The per-edition folder under the application-support folder (EIFolder2 once start-up made it).
    static QString editionSupportFolder();

    // Start-up and shut-down. Event_Open runs start-up's steps in order; false when one ended
    // the run, or once a quit is under way (taken up in a start-up message box or the splash's
    // loop): start-up ends before its next step, and Event_Close saves what the steps done hold.
    bool Event_Open();
    void Event_Close();
    // Closes the windows as at quit, each storing what it keeps (its place, the start-up page);
    // the first step of Event_Close, and the quit's last step in the event loop. The end's
    // writes begin here (QuitSignals::endWritesBegin); each that fails, up to the App's end, is
    // said on the terminal (EndWrites).
    void closeWindowsForQuit();
    // Saves what Event_Close saves (the main window's place and page, the kind of match, the
    // chosen dictionaries, the preferences) from what the program already holds, without
    // touching the display: for an end that is not the program's own (the display connection
    // broken). Nothing before start-up is over. Each write that fails is said on the terminal.
    void saveRunWithoutDisplay();
    // The event loop, from the end of start-up to the quit; 0 at once when a quit was asked
    // for after start-up, before the loop.
    int run();
    // The owner of the program's end, which every quit request goes to (the Quit item, the
    // last window closed, a termination signal, the session's end). Once the quit begins
    // message boxes end their wait (later messages go to the terminal); at its end the
    // windows close (Event_Open binds that) and the loop ends; Event_Close then saves the run.
    // Taken up during start-up, it ends start-up before its next step; asked after start-up,
    // before the loop runs, the loop ends at once.
    QuitControl* quitControl() const { return m_quit; }
    // A logout, kill or shut-down, the terminal going and Ctrl+C ask for the quit; a further one
    // while the quit waits (a suggestion being sent) forces it. Once its end has come, the
    // signals within QuitSignals::kEndWritesLimitMs of the beginning of the end's writes
    // (closeWindowsForQuit; until they begin, of the end) are let pass so that they finish, and
    // any other ends the process at once. From the first signal on, a quit that does not go on
    // within the limits (a write that never returns, at start-up or at the end) ends the process.
    void takeQuitSignals(QuitSignals* quitSignals);
    // Later starts, through the running program's lock: a later start brings the main window
    // back (the re-open event); once a quit is under way, later starts are told the program is
    // ending, and wait for its end to start then.
    void serveLaterStarts(SingleInstance* instance);
    // Brings the menu items' enabled state up to date.
    void Event_EnableMenuItems();
    // Apple-event equivalents: eventClass "aevt" with eventID "rapp" is a re-open (a second
    // start brings the main window back); "appr" an appearance change. True when handled.
    bool Event_HandleAppleEvent(const QString& eventClass, const QString& eventID);

    // Application menu handlers; each returns false.
    bool aboutMenuAction();
    bool preferencesMenuAction();
    bool checkUpdatesMenuAction();
    bool helpMenuAction();

    // A start that cannot be sure it is alone: its reason in a message box (the terminal has
    // it already), unless there is no screen to show it on.
    void showStartRefused(const QString& reason);

    // The common message box: alert type 0 stop, 1 note, 2 caution, 3 plain; an empty
    // caption gives the default button caption. Modal; reports no result.
    static void showMessageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption);

protected:
    // The session manager's quit (the session ends) goes to the owner of the program's end.
    bool event(QEvent* e) override;

private:
    void endRun();
    // Finds the support folder as start-up begins (m_supportFolder, m_supportMissing).
    void findSupportFolder();
    // Stores the run's lists in the preference store and writes it (said on the terminal when
    // it fails); nothing before start-up is over.
    void writeRunSettings();
    // Writes the preference store; a failure is said on the terminal, and so is the place of a
    // folder that was moved while the file was written into it.
    void writePreferences();

    QuitControl* m_quit = nullptr;
    bool m_inEventLoop = false;
    // The identity of the preference folder the program locked (empty without a lock check):
    // the start goes on only in that folder.
    QByteArray m_lockedFolder;
    // The preference folder the program locked (invalid without the lock): the preference store
    // reads and writes in it alone.
    FolderHandle m_lockedPrefs;
    // The support folder (EIFolder2), held open from start-up on: the start-up page and the link
    // pages are written into it alone, wherever its path leads meanwhile. Until start-up's
    // folders' step has made it, the deepest folder of its path there when start-up began, and
    // in m_supportMissing the names below it to make.
    FolderHandle m_supportFolder;
    QStringList m_supportMissing;
};

// The application object, or nullptr when no App exists (yet).
App* theApp();
