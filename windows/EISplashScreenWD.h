#pragma once

#include "windows/SingleInstanceWindow.h"

#include <QDialog>

class QLabel;
class QPixmap;
class QTimer;

// The splash window: the edition's splash picture in a plain box, closed by the first tick
// of its timer (one second), so ShowModal holds the start-up for about a second.
class EISplashScreenWD : public QDialog, public SingleInstanceWindow<EISplashScreenWD>
{
    Q_OBJECT
public:
    static constexpr int kWidth = 495;
    static constexpr int kHeight = 219;

    // instance() makes the one window (with its running timer) when none exists; exists()
    // is true while it does.
    // Period of the countdown timer in ms (1000; tests shorten it).
    static void setTickInterval(int ms);
    static int tickInterval();

    // Shows the window modally; returns when it has closed.
    int ShowModal();

    // Ticks still to pass before the window closes.
    int theCountDownNumber = 0;

    QLabel* EISplashScreenCanvas = nullptr;
    QTimer* Timer1 = nullptr;

    // Countdown step: above 1 counts down, otherwise closes the window.
    void Timer1_Action();

private:
    bool m_finished = false;   // the current showing has ended

    friend class SingleInstanceWindow<EISplashScreenWD>;
    EISplashScreenWD();
    void EISplashScreenCanvas_Open();
    void Event_Open();
};
