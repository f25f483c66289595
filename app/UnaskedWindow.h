#pragma once
#include "app/KeyDelay.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractButton;
class QDialog;
class QEventLoop;
class QWidget;
class QWindow;

// A dialog the program opens by itself, not at the user's word (the daily check's update
// window), run until it closes. It is a plain window of no one, modal to nothing for its whole
// life: it keeps input from no window of the program, and no window of the program is raised with
// it (the X window manager stacks a window with the window it belongs to).
// It never takes the keyboard: it maps refusing it and marked as not to be activated (a user
// time of 0), asking for attention (the urgency hint). Placed beside the window that has the
// keyboard where its title bar at least shows clear of it, it is then stacked beneath that window;
// where no such place is (that window maximised or as wide as the screen), it stays over it,
// kept over it by the window manager until the user has turned to it (its keys act).
// Its keys and buttons act only once it has held the keyboard for a moment (KeyDelay), counted
// anew each time it gets it, however it got it (a click, the task bar, Alt+Tab, a second start):
// meanwhile its buttons take no click (disabled, though they look as they will once they act)
// and no key typed into it acts.
// Where the keyboard goes when a window of the program above it closes is KeyboardHandBack's
// choice, made before the window manager has any: whatever gives this window the keyboard
// afterwards is the user's turn to it (or, with no other window of the program on the screen, the
// window manager's), and stands.
// Minimised, it stays open.
class UnaskedWindow : public QObject
{
public:
    // Runs dialog (built, not yet shown) until it closes; its result.
    static int exec(QDialog* dialog);
    // The window of this kind that is open, if any.
    static UnaskedWindow* current();

    ~UnaskedWindow() override;

    QDialog* dialog() const { return m_dialog; }
    // The user turned to it (a second start): it takes the keyboard.
    void turnTo();
    // Whether its keys and buttons act now.
    bool acts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UnaskedWindow(QDialog* dialog, QEventLoop* loop);

    void show();
    void mapped();
    void focusWindowChanged(QWindow* now);
    // Its buttons enabled or disabled (looking enabled) as its keys act or not; the urgency hint off
    // once they act.
    void showWhetherItActs();
    // Asks for attention (the urgency hint) and stays over the window it came over, or no more.
    void ask(bool asks);

    QDialog* m_dialog;
    QPointer<QEventLoop> m_loop;
    KeyDelay m_delay;
    QElapsedTimer m_clock;
    QTimer m_acting;
    QList<QPointer<QAbstractButton>> m_disabled;
    QPointer<QWidget> m_focusBefore;
    bool m_mapped = false;
    bool m_over = false;
    bool m_asks = false;
    // The window it opened over, for want of a place beside it.
    QPointer<QWindow> m_cameOver;
};
