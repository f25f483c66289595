/*
 * Tests the mini window that stands in for the main window: where it opens (from the stored top
 * and left, or near the bottom right of the screen), that opening it hides the main window and
 * calls the services, that a click or Return, Enter or Space brings the main window back and
 * stores the position, that a second iconize reuses the open one, and that the Window menu's
 * iconize item drives it. The MiniWindow fixture installs WindowServices whose callbacks count
 * shows and set a flag. TearDown closes any mini window, flushes deferred deletions and resets the
 * services so one test does not leak into the next.
 */
#include "WindowsTestUtil.h"
#include "tests/CaseName.h"

#include "app/Catalogue.h"
#include "settings/NuvrikPrefs.h"
#include "settings/PrefKeys.h"
#include "windows/IconizeWindow.h"
#include "windows/MenuHandlers.h"
#include "windows/WindowMenuItem.h"
#include "windows/WindowServices.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The mini window with a main window, a preference store and the application's flag.
class MiniWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new temporary directory per fixture, so the store holds no position from an earlier
        // test.
        prefs = std::make_unique<NuvrikPrefs>(dir.filePath(QStringLiteral("Preferences_02")),
                                              QString::fromLatin1(PrefKeys::kVersion));
        WindowServices s;
        s.prefs = prefs.get();
        // Counting calls lets a test tell an action that brought the main window back from one
        // that did nothing.
        s.showMainWindow = [this] {
            ++shows;
            activate(&main);
        };
        s.hideMainWindow = [this] { main.hide(); };
        // Records that miniWindowOpened ran; the first iconize test checks it.
        s.miniWindowOpened = [this] { chiusura = true; };
        s.editionCode = QStringLiteral("je902");
        WindowServices::set(s);
        main.setWindowTitle(QStringLiteral("Japanese-English Dictionary"));
        // The main window must be shown and active before iconize, so the test can see iconize
        // hide it.
        activate(&main);
    }
    void TearDown() override
    {
        if (IconizeWindow* w = IconizeWindow::existing())
            w->close();
        // Flushes deferred deletions, so a mini window closed here is gone before the next test
        // calls existing().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Empty services, so no lambda capturing this fixture can be called after the fixture is
        // destroyed.
        WindowServices::set(WindowServices());
    }
    // Reads an integer preference back from the store by its key name.
    qint32 stored(const char* key) const { return prefs->getIntValue(QString::fromLatin1(key)); }

    QTemporaryDir dir;
    std::unique_ptr<NuvrikPrefs> prefs;
    QMainWindow main;
    bool chiusura = false;
    int shows = 0;
};

// The area the default opening position is compared against in these tests.
QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}
} // namespace

// With a 128 square in (0, 22, 1440, 878), a top of 0 or below gives x = 1440 - 128 - 5 = 1307 and
// y = 878 - 128 + 22 - 150 = 622, so the bottom edge is 750, which is 150 above 900; a top of 1
// already counts as stored.
TEST(MiniWindowPlace, StoredTopAboveZeroCountsElseBottomRight)
{
    const QSize size(128, 128);
    const QRect area(0, 22, 1440, 878);
    struct Case
    {
        qint32 top, left;
        QPoint expected;
    } cases[] = {
        {300, 40, QPoint(40, 300)},
        {1, -200, QPoint(-200, 1)},
        // Not stored: bottom 150 above the area's bottom, right edge 5 inside it.
        {0, 40, QPoint(1440 - 128 - 5, 878 - 128 + 22 - 150)},
        {-10, 700, QPoint(1440 - 128 - 5, 878 - 128 + 22 - 150)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconizeWindow::openingPosition(c.top, c.left, size, area), c.expected) << c.top;
    // An area not at the origin checks that the default follows the area's edges: (100, 0, 800,
    // 600) gives x = 900 - 5 - 128 = 767 and y = 600 - 150 - 128 = 322.
    const QRect shifted(100, 0, 800, 600);
    const QPoint p = IconizeWindow::openingPosition(0, 0, size, shifted);
    EXPECT_EQ(p.x() + size.width(), shifted.right() + 1 - 5);
    EXPECT_EQ(p.y() + size.height(), shifted.bottom() + 1 - 150);
}

TEST_F(MiniWindow, FirstIconizeStandsBottomRightAndHidesTheMainWindow)
{
    IconizeWindow::iconize();
    IconizeWindow* mini = IconizeWindow::existing();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->isVisible());
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(chiusura);
    // The size of the edition's picture, whatever the design size.
    const QPixmap* picture = Catalogue::Icona_Giapponese();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(mini->size(), picture->size());
    EXPECT_EQ(mini->pos(), IconizeWindow::openingPosition(0, 0, mini->size(), availableArea()));
    // It floats above the others and never joins the Window menu.
    EXPECT_TRUE(WindowStack::isFloating(mini));
}

