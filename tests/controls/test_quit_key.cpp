// The Quit item's key asks the owner of the program's end once, from every window: the one
// with the menu bar, a modal window above it, and a window without a menu bar while the main
// window is hidden.
#include "app/Menu.h"
#include "app/QuitControl.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct QuitKeyCase
{
    const char* name;
    // Shows what the user has on the screen; returns the widget that has the keyboard focus.
    std::function<QWidget*(QMainWindow& main, QDialog& modal, QWidget& plain)> arrange;
};

QWidget* focusIn(QWidget* window)
{
    auto* field = window->findChild<QLineEdit*>();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    field->setFocus();
    return field;
}

const QuitKeyCase kCases[] = {
    {"the main window", [](QMainWindow& main, QDialog&, QWidget&) { return focusIn(&main); }},
    {"a modal window above the main window",
     [](QMainWindow& main, QDialog& modal, QWidget&) {
         focusIn(&main);
         modal.setWindowModality(Qt::ApplicationModal);
         return focusIn(&modal);
     }},
    {"a window without a menu bar, the main window hidden",
     [](QMainWindow& main, QDialog&, QWidget& plain) {
         main.hide();
         return focusIn(&plain);
     }},
};

} // namespace

TEST(QuitKey, AsksTheEndOnceFromEveryWindow)
{
    Menu* menu = Menu::instance();
    for (const QuitKeyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QuitControl quit;
        int quitting = 0, forced = 0;
        QObject::connect(&quit, &QuitControl::quitting, [&quitting] { ++quitting; });
        QObject::connect(&quit, &QuitControl::forced, [&forced] { ++forced; });
        menu->setQuitControl(&quit);

        QMainWindow main;
        main.setCentralWidget(new QLineEdit);
        menu->installOn(&main);
        QDialog modal(&main);
        (new QVBoxLayout(&modal))->addWidget(new QLineEdit);
        QWidget plain;
        (new QVBoxLayout(&plain))->addWidget(new QLineEdit);

        QWidget* focus = c.arrange(main, modal, plain);
        QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(quitting, 1);
        EXPECT_EQ(forced, 0);   // once: the item's own shortcut does not fire as well
        menu->setQuitControl(nullptr);
    }
}
