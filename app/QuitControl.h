#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;

// The one owner of the program's end. Every way of asking for it goes through request(): the
// Quit item (from any window), the last visible window closed, a termination signal, the
// session's end. No request is dropped.
//
// Running --request--> Quitting: quitting() asks every part to finish. A part that cannot end
// yet (a suggestion being sent) holds the end until it releases it, at most waitLimit(); a
// part that only waits (a check, a message box) ends its wait. Once nothing holds, ending()
// ends the run (once). A second request from a person, a signal or the session while the end
// is held, or the limit, emits forced(): the holders stop at once, and the end comes.
class QuitControl : public QObject
{
    Q_OBJECT
public:
    enum class State { Running, Quitting, Ending };
    enum class Source { QuitItem, LastWindow, Signal, Session };
    static constexpr int kWaitLimitMs = 60000;

    explicit QuitControl(QObject* parent = nullptr);
    ~QuitControl() override;

    State state() const { return m_state; }
    // A quit is under way (or the end has come).
    bool isQuitting() const { return m_state != State::Running; }

    // Asks for the end. While quitting, a closed last window is no new request (the quit's own
    // closing or a person closing what is left); every other source forces the end.
    void request(Source source);
    // The last visible window closed: the end, as the Quit item does.
    void lastWindowClosed() { request(Source::LastWindow); }

    // Holds the end until release(holder) or the holder's destruction. Only while quitting.
    void hold(QObject* holder);
    void release(QObject* holder);
    int holds() const;

    int waitLimit() const { return m_waitLimitMs; }
    void setWaitLimit(int ms) { m_waitLimitMs = ms; }

signals:
    // The quit begins: every part finishes, or holds the end.
    void quitting();
    // A second request or the wait limit: the holders stop now (and say so).
    void forced();
    // The end: the event loop (or the start-up) ends; emitted once, from the event loop.
    void ending();

private:
    void endWhenFree();
    void force();
    void end();

    State m_state = State::Running;
    QList<QPointer<QObject>> m_holders;
    QTimer* m_limit = nullptr;
    int m_waitLimitMs = kWaitLimitMs;
    bool m_endQueued = false;
};
