/*
 * Tests the Window menu: the contract checks that throw RequireException or EnsureException, that
 * a handler's exception stops at the item's trigger and becomes one alert, the WindowStack order
 * kept by activation, and that Minimize, Zoom, Bring All to Front and the per-window entries act
 * on the front registered window. An enabling pass (enableItems) picks each item's active handler
 * and the checked entry; until it runs, items and entry titles keep their old state. TwoWindows
 * registers two main windows, Alpha and Beta, with the menu for each test and removes them again
 * in TearDown.
 */
#include "WindowsTestUtil.h"

#include "app/Menu.h"
#include "platform/Alerts.h"
#include "platform/RecordingAlertSink.h"
#include "windows/DBCModule.h"
#include "windows/MenuHandlers.h"
#include "windows/NotifyingMenuItem.h"
#include "windows/WindowMenuItem.h"
#include "windows/WindowStack.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Finds a window's entry by matching objectName to entryName(w); nullptr when the window is not
// listed, which the removal check relies on.
QAction* entryOf(WindowMenuItem& menu, QWidget* w)
{
    for (QAction* a : menu.actions())
        if (a->objectName() == menu.entryName(w))
            return a;
    return nullptr;
}

// A handler whose action always fails a postcondition; MenuEnable makes it the active handler and
// enables the item, so Event_Action reaches PerformAction.
class ThrowingHandler : public MenuHandler
{
public:
    bool PerformAction(NotifyingMenuItem*) override
    {
        // Throws EnsureException, as the tests below expect.
        DBCModule::Ensure(false);
        return true;
    }
    void MenuEnable(NotifyingMenuItem* item) override
    {
        item->setActiveHandler(this);
        item->setEnabled(true);
    }
};

// Two top-level windows of the program, each with title, minimize and zoom buttons.
class TwoWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a.setWindowTitle(QStringLiteral("Alpha"));
        b.setWindowTitle(QStringLiteral("Beta"));
        a.setGeometry(40, 60, 400, 300);
        b.setGeometry(80, 120, 420, 320);
        // Registered in this order: Alpha first, then Beta.
        menu.AddWindowToMenu(&a);
        menu.AddWindowToMenu(&b);
    }
    void TearDown() override
    {
        // Unregisters both, so the menu keeps no entries for windows this fixture is about to
        // destroy.
        menu.RemoveWindowFromMenu(&a);
        menu.RemoveWindowFromMenu(&b);
    }
    QMainWindow a, b;
    WindowMenuItem menu;
};
} // namespace

TEST(WindowMenuContracts, BrokenPreconditionsRaiseRequireException)
{
    NotifyingMenuItem item(QStringLiteral("X"), QStringLiteral("X"));
    EXPECT_THROW(item.AddHandler(nullptr), RequireException);
    EXPECT_THROW(item.RemoveHandler(nullptr), RequireException);
    BringAllToFrontMenuHandler bring;
    EXPECT_THROW(bring.PerformAction(nullptr), RequireException);
    EXPECT_THROW(bring.MenuEnable(nullptr), RequireException);
    EXPECT_THROW(MinimizeWindowMenuHandler(nullptr), RequireException);
    EXPECT_THROW(ZoomWindowMenuHandler(nullptr), RequireException);
    EXPECT_THROW(WindowListMenuHandler(nullptr), RequireException);
    WindowMenuItem menu;
    // A failed precondition must leave the menu's actions unchanged, checked against this count.
    const qsizetype before = menu.actions().size();
    EXPECT_THROW(menu.AddWindowToMenu(nullptr), RequireException);
    EXPECT_THROW(menu.RemoveWindowFromMenu(nullptr), RequireException);
    EXPECT_EQ(menu.actions().size(), before);
}

TEST(WindowMenuContracts, MissingItemRaisesEnsureExceptionThroughJoining)
{
    WindowMenuItem menu;
    QAction* zoom = menu.WindowZoomWindow();
    // Without the zoom item the lookup's postcondition fails, and AddWindowToMenu goes through the
    // same lookup; the item is added back at the end.
    menu.removeAction(zoom);
    EXPECT_THROW(menu.WindowZoomWindow(), EnsureException);
    QWidget w;
    EXPECT_THROW(menu.AddWindowToMenu(&w), EnsureException);
    EXPECT_NE(menu.WindowMinimizeWindow(), nullptr);
    menu.addAction(zoom);
}

