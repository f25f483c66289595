// The window the program opens by itself (WindowPlace::execUnasked), without a window manager:
// its keys, buttons and shortcuts act only once it has held the keyboard for the delay, counted
// anew each time it gets it, its buttons showing themselves disabled meanwhile; when a window of
// the program above it closes, the keyboard goes back to the window the user was in, and a turn
// to it afterwards, however soon, is the user's and stands. The window manager's part is tested
// by modal_focus_desktop.sh.
#include "app/KeyDelay.h"
#include "app/UnaskedWindow.h"
#include "app/WindowPlace.h"

#include "WaitFor.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A dialog like the update window: Download (the default button), Later, and a text field.
struct Offer
{
    Offer()
    {
        dialog.setWindowTitle(QStringLiteral("offer"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* text = new QLineEdit(&dialog);
        text->setReadOnly(true);
        layout->addWidget(text);
        download = new QPushButton(QStringLiteral("&Download"), &dialog);
        later = new QPushButton(QStringLiteral("&Later"), &dialog);
        download->setDefault(true);
        layout->addWidget(later);
        layout->addWidget(download);
        QObject::connect(download, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(later, &QPushButton::clicked, &dialog, &QDialog::reject);
    }
    QDialog dialog;
    QPushButton* download = nullptr;
    QPushButton* later = nullptr;
};

// Runs the offer as the program's own window; the body runs inside, then the offer closes if
// it is still open.
int runUnasked(Offer& offer, const std::function<void()>& body)
{
    QTimer::singleShot(0, &offer.dialog, [&] {
        body();
        if (offer.dialog.isVisible())
            offer.dialog.done(-1);
    });
    return WindowPlace::execUnasked(&offer.dialog);
}

bool hasKeyboard(QWidget* w)
{
    return QGuiApplication::focusWindow() == w->windowHandle();
}

// Every key that would press a button of the window, or close it, typed as the window system
// types it (into the window) and as the program sends it (to its focused widget).
void typeEveryActingKey(QDialog* into)
{
    QWidget* focused = into->focusWidget() ? into->focusWidget() : into;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) {
        QTest::keyClick(into->windowHandle(), key);
        QTest::keyClick(focused, key);
    }
    for (const Qt::Key key : {Qt::Key_D, Qt::Key_L}) {
        QTest::keyClick(into->windowHandle(), key, Qt::AltModifier);
        QTest::keyClick(focused, key, Qt::AltModifier);
    }
}

// A shortcut of the whole program (as the menu's are), Ctrl+J, on the window.
QAction* addProgramShortcut(QWidget* window)
{
    auto* action = new QAction(window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    action->setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(action);
    return action;
}

// The user turns to the offer: it keeps the keyboard, its keys act after the delay, and Return
// presses Download.
void turnToItThenReturn(Offer& offer)
{
    QSignalSpy downloads(offer.download, &QPushButton::clicked);
    offer.dialog.activateWindow();
    WAIT_FOR(hasKeyboard(&offer.dialog));
    WAIT_FOR(offer.download->isEnabled());
    EXPECT_TRUE(hasKeyboard(&offer.dialog));
    QTest::keyClick(offer.dialog.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(downloads.count(), 1);
}

} // namespace

TEST(UnaskedWindow, KeysAndButtonsActOnlyOnceItHeldTheKeyboardForTheDelay)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(300, 200);
    QSignalSpy shortcuts(addProgramShortcut(&other), &QAction::triggered);
    Offer offer;
    QSignalSpy downloads(offer.download, &QPushButton::clicked);
    QSignalSpy laters(offer.later, &QPushButton::clicked);
    const int result = runUnasked(offer, [&] {
        WAIT_FOR(offer.dialog.isVisible());
        UnaskedWindow* unasked = UnaskedWindow::current();
        ASSERT_TRUE(unasked);
        other.show();
        // Three times it gets the keyboard; each time its keys and buttons wait for the delay.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            other.activateWindow();
            WAIT_FOR(hasKeyboard(&other));
            // Without the keyboard its buttons show that they do not act.
            EXPECT_FALSE(offer.download->isEnabled());
            EXPECT_FALSE(offer.later->isEnabled());
            offer.dialog.activateWindow();
            WAIT_FOR(hasKeyboard(&offer.dialog));
            QElapsedTimer held;
            held.start();
            ASSERT_FALSE(unasked->acts());
            EXPECT_FALSE(offer.download->isEnabled());
            EXPECT_FALSE(offer.later->isEnabled());
            typeEveryActingKey(&offer.dialog);
            QTest::keyClick(offer.dialog.windowHandle(), Qt::Key_J, Qt::ControlModifier);
            ASSERT_LT(held.elapsed(), KeyDelay::kDelayMs) << "the keys came too late to tell";
            EXPECT_TRUE(offer.dialog.isVisible());
            EXPECT_EQ(downloads.count(), 0);
            EXPECT_EQ(laters.count(), 0);
            EXPECT_EQ(shortcuts.count(), round) << "a shortcut acted in its first second";
            // Then they act, and show it.
            WAIT_FOR(offer.download->isEnabled() && offer.later->isEnabled());
            EXPECT_GE(held.elapsed(), KeyDelay::kDelayMs / 2);
            EXPECT_TRUE(unasked->acts());
            QTest::keyClick(offer.dialog.windowHandle(), Qt::Key_J, Qt::ControlModifier);
            EXPECT_EQ(shortcuts.count(), round + 1);
        }
        QTest::keyClick(offer.dialog.focusWidget() ? offer.dialog.focusWidget() : &offer.dialog, Qt::Key_Return);
        EXPECT_EQ(downloads.count(), 1);
    });
    EXPECT_EQ(result, QDialog::Accepted);
}

// A window of the program above it closes at its key; the user turns to the offer (a click on its
// title bar, which reaches no widget of it, or Alt+Tab) at once, or 0.3 s later with the keyboard
// back in the main window, or 0.5 s later wherever the close left the keyboard, or with the main
// window minimised (no window of the program to give it to): the offer keeps the keyboard, and its
// keys act after the delay. Nothing the offer gets afterwards is handed on.
TEST(UnaskedWindow, ATurnToItAfterAWindowAboveItClosedStands)
{
    const struct
    {
        const char* what;
        int afterMs;
        bool keyboardInMainFirst;
        bool mainMinimised;
    } cases[] = {
        {"at once", 0, false, false},
        {"0.3 s after, the keyboard in the main window", 300, true, false},
        {"0.5 s after, the keyboard where the close left it", 500, false, false},
        {"0.5 s after, the main window minimised", 500, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget main;
        main.setWindowTitle(QStringLiteral("main"));
        auto* search = new QLineEdit(&main);
        main.resize(400, 300);
        main.show();
        QDialog prefs(&main);
        prefs.setWindowTitle(QStringLiteral("prefs"));
        prefs.resize(200, 100);
        Offer offer;
        const int result = runUnasked(offer, [&] {
            WAIT_FOR(offer.dialog.isVisible());
            prefs.show();
            prefs.activateWindow();
            WAIT_FOR(hasKeyboard(&prefs));
            if (c.mainMinimised) {
                main.showMinimized();
                WAIT_FOR(main.isMinimized());
            }
            QElapsedTimer closed;
            closed.start();
            QTest::keyClick(prefs.windowHandle(), Qt::Key_Escape);
            ASSERT_FALSE(prefs.isVisible());
            if (c.keyboardInMainFirst) {
                windowManagerHandsOn(&main);
                WAIT_FOR(hasKeyboard(&main));
            }
            // The user's moment.
            while (closed.elapsed() < c.afterMs)
                QTest::qWait(10);
            turnToItThenReturn(offer);
            EXPECT_EQ(search->text().toStdString(), "");
        });
        EXPECT_EQ(result, QDialog::Accepted);
    }
}

// The main window closes while the offer is open, no other window of the program on the screen:
// the offer keeps the keyboard the window manager gives it, its keys acting after the delay.
TEST(UnaskedWindow, KeepsTheKeyboardGivenAsTheLastOtherWindowCloses)
{
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.resize(400, 300);
    main.show();
    Offer offer;
    const int result = runUnasked(offer, [&] {
        WAIT_FOR(offer.dialog.isVisible());
        main.activateWindow();
        WAIT_FOR(hasKeyboard(&main));
        main.hide();
        turnToItThenReturn(offer);
    });
    EXPECT_EQ(result, QDialog::Accepted);
}

// Until its buttons act they take no click, yet look as they will once they act: a window whose
// buttons are all greyed reads as a broken one. Once they act they take their window's colours.
TEST(UnaskedWindow, ButtonsThatDoNotActYetLookAsTheyWillOnceTheyAct)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(300, 200);
    Offer offer;
    const int result = runUnasked(offer, [&] {
        QTRY_VERIFY(offer.dialog.isVisible());
        other.show();
        other.activateWindow();
        QTRY_VERIFY(hasKeyboard(&other));
        for (QPushButton* b : {offer.download, offer.later}) {
            EXPECT_FALSE(b->isEnabled());
            const QPalette p = b->palette();
            for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Button, QPalette::Text, QPalette::Light,
                                                   QPalette::Dark, QPalette::Shadow})
                EXPECT_EQ(p.color(QPalette::Disabled, role), p.color(QPalette::Active, role)) << b->text().toStdString() << " " << role;
        }
        offer.dialog.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(offer.download->isEnabled() && offer.later->isEnabled(), 10000);
        EXPECT_FALSE(offer.download->testAttribute(Qt::WA_SetPalette));
        EXPECT_FALSE(offer.later->testAttribute(Qt::WA_SetPalette));
    });
    EXPECT_EQ(result, -1);
}
