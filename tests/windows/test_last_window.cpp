// The last visible window of any kind closed: the window list says so once, after the event
// that closed it; a minimised window, the mini window or a window shown in place of the closed
// one still counts as on the screen.
#include "windows/WindowStack.h"
#include "tests/Settle.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Hides every window left open by other tests, so that the list starts empty.
void hideAll()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    settle();
}

struct LastWindowCase
{
    const char* name;
    // Shows the windows, then does what the user does; returns the last-window signals wanted.
    std::function<int(QWidget& main, QWidget& other)> act;
};

const LastWindowCase kCases[] = {
    {"the other window closed after the main window",
     [](QWidget& main, QWidget& other) {
         main.close();
         settle();
         other.close();
         return 1;
     }},
    {"the main window closed after the other",
     [](QWidget& main, QWidget& other) {
         other.close();
         settle();
         main.close();
         return 1;
     }},
    {"one of two closed",
     [](QWidget& main, QWidget&) {
         main.close();
         return 0;
     }},
    {"the other minimised, the main window closed",
     [](QWidget& main, QWidget& other) {
         other.showMinimized();
         settle();
         main.close();
         return 0;
     }},
    {"one window shown in place of the last in the same event",
     [](QWidget& main, QWidget& other) {
         other.close();
         settle();
         main.hide();
         other.show();
         return 0;
     }},
};

} // namespace

TEST(LastWindow, TheLastVisibleWindowOfAnyKindClosedIsReportedOnce)
{
    for (const LastWindowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        hideAll();
        QMainWindow main;
        // A tool window stands for the mini window, a dialog without a parent for the
        // suggestion windows and the words-not-found list.
        for (const Qt::WindowType kind : {Qt::Window, Qt::Tool, Qt::Dialog}) {
            SCOPED_TRACE(int(kind));
            QWidget other(nullptr, kind);
            main.show();
            other.show();
            settle();
            QSignalSpy last(WindowStack::instance(), &WindowStack::lastWindowClosed);
            const int wanted = c.act(main, other);
            settle();
            EXPECT_EQ(last.count(), wanted);
            main.hide();
            other.hide();
            settle();
        }
    }
}
