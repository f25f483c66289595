#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

// Waits (events running) until the condition holds; a fatal failure of the test when it does not
// within 20 s (a busy machine's worst, far beyond what any state here takes).
#define WAIT_FOR(condition)                                                                                  \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, 20000)) << "never came: " #condition

// What a window manager does once a window that had the keyboard is gone: where the program gave
// the keyboard to none of its windows on the screen (what it asked of the window system done), it
// gives it to the window to.
inline void windowManagerHandsOn(QWidget* to)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QWindow* now = QGuiApplication::focusWindow();
    if (!now || !now->isVisible())
        to->activateWindow();
}
