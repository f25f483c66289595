#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;
class QTimer;

namespace ProcessSignals {

// A write that cannot be done then fails with its error, which the writer handles, instead of a
// signal ending the process: one beyond the per-process file-size limit (EFBIG) as on a full
// disk, so that the writer keeps the old file; one to a pipe or socket whose reader has gone
// (EPIPE), such as the terminal's standard error once a `| tee` or a launcher's log has ended.
// The signals are caught by a handler that does nothing rather than ignored: a program this one
// starts (the browser, `mail`) gets their default action back when it is executed, as it gets
// every handled signal's. The first step of main.
void catchWriteSignals();

} // namespace ProcessSignals

// Turns the termination signals (a logout, kill, a shut-down, the terminal going, Ctrl+C) into
// requested() on the thread that made the object: the handler only writes the signal's number
// to a pipe, whose reading end that thread's event loop watches. One rule keeps every moment
// from the first signal on bounded, whatever that thread is doing (a write that never returns,
// at start-up or later): the thread reads the request within actLimitMs, then goes on (its
// event loop turns at least once within actLimitMs, or the end comes), and the end's writes
// finish within their let-pass time (endAtNext); otherwise the latest signal takes its default
// action and the process ends, the files it was replacing whole (a write goes to a new file
// beside the old one, which the next start removes). A signal that was ignored when the object
// was made stays ignored (started with nohup or as a background job). One instance at a time.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    // SIGTERM, SIGHUP and SIGINT.
    static QList<int> defaultSignals();

    // How long a signal may wait for the thread to read it, and the thread may stand still once
    // it has read one.
    static constexpr int kActLimitMs = 5000;

    explicit QuitSignals(const QList<int>& signalNumbers = defaultSignals(), int actLimitMs = kActLimitMs,
                         QObject* parent = nullptr);
    // Gives the signals back their earlier handling. Once the end has come (endAtNext) they
    // keep the end's handling, and its time limits are kept, until the process has ended: let
    // pass within the limit, the end of the process after it, whatever the process's last steps
    // wait for.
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
    // which the next start removes). When the time is over and a signal came (the one that asked
    // for the quit, or one let pass), the latest takes its default action then; without one, the
    // signals take their default action, so that the next ends the process. That ends even a
    // thread that waits in the kernel for a write that never returns (a hung network disk),
    // where a handled signal would wait for the write. A later call changes nothing; nothing
    // while no instance holds the signals.
    static void endAtNext(int limitMs = kTheEndsLimit);
    // The let-pass time of an end that names none (endAtNext(), endWritesBegin() without it),
    // from now on: kEndWritesLimitMs unless set.
    static void setEndWritesLimit(int limitMs);
    static constexpr int kTheEndsLimit = -1;
    // The end's writes begin: the signals of the next limit are let pass. Only the first call
    // counts; without endAtNext before, the end comes with it.
    static void endWritesBegin();

signals:
    // One of the signals arrived; signals that arrive together may be reported once.
    void requested(int signalNumber);

private:
    void readPending();

    // How often, within the limit, a turn of the event loop is noted once a request is read.
    static constexpr int kTurnsPerLimit = 10;

    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_turns = nullptr;
    bool m_active = false;
};
