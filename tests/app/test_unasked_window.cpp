// The window the program opens by itself (WindowPlace::execUnasked), without a window manager:
// its keys and buttons act only once it has held the keyboard for the delay, counted anew each
// time it gets it, its buttons showing themselves disabled meanwhile; when a window of the
// program that has the keyboard closes, the keys it is given meanwhile and the keyboard go to the
// window the user was in. The window manager's part is tested by modal_focus_desktop.sh.
#include "app/KeyDelay.h"
#include "app/UnaskedWindow.h"
#include "app/WindowPlace.h"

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

// Every key that would press a button of the window, or close it.
void typeEveryActingKey(QWidget* into)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space})
        QTest::keyClick(into, key);
    QTest::keyClick(into, Qt::Key_D, Qt::AltModifier);
    QTest::keyClick(into, Qt::Key_L, Qt::AltModifier);
}

} // namespace

TEST(UnaskedWindow, KeysAndButtonsActOnlyOnceItHeldTheKeyboardForTheDelay)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(300, 200);
    Offer offer;
    QSignalSpy downloads(offer.download, &QPushButton::clicked);
    QSignalSpy laters(offer.later, &QPushButton::clicked);
    const int result = runUnasked(offer, [&] {
        QTRY_VERIFY(offer.dialog.isVisible());
        UnaskedWindow* unasked = UnaskedWindow::current();
        ASSERT_TRUE(unasked);
        other.show();
        // Three times it gets the keyboard; each time its keys and buttons wait for the delay.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            other.activateWindow();
            QTRY_VERIFY(hasKeyboard(&other));
            // Without the keyboard its buttons show that they do not act.
            EXPECT_FALSE(offer.download->isEnabled());
            EXPECT_FALSE(offer.later->isEnabled());
            offer.dialog.activateWindow();
            QTRY_VERIFY(hasKeyboard(&offer.dialog));
            QElapsedTimer held;
            held.start();
            ASSERT_FALSE(unasked->acts());
            EXPECT_FALSE(offer.download->isEnabled());
            EXPECT_FALSE(offer.later->isEnabled());
            typeEveryActingKey(offer.dialog.focusWidget() ? offer.dialog.focusWidget() : &offer.dialog);
            ASSERT_LT(held.elapsed(), KeyDelay::kDelayMs) << "the keys came too late to tell";
            EXPECT_TRUE(offer.dialog.isVisible());
            EXPECT_EQ(downloads.count(), 0);
            EXPECT_EQ(laters.count(), 0);
            // Then they act, and show it.
            QTRY_VERIFY_WITH_TIMEOUT(offer.download->isEnabled() && offer.later->isEnabled(), 10000);
            EXPECT_GE(held.elapsed(), KeyDelay::kDelayMs / 2);
            EXPECT_TRUE(unasked->acts());
        }
        QTest::keyClick(offer.dialog.focusWidget() ? offer.dialog.focusWidget() : &offer.dialog, Qt::Key_Return);
        EXPECT_EQ(downloads.count(), 1);
    });
    EXPECT_EQ(result, QDialog::Accepted);
}

// A window of the program above it closes: the keys the offer gets until the keyboard is back go
// to the window the user was in, and so does the keyboard the window manager hands the offer; a
// turn to the offer afterwards is the user's and stays.
TEST(UnaskedWindow, AWindowOfTheProgramClosingHandsTheKeyboardAndItsKeysBack)
{
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    auto* search = new QLineEdit(&main);
    QSignalSpy returns(search, &QLineEdit::returnPressed);
    main.resize(400, 300);
    main.show();
    QDialog prefs(&main);
    prefs.setWindowTitle(QStringLiteral("prefs"));
    prefs.resize(200, 100);
    Offer offer;
    QSignalSpy downloads(offer.download, &QPushButton::clicked);
    const int result = runUnasked(offer, [&] {
        QTRY_VERIFY(offer.dialog.isVisible());
        prefs.show();
        prefs.activateWindow();
        QTRY_VERIFY(hasKeyboard(&prefs));
        prefs.hide();
        // The keyboard is with the offer at once (the pointer rests on it, say): its keys go to
        // the main window's field, none acts in the offer.
        QTest::keyClicks(offer.dialog.focusWidget() ? offer.dialog.focusWidget() : &offer.dialog, QStringLiteral("abc"));
        QTest::keyClick(offer.dialog.focusWidget() ? offer.dialog.focusWidget() : &offer.dialog, Qt::Key_Return);
        EXPECT_EQ(search->text(), QStringLiteral("abc"));
        EXPECT_EQ(returns.count(), 1);
        EXPECT_EQ(downloads.count(), 0);
        // The window manager hands the offer the keyboard: it goes on to the main window.
        offer.dialog.activateWindow();
        QTRY_VERIFY(hasKeyboard(&main));
        EXPECT_TRUE(offer.dialog.isVisible());
        // The user turns to the offer: it keeps the keyboard, its keys act after the delay.
        offer.dialog.activateWindow();
        QTRY_VERIFY(hasKeyboard(&offer.dialog));
        QTRY_VERIFY_WITH_TIMEOUT(offer.download->isEnabled(), 10000);
        EXPECT_TRUE(hasKeyboard(&offer.dialog));
        // Closed with no window of the program left on the screen, the main window gives it
        // nothing: the offer keeps the keyboard the window manager hands it.
        main.activateWindow();
        QTRY_VERIFY(hasKeyboard(&main));
        main.hide();
        offer.dialog.activateWindow();
        QTRY_VERIFY(hasKeyboard(&offer.dialog));
        QTRY_VERIFY_WITH_TIMEOUT(offer.download->isEnabled(), 10000);
        EXPECT_TRUE(hasKeyboard(&offer.dialog));
        QTest::keyClick(offer.dialog.focusWidget() ? offer.dialog.focusWidget() : &offer.dialog, Qt::Key_Return);
        EXPECT_EQ(downloads.count(), 1);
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
