// Where the keyboard and the keys go when a window of the program that has the keyboard closes
// (KeyboardHandBack, installed by the App): to the window the user was in, the keys typed before
// the keyboard moved included, in order, none lost or doubled, their shortcuts acting. The keys
// are window-system events (QTest's keys to a window), typed at machine speed; where a test needs
// the keyboard in a window whatever the program did, it plays the window manager's part. The real
// window manager's part is tested by modal_focus_desktop.sh.
#include "WaitFor.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

bool hasKeyboard(const QWidget* w)
{
    return QGuiApplication::focusWindow() == w->windowHandle();
}

// The main window: a search field with the keyboard, and a shortcut of the window (Ctrl+J, which
// a line edit leaves to the shortcuts) that counts.
struct Main
{
    Main()
    {
        window.setWindowTitle(QStringLiteral("main"));
        auto* layout = new QVBoxLayout(&window);
        search = new QLineEdit(&window);
        layout->addWidget(search);
        shortcut = new QAction(&window);
        shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
        window.addAction(shortcut);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        search->setFocus();
    }
    QWidget window;
    QLineEdit* search = nullptr;
    QAction* shortcut = nullptr;
};

// A dialog of the main window with a text field (which has the keyboard) and OK (the default
// button); Escape cancels it.
struct Dialog
{
    explicit Dialog(QWidget* parent) : dialog(parent)
    {
        dialog.setWindowTitle(QStringLiteral("dialog"));
        auto* layout = new QVBoxLayout(&dialog);
        field = new QLineEdit(&dialog);
        layout->addWidget(field);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        layout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.resize(200, 100);
    }
    void open()
    {
        dialog.show();
        dialog.activateWindow();
        field->setFocus();
    }
    QDialog dialog;
    QLineEdit* field = nullptr;
};

void type(QWidget* into, const QString& letters)
{
    for (const QChar c : letters)
        QTest::keyClick(into->windowHandle(), c.toLatin1());
}

} // namespace

