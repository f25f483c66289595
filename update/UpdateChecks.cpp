/*
 * Runs update checks through VersionCheckClass checkers. Each started checker is tracked in
 * m_running and sets the shared in-progress flag. On its error or offer signal it is removed,
 * scheduled for deletion and stamps LastUpdateCheck. Menu checks beep and report failures; timer
 * checks start only when the flag is clear and a day has passed. stop() deletes the running
 * checkers and blocks any later start.
 */
#include "update/UpdateChecks.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/RepeatingTimer.h"
#include "settings/Locales.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefDate.h"
#include "settings/PrefKeys.h"
#include "update/UpdateResult.h"

#include <utility>

namespace {
// The section read by both the menu check and the daily check.
const QString kMenuLanguage = QStringLiteral("english");
}

UpdateChecks::UpdateChecks(UpdateContext context, QObject* parent) : QObject(parent), m_context(std::move(context))
{
}

VersionCheckClass* UpdateChecks::newChecker(const QString& localization, QObject* parent) const
{
    // http is dereferenced, so it must be set before any checker is built.
    auto* checker = new VersionCheckClass(*m_context.http, m_context.site, parent);
    checker->productLocalization = localization;
    checker->productName = m_context.productName;
    checker->productTag = m_context.productTag;
    checker->productVersion = m_context.productVersion;
    return checker;
}

void UpdateChecks::stampLastCheck() const
{
    if (m_context.prefs)
        m_context.prefs->setValue(QString::fromLatin1(PrefKeys::LastUpdateCheck), PrefDate::fromDateTime(m_context.clock->now()));
}

void UpdateChecks::settle() const
{
    stampLastCheck();
    if (m_context.inProgress)
        *m_context.inProgress = false;
}

void UpdateChecks::startChecker(VersionCheckClass* checker, bool asked)
{
    // After stop, a checker handed in is deleted instead of started.
    if (m_stopped) {
        delete checker;
        return;
    }
    m_running.append(checker);
    connect(checker, &VersionCheckClass::CallError, this, [this, checker, asked](int code) {
        settle();
        finished(checker);
        if (asked) {
            Alerts::beep();
            menuReport(code, m_context.productName);
        }
    });
    connect(checker, &VersionCheckClass::CallUpdateAvailable, this, [this, checker, asked] {
        // The flag stays set while the window is open, so no second check starts meanwhile.
        stampLastCheck();
        // Copied before finished schedules the checker's deletion.
        const QString url = checker->updateURL, title = checker->updateTitle, text = checker->updateText;
        finished(checker);
        if (m_context.showUpdate)
            m_context.showUpdate(url, title, text, asked);
        settle();
    });
    if (m_context.inProgress)
        *m_context.inProgress = true;
    checker->CallCheckForUpdate();
}

void UpdateChecks::startMenuCheck()
{
    startChecker(newChecker(kMenuLanguage, this), true);
}

bool UpdateChecks::isDue(const QDateTime& now, const QDateTime& last)
{
    // Negative when last lies after now; exactly 86400 seconds is not due, 86401 is.
    const qint64 elapsed = last.secsTo(now);
    return elapsed > kDaySeconds || elapsed < 0;
}

bool UpdateChecks::onTimerTick()
{
    // A check already running blocks the daily one.
    if (m_stopped || (m_context.inProgress && *m_context.inProgress))
        return false;
    const QDateTime now = m_context.clock->now();
    const QString key = QString::fromLatin1(PrefKeys::LastUpdateCheck);
    // A store without the key has never been stamped: it counts as checked just now.
    const QDateTime last = (m_context.prefs && m_context.prefs->hasKey(key))
                               ? m_context.prefs->getPrefDateValue(key).toDateTime()
                               : now;
    if (!isDue(now, last))
        return false;
    startChecker(newChecker(kMenuLanguage, this), false);
    return true;
}

void UpdateChecks::finished(VersionCheckClass* checker)
{
    // Removing the checker keeps stop from deleting one already handed to deleteLater.
    m_running.removeAll(checker);
    checker->deleteLater();
}

void UpdateChecks::stop()
{
    m_stopped = true;
    bool dropped = false;
    // std::exchange empties m_running first; a null QPointer means that checker is already gone
    // and does not count as dropped.
    for (const QPointer<VersionCheckClass>& checker : std::exchange(m_running, {})) {
        // Deleting the checker drops its exchange without a result.
        dropped = dropped || checker;
        delete checker.data();
    }
    if (dropped && m_context.inProgress)
        *m_context.inProgress = false;
}

void UpdateChecks::attachTimer(RepeatingTimer* timer)
{
    connect(timer, &RepeatingTimer::fired, this, [this] { onTimerTick(); });
}

void UpdateChecks::menuReport(int code, const QString& applicationName)
{
    if (code == UpdateResult::NoUpdate) {
        QString explanation = Locales::kMENUFileCheckUpdatesNoUpdatesTEXT();
        // Only the first "%a" is replaced by the application name.
        const qsizetype at = explanation.indexOf(QLatin1String("%a"));
        if (at >= 0)
            explanation.replace(at, 2, applicationName);
        Alerts::messageBox(Locales::kMENUFileCheckUpdatesErrorTEXT2(), explanation, 1, QString());
    } else if (code >= 1 && code <= 98) {
        Alerts::messageBox(Locales::kMENUFileCheckUpdatesErrorTEXT(), UpdateResult::message(code), 1, QString());
    } else {
        // The time-out and every network failure: the computer is taken to be offline.
        Alerts::messageBox(Locales::kMessageAlertSendEmail(), Locales::kExplanationAlertSendEmail(),
                           Alerts::kQuestion, QStringLiteral("OK"));
    }
}
