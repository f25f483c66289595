#pragma once
#include "update/VersionCheckClass.h"
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class Clock;
class NuvrikPrefs;
class RepeatingTimer;

// What the update checks need of the rest of the program, handed in by start-up.
struct UpdateContext
{
    HttpClient* http = nullptr;
    Clock* clock = nullptr;
    NuvrikPrefs* prefs = nullptr;       // LastUpdateCheck is read and stamped here
    bool* inProgress = nullptr;         // the flag shared by every update check
    UpdateSite site;
    QString productName;                // the application name
    QString productVersion;
    QString productTag;
    // Shows the update window modally with the offer's address, title and text; returns when
    // it has closed. asked: the user asked for the check (false: the daily check's offer).
    // Unset: the offer is not shown.
    std::function<void(const QString& url, const QString& title, const QString& text, bool asked)> showUpdate;
};

// The update checks of the program: the one started from the menu, the daily one started
// by the timer, and checkers for other starters (the preferences window's Check Now). Every
// result, failure or not, stamps LastUpdateCheck and clears the shared in-progress flag.
class UpdateChecks : public QObject
{
    Q_OBJECT
public:
    explicit UpdateChecks(UpdateContext context, QObject* parent = nullptr);

    // A checker with the product fields and the site filled in, reading the section of
    // `localization`. The caller connects its signals, sets the flag, starts it and owns it.
    VersionCheckClass* newChecker(const QString& localization, QObject* parent = nullptr) const;

    // Check for Updates: sets the flag and starts an exchange of the "english" section.
    // Nothing newer or a failure: beep and a message (see menuReport). An offer: the update
    // window, and the flag stays set until it has closed.
    void startMenuCheck();

    // The daily check, on every tick of the timer: starts a silent check when one is due and
    // no check runs. True when it started one.
    bool onTimerTick();
    // Ticks of `timer` run onTimerTick.
    void attachTimer(RepeatingTimer* timer);

    // The program's end has begun: a check under way is dropped without a result (nothing is
    // shown, the flag is cleared) and no check starts any more.
    void stop();

    // Due when more than a day has passed since `last`, or `last` lies in the future (the
    // clock was set back). Exactly one day is not due yet.
    static bool isDue(const QDateTime& now, const QDateTime& last);
    static constexpr qint64 kDaySeconds = 86400;

    // What the menu-started check shows for a result code (after the beep).
    static void menuReport(int code, const QString& applicationName);

    // The result handler's common step: LastUpdateCheck := now, flag cleared.
    void settle() const;
    // LastUpdateCheck := now (every result of every check, failures included).
    void stampLastCheck() const;

private:
    // asked: the user started it (failures are reported, the offer's window takes the keyboard).
    void startChecker(VersionCheckClass* checker, bool asked);
    // The checker's exchange has ended (its result is being handled).
    void finished(VersionCheckClass* checker);

    UpdateContext m_context;
    QList<QPointer<VersionCheckClass>> m_running;
    bool m_stopped = false;
};
