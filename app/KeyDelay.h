#pragma once
#include <QtGlobal>

// The delay before the keys and buttons of a window the program opened by itself act: the
// window must have held the keyboard for kDelayMs, counted anew each time it gets it, so that
// keys typed for another window, as this one came up under them, press nothing in it.
// Times are milliseconds of a monotonic clock.
class KeyDelay
{
public:
    static constexpr qint64 kDelayMs = 1000;

    // The window got the keyboard at now (again, if it had it: the count does not restart).
    void keyboardIn(qint64 now);
    // The window lost the keyboard.
    void keyboardOut();

    bool hasKeyboard() const { return m_since >= 0; }
    // Whether its keys and buttons act at now: it has held the keyboard for the delay.
    bool acts(qint64 now) const;
    // Milliseconds from now until they act; -1 while it has not the keyboard.
    qint64 left(qint64 now) const;

private:
    qint64 m_since = -1;
};
