/*
 * Checks that Window > Iconize is enabled only while a function is set with setIconizeFunction,
 * and that triggering the item calls that function once. A window is joined first so the item has
 * a handler; the function is cleared at the end because it is static state that later tests also
 * see.
 */
#include "app/Menu.h"
#include "windows/NotifyingMenuItem.h"
#include "windows/WindowMenuItem.h"

#include <QApplication>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {
WindowMenuItem* iconizeMenu()
{
    return qobject_cast<WindowMenuItem*>(Menu::instance()->menu(QStringLiteral("WindowMenu")));
}
} // namespace

// Window > Iconize is offered only when a mini window can stand in for the hidden windows.
TEST(WindowMenuIconize, EnabledOnlyWithAnIconizeFunction)
{
    WindowMenuItem* w = iconizeMenu();
    ASSERT_NE(w, nullptr);
    QMainWindow win;
    win.setWindowTitle(QStringLiteral("Lookup"));
    win.show();
    QApplication::setActiveWindow(&win);
    w->AddWindowToMenu(&win);

    WindowMenuItem::setIconizeFunction({});
    Menu::instance()->refresh();
    EXPECT_FALSE(w->WindowIconizeWindow()->isEnabled());

    int calls = 0;
    WindowMenuItem::setIconizeFunction([&calls] { ++calls; });
    Menu::instance()->refresh();
    EXPECT_TRUE(w->WindowIconizeWindow()->isEnabled());
    w->WindowIconizeWindow()->trigger();
    EXPECT_EQ(calls, 1);

    WindowMenuItem::setIconizeFunction({});
    w->RemoveWindowFromMenu(&win);
}
