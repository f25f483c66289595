#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

namespace ProcessSignals {

// A write beyond the per-process file-size limit then fails (EFBIG) as on a full disk, so the
// writer keeps the old file, instead of the size signal ending the process.
void ignoreFileSizeLimit();

// Held while a file is written beside its place and renamed into it: a termination signal that
// is to end the process at once (QuitSignals::endAtNext) ends it only once the file is in place
// or removed again, never in between. Nests; costs a counter.
class UnbrokenWrite
{
public:
    UnbrokenWrite();
    ~UnbrokenWrite();
    UnbrokenWrite(const UnbrokenWrite&) = delete;
    UnbrokenWrite& operator=(const UnbrokenWrite&) = delete;
};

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

    // How long the end's writes (the start-up page, the window's place, the preferences: a
    // matter of milliseconds) are let finish whatever signals arrive.
    static constexpr int kEndWritesLimitMs = 5000;

    // Whether the pipe and every handler are in place.
    bool isActive() const { return m_active; }
    // The program's end has come and writes what it keeps. The signals that arrive within
    // afterMs from now are let pass, so the writes finish; after that the next one ends the
    // process at once, as if it were not handled (a file being written then ends first up to
    // its rename). Nothing while no instance holds the signals.
    static void endAtNext(int afterMs = kEndWritesLimitMs);

signals:
    // One of the signals arrived; signals that arrive together may be reported once.
    void requested(int signalNumber);

private:
    void readPending();

    QList<int> m_signals;
    QSocketNotifier* m_notifier = nullptr;
    bool m_active = false;
};
