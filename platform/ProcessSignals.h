#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

namespace ProcessSignals {

// A write beyond the per-process file-size limit then fails (EFBIG) as on a full disk, so the
// writer keeps the old file, instead of the size signal ending the process.
void ignoreFileSizeLimit();

} // namespace ProcessSignals

// Turns the termination signals (a logout, kill, a shut-down, the terminal going, Ctrl+C) into
// requested() on the thread that made the object: the handler only writes the signal's number
// to a pipe, whose reading end that thread's event loop watches. A signal that was ignored
// when the object was made stays ignored (started with nohup or as a background job). One
// instance at a time.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    // SIGTERM, SIGHUP and SIGINT.
    static QList<int> defaultSignals();

    explicit QuitSignals(const QList<int>& signalNumbers = defaultSignals(), QObject* parent = nullptr);
    // Gives the signals back their earlier handling.
    ~QuitSignals() override;

    // Whether the pipe and every handler are in place.
    bool isActive() const { return m_active; }
    // From now on the next of the signals ends the process at once, as if it were not handled
    // (the program's end is under way: a second request does not wait for it).
    void endAtNext();

signals:
    // One of the signals arrived; signals that arrive together may be reported once.
    void requested(int signalNumber);

private:
    void readPending();

    QList<int> m_signals;
    QSocketNotifier* m_notifier = nullptr;
    bool m_active = false;
};
