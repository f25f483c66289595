#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

class QKeyEvent;
class QWindow;

// Where the keyboard goes when a window of the program that has it closes, and where the keys go
// that reach a window of the program after it closed. One for the application (App installs it).
//
// A window of the program that has the keyboard and is hidden by the program (a dialog's OK or
// Escape, Find, About, the main window) hands it to the window the user was in: the window the
// closed one belongs to, else the last of the program's windows on the screen that had it. The
// keyboard is given as the window starts to go, before it leaves the screen, so that the window
// manager has nothing to hand on; it is given as of the user's last act (a key, a click), so that
// a turn the user made since to another window stands (the X server keeps the later one).
//
// A key that reaches a window of the program after the window was hidden (typed before the
// keyboard moved) goes on, in the order typed, to the window of the program that has the keyboard,
// once one has it, before any key typed after it; its shortcuts act on it as on a key of its own.
// Such keys are dropped when the keyboard goes to no window of the program.
class KeyboardHandBack : public QObject
{
public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    void focusWindowChanged(QWindow* now);
    void visibilityChanged(bool visible);
    QWindow* windowUserWasIn(const QWindow* closing) const;
    void passOn(const QKeyEvent* key);
    void deliverHeld(QWindow* to);

    // The program's windows that had the keyboard, the latest first.
    QList<QPointer<QWindow>> m_userWasIn;
    // Keys for the window that has the keyboard next, in the order typed; the keys pressed of
    // those passed on (their releases follow them).
    std::deque<std::unique_ptr<QKeyEvent>> m_held;
    QList<int> m_passedDown;
    // The window system's time of the user's last key or click.
    unsigned long m_lastActTime = 0;
};
