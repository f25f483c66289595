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
// to a pipe, whose reading end that thread's event loop watches. Before the end, a signal that
// thread has not read within actLimitMs, whatever it is doing (a write that never returns), takes its default
// action: the process ends, the files it was replacing whole (a write goes to a new file beside
// the old one, which the next start removes). A signal that was ignored when the object was made
// stays ignored (started with nohup or as a background job). One instance at a time.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    // SIGTERM, SIGHUP and SIGINT.
    static QList<int> defaultSignals();

    // How long a signal may wait for the thread to read it.
    static constexpr int kActLimitMs = 5000;

    explicit QuitSignals(const QList<int>& signalNumbers = defaultSignals(), int actLimitMs = kActLimitMs,
                         QObject* parent = nullptr);
    // Gives the signals back their earlier handling. Once the end has come (endAtNext) they
    // keep the end's handling until the process has ended: let pass within the limit, the end
    // of the process after it.
    ~QuitSignals() override;

    // How long the end's writes (the start-up page, the window's place, the preferences: a
    // matter of milliseconds) are let finish whatever signals arrive.
    static constexpr int kEndWritesLimitMs = 5000;

    // Whether the pipe and every handler are in place.
    bool isActive() const { return m_active; }
    // The program's end has come: a signal no longer asks for the quit. It is let pass within
    // limitMs from now and within limitMs from the beginning of the end's writes
    // (endWritesBegin), so that they finish; any other ends the process at once, even in the
    // middle of a write (the file it replaces stays whole: the write goes to a new file beside it,
    // which the next start removes). When the time is over the signals take their default
    // action, which ends even a thread that waits in the kernel for a write that never returns
    // (a hung network disk), where a handled signal would wait for the write. A later call
    // changes nothing; nothing while no instance holds the signals.
    static void endAtNext(int limitMs = kEndWritesLimitMs);
    // The end's writes begin: the signals of the next limit are let pass. Only the first call
    // counts; without endAtNext before, the end comes with it.
    static void endWritesBegin();

signals:
    // One of the signals arrived; signals that arrive together may be reported once.
    void requested(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
    bool m_active = false;
};