TEST(WindowMenuContracts, AnExceptionStopsAtTheMenuItemsSlot)
{
    RecordingAlertSink sink;
    AlertSink* previous = Alerts::setSink(&sink);
    NotifyingMenuItem item(QStringLiteral("X"), QStringLiteral("X"));
    ThrowingHandler h;
    item.AddHandler(&h);
    // Before any enabling pass there is no active handler, so Event_Action returns false.
    EXPECT_FALSE(item.Event_Action());   // no pass yet: no active handler, nothing runs
    item.Event_EnableMenu();
    EXPECT_THROW(item.Event_Action(), EnsureException);
    // trigger goes through the item's slot, which catches the exception and sends it to the alert
    // sink.
    EXPECT_NO_THROW(item.trigger());
    // The old sink is restored before the ASSERT, which returns early on failure and would leave
    // the recording sink installed.
    Alerts::setSink(previous);
    ASSERT_EQ(sink.alerts.size(), 1);
    EXPECT_EQ(sink.alerts[0].heading, QStringLiteral("Exception type: EnsureException"));
}

TEST(WindowStackOrder, ActivationDecidesTheOrder)
{
    QWidget a, b, c;
    for (QWidget* w : {&a, &b, &c})
        w->show();
    activate(&a);
    activate(&b);
    activate(&c);
    activate(&a);
    QList<QWidget*> order = WindowStack::instance()->windows();
    ASSERT_GE(order.size(), 3);
    // Front first: a was activated last, then c before it, then b, giving a, c, b.
    EXPECT_EQ(order.mid(0, 3), (QList<QWidget*>{&a, &c, &b}));
    EXPECT_EQ(WindowStack::instance()->frontmost(), &a);
    // A hidden window drops out of the order.
    c.hide();
    order = WindowStack::instance()->windows();
    EXPECT_FALSE(order.contains(&c));
    // The platform's activation reaches the order without help.
    QApplication::setActiveWindow(&b);
    EXPECT_EQ(WindowStack::instance()->frontmost(), &b);
    activate(&a);
    // A window floating above the others is frontmost, never the front non-floating one.
    QWidget floating(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    activate(&floating);
    EXPECT_EQ(WindowStack::instance()->frontmost(), &floating);
    EXPECT_EQ(WindowStack::instance()->frontNonFloating(), &a);
}

TEST_F(TwoWindows, TheFrontWindowsHandlersAct)
{
    activate(&a);
    activate(&b);
    // The pass that gives minimize and zoom the handler of the front registered window and checks
    // its entry.
    menu.enableItems();
    auto* minimize = menu.WindowMinimizeWindow();
    auto* zoom = menu.WindowZoomWindow();
    // One handler per registered window, two here.
    ASSERT_EQ(minimize->handlerCount(), 2);
    ASSERT_TRUE(minimize->isEnabled());
    EXPECT_EQ(static_cast<WindowMenuHandler*>(minimize->ActiveHandler())->handledWindow(), &b);
    ASSERT_TRUE(zoom->isEnabled());
    EXPECT_EQ(static_cast<WindowMenuHandler*>(zoom->ActiveHandler())->handledWindow(), &b);
    EXPECT_TRUE(entryOf(menu, &b)->isChecked());
    EXPECT_FALSE(entryOf(menu, &a)->isChecked());

    // Bringing the other to the front moves the handlers and the check mark with it.
    activate(&a);
    menu.enableItems();
    EXPECT_EQ(static_cast<WindowMenuHandler*>(minimize->ActiveHandler())->handledWindow(), &a);
    EXPECT_EQ(static_cast<WindowMenuHandler*>(zoom->ActiveHandler())->handledWindow(), &a);
    EXPECT_TRUE(entryOf(menu, &a)->isChecked());
    EXPECT_FALSE(entryOf(menu, &b)->isChecked());
}

TEST_F(TwoWindows, NoRegisteredWindowInFrontLeavesMinimizeAndZoomWithoutHandler)
{
    QWidget other;
    activate(&a);
    // other is not registered, so no handler is made active and Event_Action below returns false.
    activate(&other);
    menu.enableItems();
    EXPECT_FALSE(menu.WindowMinimizeWindow()->isEnabled());
    EXPECT_EQ(menu.WindowMinimizeWindow()->ActiveHandler(), nullptr);
    EXPECT_FALSE(menu.WindowZoomWindow()->Event_Action());
    EXPECT_TRUE(menu.WindowBringAllToFront()->isEnabled());
    // A window without a zoom box is never zoomed from the menu.
    a.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    activate(&a);
    menu.enableItems();
    EXPECT_FALSE(menu.WindowZoomWindow()->isEnabled());
}

TEST_F(TwoWindows, EntryFollowsTheTitleCutTo31Characters)
{
    activate(&a);
    QAction* entry = entryOf(menu, &a);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Alpha"));
    // 40 characters; the entry keeps "0123456789012345678901234567890".
    const QString longTitle = QStringLiteral("0123456789012345678901234567890123456789");
    a.setWindowTitle(longTitle);
    // The entry title is refreshed only by the enabling pass.
    EXPECT_EQ(entry->text(), QStringLiteral("Alpha"));   // until the next pass
    menu.enableItems();
    EXPECT_EQ(entry->text(), longTitle.left(31));
    EXPECT_EQ(entry->text().size(), 31);
    // A window joining with a long title is listed by its first 31 characters.
    QWidget c;
    c.setWindowTitle(longTitle + QStringLiteral("tail"));
    menu.AddWindowToMenu(&c);
    EXPECT_EQ(entryOf(menu, &c)->text(), longTitle.left(31));
    // Choosing the entry brings its window to the front.
    activate(&b);
    // c was never shown; choosing its entry shows it and brings it to the front.
    entryOf(menu, &c)->trigger();
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(WindowStack::instance()->frontmost(), &c);
    menu.RemoveWindowFromMenu(&c);
    EXPECT_EQ(entryOf(menu, &c), nullptr);
}

TEST_F(TwoWindows, ZoomTwiceRestoresTheExactBounds)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    a.show();
    activate(&a);
    const QRect before = a.geometry();
    menu.WindowZoomWindow()->trigger();
    const QRect zoomed = a.geometry();
    EXPECT_EQ(zoomed.top(), 100);
    EXPECT_EQ(zoomed, ZoomWindowMenuHandler::zoomedBounds(screen->availableGeometry()));
    // Whatever the user does in between, the second zoom restores the first bounds.
    a.setGeometry(10, 20, 500, 400);
    menu.WindowZoomWindow()->trigger();
    EXPECT_EQ(a.geometry(), before);
    // A third zoom zooms again.
    menu.WindowZoomWindow()->trigger();
    EXPECT_EQ(a.geometry().top(), 100);
}

