#pragma once
#include "windows/WindowStack.h"

#include <QApplication>
#include <QWidget>

// Makes w the active window, as a click on it would.
inline void activate(QWidget* w)
{
    w->show();
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    // Some platforms deliver the activation later, or not at all without a window system.
    WindowStack::instance()->activated(w);
}