TEST_F(MiniWindow, ClickShowsTheMainWindowAndTheNextOpenComesBackToTheSamePlace)
{
    IconizeWindow::iconize();
    IconizeWindow* mini = IconizeWindow::existing();
    ASSERT_NE(mini, nullptr);
    // A known position, so the stored top (222) and left (333) can be checked after the click.
    mini->move(333, 222);
    QTest::mouseClick(mini, Qt::LeftButton);
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(IconizeWindow::existing(), nullptr);
    EXPECT_EQ(stored(PrefKeys::ICONtop), 222);
    EXPECT_EQ(stored(PrefKeys::ICONleft), 333);
    // Deletes the closed mini window, so the next iconize builds a new one that reads the stored
    // top and left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    IconizeWindow::iconize();
    ASSERT_NE(IconizeWindow::existing(), nullptr);
    EXPECT_EQ(IconizeWindow::existing()->pos(), QPoint(333, 222));
}

// The mini window has the keyboard once opened from the main window: Return, Enter and Space
// bring the main window back as a click does; other keys leave it.
struct MiniKeyCase
{
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool bringsBack;
};

// Reuses the MiniWindow setup for each key case below.
class MiniWindowKeys : public MiniWindow, public ::testing::WithParamInterface<MiniKeyCase>
{
};

TEST_P(MiniWindowKeys, ReturnAndSpaceBringTheMainWindowBack)
{
    const MiniKeyCase& c = GetParam();
    IconizeWindow::iconize();
    QPointer<IconizeWindow> mini = IconizeWindow::existing();
    ASSERT_TRUE(mini);
    // Key events go to the active window; without the wait the click could reach another window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(mini));
    QTest::keyClick(mini->windowHandle(), Qt::Key(c.key), c.modifiers);
    // A mini window that closed on the key is deleted here, which turns the QPointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shows, c.bringsBack ? 1 : 0);
    EXPECT_EQ(main.isVisible(), c.bringsBack);
    EXPECT_EQ(mini.isNull(), c.bringsBack);
}

// ctrl_return shows that a modifier other than the keypad one keeps Return from acting.
INSTANTIATE_TEST_SUITE_P(Cases, MiniWindowKeys,
                         ::testing::Values(MiniKeyCase{"return", Qt::Key_Return, {}, true},
                                           MiniKeyCase{"keypad_enter", Qt::Key_Enter, Qt::KeypadModifier, true},
                                           MiniKeyCase{"space", Qt::Key_Space, {}, true},
                                           MiniKeyCase{"letter", Qt::Key_A, {}, false},
                                           MiniKeyCase{"ctrl_return", Qt::Key_Return, Qt::ControlModifier, false}),
                         CaseName());

// A stored top of 0 counts as not stored, so the stored left of 77 is ignored as well.
TEST_F(MiniWindow, StoredTopOfZeroGoesBottomRightEvenWithALeft)
{
    prefs->setValue(QString::fromLatin1(PrefKeys::ICONtop), qint32(0));
    prefs->setValue(QString::fromLatin1(PrefKeys::ICONleft), qint32(77));
    IconizeWindow* mini = IconizeWindow::instance();
    EXPECT_EQ(mini->pos(), IconizeWindow::openingPosition(0, 0, mini->size(), availableArea()));
}

TEST_F(MiniWindow, IconizeWhileOpenMakesNoSecondMiniWindow)
{
    IconizeWindow::iconize();
    IconizeWindow* first = IconizeWindow::existing();
    // Shows the main window again, so the second iconize has something to hide and could open a
    // second window.
    activate(&main);
    IconizeWindow::iconize();
    EXPECT_EQ(IconizeWindow::existing(), first);
    EXPECT_FALSE(main.isVisible());
    int minis = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        minis += qobject_cast<IconizeWindow*>(w) && w->isVisible() ? 1 : 0;
    EXPECT_EQ(minis, 1);
}

TEST_F(MiniWindow, TheWindowMenusIconizeAndTheMainWindowsEntry)
{
    WindowMenuItem menu;
    // The menu's iconize item calls whatever function is set here; it is reset at the end so later
    // menus do not iconize.
    WindowMenuItem::setIconizeFunction(&IconizeWindow::iconize);
    menu.AddWindowToMenu(&main);
    activate(&main);
    menu.WindowIconizeWindow()->trigger();
    ASSERT_NE(IconizeWindow::existing(), nullptr);
    EXPECT_FALSE(main.isVisible());
    // The main window's own entry shows it again and leaves the mini window open.
    QAction* entry = menu.actions().last();
    entry->trigger();
    EXPECT_TRUE(main.isVisible());
    EXPECT_NE(IconizeWindow::existing(), nullptr);
    menu.RemoveWindowFromMenu(&main);
    WindowMenuItem::setIconizeFunction({});
}