TEST(ZoomBounds, TopIs100AndTheBottomReachesTheAvailableArea)
{
    // Cases include a negative left and a nonzero top; for (0, 22, 1440, 878) the bottom is 899,
    // so the zoomed height is 800.
    const QRect cases[] = {QRect(0, 0, 1280, 800), QRect(0, 22, 1440, 878), QRect(-1920, 200, 1920, 1000),
                           QRect(50, 0, 1024, 700)};
    for (const QRect& available : cases) {
        const QRect z = ZoomWindowMenuHandler::zoomedBounds(available);
        EXPECT_EQ(z.top(), 100);
        EXPECT_EQ(z.left(), available.left());
        EXPECT_EQ(z.width(), available.width());
        EXPECT_EQ(z.bottom(), available.bottom());
    }
}

TEST_F(TwoWindows, MinimizeActsOnlyOnACollapsableWindow)
{
    activate(&b);
    menu.WindowMinimizeWindow()->trigger();
    EXPECT_TRUE(b.isMinimized());
    b.showNormal();

    // CustomizeWindowHint with only a title hint leaves no minimize button, so the window is not
    // collapsable.
    QWidget fixed(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    menu.AddWindowToMenu(&fixed);
    activate(&fixed);
    EXPECT_FALSE(MinimizeWindowMenuHandler::isCollapsable(&fixed));
    menu.WindowMinimizeWindow()->trigger();
    EXPECT_FALSE(fixed.isMinimized());
    menu.RemoveWindowFromMenu(&fixed);
}

TEST_F(TwoWindows, BringAllToFrontKeepsTheOrderAndShowsTheFront)
{
    activate(&a);
    activate(&b);
    // Snapshot of the order, which Bring All to Front must keep.
    const QList<QWidget*> before = WindowStack::instance()->windows();
    menu.WindowBringAllToFront()->trigger();
    EXPECT_EQ(WindowStack::instance()->windows(), before);
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(WindowStack::instance()->frontmost(), &b);
}

TEST(WindowMenuShortcut, TheEnablingPassRunsBeforeTheShortcutActs)
{
    // The application's shared Window menu, looked up by name.
    auto* menu = qobject_cast<WindowMenuItem*>(Menu::instance()->menu(QStringLiteral("WindowMenu")));
    ASSERT_NE(menu, nullptr);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Lookup"));
    Menu::instance()->installOn(&w);
    menu->AddWindowToMenu(&w);
    activate(&w);
    // Left disabled by a pass from before the window was in front.
    menu->WindowMinimizeWindow()->setEnabled(false);
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(w.isMinimized());
    menu->RemoveWindowFromMenu(&w);
}
