/*
 * Checks the Window menu built by WindowMenuItem and the NotifyingMenuItem dispatch its items rely
 * on. windowMenu fetches the menu from Menu::instance() under the name WindowMenu. The tests check
 * its six fixed entries with their names, texts and shortcuts. They check NotifyingMenuItem's
 * handler rule: each handler is kept once, and during Event_EnableMenu the last handler to enable
 * the item becomes the active one that Event_Action calls. They also check that a window added
 * with AddWindowToMenu gets one listed entry and becomes a handler of Zoom, Minimize and Iconize
 * until it is removed.
 */
#include "app/Menu.h"
#include "windows/NotifyingMenuItem.h"
#include "windows/WindowMenuItem.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {
WindowMenuItem* windowMenu()
{
    return qobject_cast<WindowMenuItem*>(Menu::instance()->menu(QStringLiteral("WindowMenu")));
}

// A MenuHandler that enables the item and claims it as active only when cond is set, and counts
// every action, always answering that it was handled.
class CountingHandler : public MenuHandler
{
public:
    explicit CountingHandler(bool c) : cond(c) {}
    bool cond;
    int actions = 0;
    bool PerformAction(NotifyingMenuItem*) override
    {
        ++actions;
        return true;
    }
    void MenuEnable(NotifyingMenuItem* item) override
    {
        // With cond false the item is left as it is, so this handler never becomes active.
        if (cond) {
            item->setActiveHandler(this);
            item->setEnabled(true);
        }
    }
};
} // namespace

TEST(WindowMenu, FixedItemsInOrder)
{
    // Linking the class is enough: nobody here registers it with the bar.
    WindowMenuItem* w = windowMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), QStringLiteral("&Window"));   // W underlined: Alt+W opens it
    struct Row
    {
        const char* name;
        const char* text;
        const char* shortcut;
    } rows[] = {
        {"WindowMinimizeWindow", "Minimize", "M"},
        {"WindowIconizeWindow", "Iconize", "Option-M"},
        {"WindowZoomWindow", "Zoom", ""},
        {"WindowSeparator1", "-", ""},
        {"WindowBringAllToFront", "Bring All to Front", ""},
        {"WindowSeparator3", "-", ""},
    };
    // Only the first six actions are checked; windows that join later are appended after them.
    const QList<QAction*> actions = w->actions();
    ASSERT_GE(actions.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(actions[i]->objectName(), QLatin1String(rows[i].name));
        const bool separator = QLatin1String(rows[i].text) == QLatin1String("-");
        // A separator carries no text, which styles would draw beside its rule.
        EXPECT_EQ(actions[i]->text(), separator ? QString() : QLatin1String(rows[i].text));
        // shortcutText gives the menu's own notation, so Ctrl+Alt+M reads Option-M, as checked
        // below.
        EXPECT_EQ(Menu::shortcutText(actions[i]), QLatin1String(rows[i].shortcut));
        EXPECT_EQ(actions[i]->isSeparator(), separator);
        EXPECT_NE(qobject_cast<NotifyingMenuItem*>(actions[i]), nullptr) << rows[i].name;
        // Every fixed action, separators included, is also reachable by name through Menu::item.
        EXPECT_EQ(Menu::instance()->item(QLatin1String(rows[i].name)), actions[i]);
    }
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    // Off the Mac the About item ends the Help menu instead, keeping its name.
    QAction* about = Menu::instance()->item(QStringLiteral("MENUAppleAboutThisApplication"));
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(w->actions().contains(about));
    // About is the last action of HelpMenu, and its text still holds %a as written.
    EXPECT_EQ(Menu::instance()->menu(QStringLiteral("HelpMenu"))->actions().last(), about);
    EXPECT_EQ(about->text(), QStringLiteral("About %a"));
}

TEST(WindowMenu, NotifyingItemLastTrueHandlerActs)
{
    NotifyingMenuItem item(QStringLiteral("X"), QStringLiteral("X"));
    CountingHandler a(true), b(false), c(true);
    item.AddHandler(&a);
    item.AddHandler(&a); // once only
    item.AddHandler(&b);
    item.AddHandler(&c);
    // Handler a is counted once, then b and c are added, which makes three.
    EXPECT_EQ(item.handlerCount(), 3);
    // Enabling asks a, b and c in turn; a and c both enable, and c, asked last, ends up active, so
    // only c performs the action.
    item.Event_EnableMenu();
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(item.ActiveHandler(), &c);
    EXPECT_TRUE(item.Event_Action());
    EXPECT_EQ(c.actions, 1);
    EXPECT_EQ(a.actions, 0);

    // After c and a are removed only b remains, and it never enables, so the item is disabled, has
    // no active handler and Event_Action answers false.
    item.RemoveHandler(&c);
    item.RemoveHandler(&a);
    EXPECT_EQ(item.IndexOf(&c), -1);
    item.Event_EnableMenu();
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.ActiveHandler(), nullptr);
    EXPECT_FALSE(item.Event_Action());
}

TEST(WindowMenu, WindowsJoinAndLeave)
{
    WindowMenuItem* w = windowMenu();
    ASSERT_NE(w, nullptr);
    // The count is taken before the window joins, so windows already listed do not affect the
    // test.
    const int before = int(w->actions().size());
    QMainWindow win;
    win.setWindowTitle(QStringLiteral("A rather long window title for the dictionary"));
    win.show();
    win.activateWindow();
    // The window is made active so that refresh checks its entry.
    QApplication::setActiveWindow(&win);

    w->AddWindowToMenu(&win);
    w->AddWindowToMenu(&win); // twice: listed once
    ASSERT_EQ(w->actions().size(), before + 1);
    QAction* entry = w->actions().last();
    EXPECT_EQ(entry->objectName(), w->entryName(&win));
    // The entry's text is the window title cut to 31 characters.
    EXPECT_EQ(entry->text(), win.windowTitle().left(31));
    // Joining makes the window one handler of each of Zoom, Minimize and Iconize.
    EXPECT_EQ(w->WindowZoomWindow()->handlerCount(), 1);
    EXPECT_EQ(w->WindowMinimizeWindow()->handlerCount(), 1);
    EXPECT_EQ(w->WindowIconizeWindow()->handlerCount(), 1);

    Menu::instance()->refresh();
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->isChecked());
    EXPECT_TRUE(w->WindowBringAllToFront()->isEnabled());
    EXPECT_TRUE(w->WindowMinimizeWindow()->isEnabled());

    // Removing the window drops its entry and its three handlers, after which refresh disables
    // Zoom and Minimize.
    w->RemoveWindowFromMenu(&win);
    EXPECT_EQ(w->actions().size(), before);
    EXPECT_EQ(w->WindowZoomWindow()->handlerCount(), 0);
    EXPECT_EQ(w->WindowMinimizeWindow()->handlerCount(), 0);
    EXPECT_FALSE(w->isListed(&win));
    Menu::instance()->refresh();
    EXPECT_FALSE(w->WindowZoomWindow()->isEnabled());
    EXPECT_FALSE(w->WindowMinimizeWindow()->isEnabled());

    QMainWindow never;
    w->RemoveWindowFromMenu(&never); // never joined: nothing changes
    EXPECT_EQ(w->actions().size(), before);
}