// The dialog closes at its key; letters typed at once reach it after it was hidden (they were on
// their way before the keyboard moved), then the main window, before its keyboard came or after:
// every letter lands in the main window's search field, in order, once each; nothing lands in the
// hidden dialog. The main window may have been minimised as the dialog closed (the program has no
// window to give the keyboard to, and the letters wait): the user brings it back.
TEST(KeyboardHandBack, LettersTypedAcrossACloseLandInOrderWhereTheUserWas)
{
    const struct
    {
        const char* what;
        Qt::Key closer;
        QString toTheClosed;   // typed after the close, reaching the hidden dialog
        QString toMain;        // typed after those, reaching the main window
        bool keyboardThereFirst;   // the main window has the keyboard before the letters reach it
        bool mainMinimised;
    } cases[] = {
        {"Escape, every letter to the closed dialog", Qt::Key_Escape, QStringLiteral("sunrise"), QString(), false,
         false},
        {"Escape, then the main window before its keyboard came", Qt::Key_Escape, QStringLiteral("sun"),
         QStringLiteral("rise"), false, false},
        {"Escape, then the main window once its keyboard came", Qt::Key_Escape, QStringLiteral("sun"),
         QStringLiteral("rise"), true, false},
        {"Return (OK), then the main window before its keyboard came", Qt::Key_Return, QStringLiteral("s"),
         QStringLiteral("unrise"), false, false},
        {"Return (OK), then the main window once its keyboard came", Qt::Key_Return, QStringLiteral("sunris"),
         QStringLiteral("e"), true, false},
        {"Escape, the main window minimised, brought back and typed into before its keyboard came", Qt::Key_Escape,
         QStringLiteral("sun"), QStringLiteral("rise"), false, true},
        {"Escape, the main window minimised, brought back with the keyboard", Qt::Key_Escape, QStringLiteral("sun"),
         QStringLiteral("rise"), true, true},
        {"Escape, every letter to the closed dialog, the main window minimised and brought back", Qt::Key_Escape,
         QStringLiteral("sunrise"), QString(), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Main main;
        WAIT_FOR(hasKeyboard(&main.window));
        Dialog dialog(&main.window);
        dialog.open();
        WAIT_FOR(hasKeyboard(&dialog.dialog));
        if (c.mainMinimised) {
            main.window.showMinimized();
            WAIT_FOR(main.window.isMinimized());
        }
        QTest::keyClick(dialog.dialog.windowHandle(), c.closer);
        ASSERT_FALSE(dialog.dialog.isVisible());
        type(&dialog.dialog, c.toTheClosed);
        if (c.mainMinimised) {
            main.window.showNormal();
            WAIT_FOR(!main.window.isMinimized());
        }
        if (c.keyboardThereFirst) {
            windowManagerHandsOn(&main.window);
            WAIT_FOR(hasKeyboard(&main.window));
        }
        type(&main.window, c.toMain);
        windowManagerHandsOn(&main.window);
        WAIT_FOR(hasKeyboard(&main.window));
        EXPECT_EQ(main.search->text().toStdString(), "sunrise");
        EXPECT_EQ(dialog.field->text().toStdString(), "");
        EXPECT_EQ(dialog.dialog.result(), c.closer == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
    }
}

// Shortcuts typed as the dialog closes reach the hidden dialog among letters: each acts once, in
// the main window (one of its own, and one of the whole program, as the menu's are), in the order
// typed; a shortcut of the main window typed into the dialog while it is open does not act.
TEST(KeyboardHandBack, AShortcutPassedOnActsInTheWindowThatHasTheKeyboard)
{
    Main main;
    QSignalSpy acted(main.shortcut, &QAction::triggered);
    auto* programWide = new QAction(&main.window);
    programWide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    programWide->setShortcutContext(Qt::ApplicationShortcut);
    main.window.addAction(programWide);
    QStringList searchWhenActed;
    QObject::connect(programWide, &QAction::triggered, [&] { searchWhenActed.append(main.search->text()); });
    WAIT_FOR(hasKeyboard(&main.window));
    QTest::keyClick(main.window.windowHandle(), Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(acted.count(), 1) << "the main window's shortcut does not act in it";
    Dialog dialog(&main.window);
    dialog.open();
    WAIT_FOR(hasKeyboard(&dialog.dialog));
    QTest::keyClick(dialog.dialog.windowHandle(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(acted.count(), 1);
    QTest::keyClick(dialog.dialog.windowHandle(), Qt::Key_Escape);
    QTest::keyClick(dialog.dialog.windowHandle(), Qt::Key_J, Qt::ControlModifier);
    QTest::keyClick(dialog.dialog.windowHandle(), Qt::Key_S);
    QTest::keyClick(dialog.dialog.windowHandle(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(dialog.dialog.windowHandle(), Qt::Key_A);
    windowManagerHandsOn(&main.window);
    WAIT_FOR(hasKeyboard(&main.window));
    EXPECT_EQ(main.search->text().toStdString(), "sa");
    EXPECT_EQ(acted.count(), 2);
    EXPECT_EQ(searchWhenActed, QStringList{QStringLiteral("s")}) << "the program's shortcut acted out of turn";
    EXPECT_EQ(dialog.field->text().toStdString(), "");
}

// The program itself (no window manager here) gives the keyboard to the window the closed one
// belongs to; a window of no owner hands it to the
// last window the user was in that is still on the screen; with none left (the others minimised or
// closed), the program gives it to none.
TEST(KeyboardHandBack, TheKeyboardGoesToTheWindowTheUserWasIn)
{
    Main main;
    WAIT_FOR(hasKeyboard(&main.window));
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(200, 200);
    other.show();
    other.activateWindow();
    WAIT_FOR(hasKeyboard(&other));

    // Belongs to the main window, though the user came from the other window.
    Dialog owned(&main.window);
    owned.open();
    WAIT_FOR(hasKeyboard(&owned.dialog));
    owned.dialog.hide();
    WAIT_FOR(hasKeyboard(&main.window));

    // Of no owner: back to the window last used.
    other.activateWindow();
    WAIT_FOR(hasKeyboard(&other));
    Dialog alone(nullptr);
    alone.open();
    WAIT_FOR(hasKeyboard(&alone.dialog));
    alone.dialog.hide();
    WAIT_FOR(hasKeyboard(&other));

    // The last used one gone, the one before it.
    alone.open();
    WAIT_FOR(hasKeyboard(&alone.dialog));
    other.hide();
    alone.dialog.hide();
    WAIT_FOR(hasKeyboard(&main.window));

    // None left on the screen: the keyboard stays where the window system puts it.
    alone.open();
    WAIT_FOR(hasKeyboard(&alone.dialog));
    main.window.showMinimized();
    WAIT_FOR(main.window.isMinimized());
    alone.dialog.hide();
    // What the window system was asked is done as its events are.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_NE(QGuiApplication::focusWindow(), main.window.windowHandle());
}
