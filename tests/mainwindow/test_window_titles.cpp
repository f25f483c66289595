/*
 * Checks, for every top-level window of the program, its title, whether a modal one lacks minimise
 * and maximise buttons and has an owning window, whether it takes the focus back, and whether it
 * fits its screen. SetUp gives Qt a placeholder application name, builds the database and opens
 * the program; TearDown removes the single-instance windows so the next test makes them anew.
 * everyWindow returns one case per window, whose open function makes or shows that window the way
 * the program does. The message-box tests queue a zero-delay timer that runs inside the box's own
 * modal loop, reads the box and dismisses it.
 */
#include "StartupFixture.h"

#include "app/Menu.h"
#include "app/WindowPlace.h"
#include "mainwindow/FindFieldWindow.h"
#include "mainwindow/SelectDictionariesWD.h"
#include "platform/widgets/WidgetAlertSink.h"
#include "preferences/window/PreferencesWD.h"
#include "suggestions/windows/ExampleWD.h"
#include "suggestions/windows/ModifyEntryWD.h"
#include "suggestions/windows/NewEntryWD.h"
#include "suggestions/windows/SuggestionWindows.h"
#include "suggestions/windows/UnfoundWD.h"
#include "update/window/VersionCheckResultsWD.h"
#include "windows/AboutBox.h"
#include "windows/CreditsWindow.h"
#include "windows/EISplashScreenWD.h"
#include "windows/IconizeWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The title expected on most windows, and the display name the program must have set once they are
// open.
const QString kProgram = QStringLiteral("Japanese-English Dictionary");

// One window: its label for failure messages and the modal list, how to open it (which may yield
// null), and the title it must show.
struct TitleCase
{
    const char* window;
    std::function<QWidget*()> open;
    QString title;
};

class WindowTitles : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        // What Qt shows for a window without a title until the program names itself.
        QCoreApplication::setApplicationName(QStringLiteral("dictionary_app"));
        // Each test starts with the program open on a built database, so window() and
        // suggestions() have something to return.
        buildDatabase();
        ASSERT_TRUE(open());
    }
    void TearDown() override
    {
        // Only present if a test opened the selection sheet; it is left through its own Cancel
        // action.
        if (SelectDictionariesWD* sheet = SelectDictionariesWD::existing())
            sheet->CancelBTN_Action();
        // The find window is reached only through existing(), so it is deleted directly; the
        // others go through destroyInstance.
        delete FindFieldWindow::existing();
        PreferencesWD::destroyInstance();
        AboutBox::destroyInstance();
        CreditsWindow::destroyInstance();
        IconizeWindow::destroyInstance();
        EISplashScreenWD::destroyInstance();
        StartupFixture::TearDown();
    }
    // Null when the application has no such child; the title test asserts this before using it.
    SuggestionWindows* suggestions() const { return app->findChild<SuggestionWindows*>(); }
    // The update case stores its window in the caller's pointer, which keeps it alive past the
    // lambda and deletes it when the test ends.
    std::vector<TitleCase> everyWindow(std::unique_ptr<VersionCheckResultsWD>& update);
};

// Every top-level window of the program, opened as the program opens it, with its title (the
// modify-entry sheet made, not shown).
std::vector<TitleCase> WindowTitles::everyWindow(std::unique_ptr<VersionCheckResultsWD>& update)
{
    // The order matters: the modal test compares the names of the modal cases as one string in
    // this order.
    return {
        {"main window", [this]() -> QWidget* { return window(); }, kProgram},
        {"find", [this]() -> QWidget* {
             // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a lambda that
             // returns a value.
             EXPECT_TRUE(lookUp(QStringLiteral("apple")));   // Find in Field needs a page
             window()->show();
             window()->activateWindow();
             QApplication::setActiveWindow(window());
             QCoreApplication::processEvents();
             // The main window is made active and the menu refreshed before Find is chosen; the
             // result is null if the choice opened no window.
             Menu::instance()->refresh();
             Menu::instance()->choose(QStringLiteral("MenuEditFind"));
             return FindFieldWindow::existing();
         },
         QStringLiteral("Find in Field")},
        {"dictionary selection", [this]() -> QWidget* {
             SafePopupMenu* popup = window()->chooser->chooseDictFilePOP;
             popup->setCurrentIndex(popup->findText(QStringLiteral("some dictionaries")));
             // The signal is emitted by hand after the index changes, so the sheet opens as it
             // does on a user's choice; null if it did not.
             emit popup->Change();
             return SelectDictionariesWD::existing();
         },
         QStringLiteral("Select the Dictionaries")},
        {"preferences", []() -> QWidget* { return PreferencesWD::instance(); }, kProgram + QStringLiteral(" Preferences")},
        {"about", []() -> QWidget* { return AboutBox::instance(); }, kProgram},
        {"credits", []() -> QWidget* { return CreditsWindow::instance(); }, QStringLiteral("Credits")},
        {"update", [&update]() -> QWidget* {
             // Made directly rather than through a version check, and owned by update.
             update = std::make_unique<VersionCheckResultsWD>(QStringLiteral("https://x.test/d"), QStringLiteral("New"), QStringLiteral("News"));
             return update.get();
         },
         kProgram},
        {"new entry", [this]() -> QWidget* { return suggestions()->newEntryWindow(); }, QStringLiteral("Suggest New Entry")},
        {"example", [this]() -> QWidget* { return suggestions()->exampleWindow(); }, kProgram},
        {"modify entry", [this]() -> QWidget* { return suggestions()->modifyEntrySheet(); }, kProgram},
        {"words not found", [this]() -> QWidget* { return suggestions()->unfoundWindow(); }, QStringLiteral("Unfound Words")},
        {"mini window", []() -> QWidget* { return IconizeWindow::instance(); }, kProgram},
        {"splash", []() -> QWidget* { return EISplashScreenWD::instance(); }, kProgram},
    };
}

// Every top-level window of the program, opened as the program opens it, shows the program's
// name or its own title, never the executable's name.
TEST_F(WindowTitles, EveryTopLevelWindowNamesTheProgramOrItself)
{
    // Declared before the cases so it outlives the lambdas that capture it by reference.
    std::unique_ptr<VersionCheckResultsWD> update;
    const std::vector<TitleCase> cases = everyWindow(update);
    ASSERT_NE(suggestions(), nullptr);
    for (const TitleCase& c : cases) {
        QWidget* w = c.open();
        ASSERT_NE(w, nullptr) << c.window;
        EXPECT_TRUE(w->isWindow()) << c.window;
        EXPECT_EQ(w->windowTitle(), c.title) << c.window;
    }
    // Checked after every window is open, since opening them is what names the program.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), kProgram);

    // No other window on screen goes without a name.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden windows, menus, popups and tooltips carry no title and are skipped.
        if (!w->isVisible() || qobject_cast<QMenu*>(w) || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        EXPECT_FALSE(w->windowTitle().isEmpty()) << w->metaObject()->className();
        // The placeholder name from SetUp must never show through.
        EXPECT_FALSE(w->windowTitle().contains(QLatin1String("dictionary_app"))) << w->metaObject()->className();
    }
}

TEST_F(WindowTitles, MessageBoxesNameTheProgram)
{
    WidgetAlertSink sink([] {});
    QString title;
    // The timer fires within the modal loop that messageBox runs; if no message box is active,
    // title stays empty and the check fails.
    QTimer::singleShot(0, [&title] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->accept();
        }
    });
    sink.messageBox(QStringLiteral("An error occured trying to speak the text."), QString(), 0, QString());
    EXPECT_EQ(title, kProgram);
}

// Modal windows offer no minimise (or maximise) button, which would hide a window that blocks
// the program, and belong to a window of the program, which the window manager keeps them with.
TEST_F(WindowTitles, ModalWindowsCannotBeMinimisedAndBelongToAWindow)
{
    std::unique_ptr<VersionCheckResultsWD> update;
    QStringList modal;
    for (const TitleCase& c : everyWindow(update)) {
        QWidget* w = c.open();
        ASSERT_NE(w, nullptr) << c.window;
        // A native handle, and so a transient parent, exists only once a widget is shown, so
        // unshown windows are shown first.
        if (!w->isVisible())
            w->show();
        if (!w->isModal())
            continue;
        modal.append(QLatin1String(c.window));
        EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint) << c.window;
        EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint) << c.window;
        ASSERT_NE(w->windowHandle(), nullptr) << c.window;
        EXPECT_NE(w->windowHandle()->transientParent(), nullptr) << c.window;
    }
    // The main window, new entry, example, words not found, mini window and splash cases are not
    // modal and do not appear here.
    EXPECT_EQ(modal.join(QLatin1String(", ")).toStdString(),
              "find, dictionary selection, preferences, about, credits, update, modify entry");

    // A message box as well.
    window()->activateWindow();
    QApplication::setActiveWindow(window());
    WidgetAlertSink sink([] {});
    Qt::WindowFlags flags;
    QWindow* owner = nullptr;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            flags = box->windowFlags();
            // The flags and owner are read before the box is closed; owner stays null if the box
            // has no native window.
            owner = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
            box->close();
        }
    });
    sink.messageBox(QStringLiteral("An error occured trying to speak the text."), QString(), 0, QString());
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_NE(owner, nullptr);
}

// A modal window takes the focus back whenever the main window it blocks becomes active (a click
// into the main window as the modal window comes back from a minimise): the keys go to it.
TEST_F(WindowTitles, ModalWindowsTakeTheFocusBackFromTheMainWindow)
{
    std::unique_ptr<VersionCheckResultsWD> update;
    QStringList tried;
    for (const TitleCase& c : everyWindow(update)) {
        // Only these five modal windows are tried; counting them catches a renamed case that would
        // otherwise be skipped silently.
        if (!QStringList{"find", "preferences", "about", "credits", "update"}.contains(QLatin1String(c.window)))
            continue;
        SCOPED_TRACE(c.window);
        tried.append(QLatin1String(c.window));
        // A QPointer, which becomes null if the window is deleted.
        QPointer<QWidget> w = c.open();
        ASSERT_NE(w, nullptr);
        w->show();
        ASSERT_TRUE(w->isModal());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        window()->activateWindow();
        // The modal window is active first; then the main window is activated, and within 1000 ms
        // the modal window must be active again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }, 1000));
        EXPECT_EQ(QApplication::activeWindow(), w.data());
        w->close();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(tried.size(), 5);
}

// At the largest result size every window fits the screen it opens on, with every button inside
// it. CTest runs it on the offscreen screen and again on a small one (DICT_TEST_SCREEN_AT_MOST,
// "1024x600").
TEST_F(WindowTitles, EveryWindowFitsItsScreenAtTheLargestSize)
{
    QSize atMost(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // "1024x600" splits into two parts and gives 1024 by 600; anything else leaves both limits
    // unbounded, and a part that is not a number gives 0, which fails the checks below.
    if (const QStringList wh = qEnvironmentVariable("DICT_TEST_SCREEN_AT_MOST").split(QLatin1Char('x')); wh.size() == 2)
        atMost = QSize(wh[0].toInt(), wh[1].toInt());
    // Set before any window opens, so each one is laid out at text size 36.
    app->prefs->setValue(QString::fromLatin1(PrefKeys::MainWDTextSize), qint32(36));
    std::unique_ptr<VersionCheckResultsWD> update;
    for (const TitleCase& c : everyWindow(update)) {
        QWidget* w = c.open();
        ASSERT_NE(w, nullptr) << c.window;
        if (!w->isVisible())
            w->show();
        QCoreApplication::processEvents();
        const QRect area = WindowPlace::screenArea(w);
        ASSERT_LE(area.width(), atMost.width());
        ASSERT_LE(area.height(), atMost.height());
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << c.window << ": " << frame.width() << "x" << frame.height() << " at "
                                          << frame.x() << "," << frame.y();
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            // Buttons hidden within the window, or belonging to a separate window inside it, are
            // skipped.
            if (!b->isVisibleTo(w) || b->window() != w)
                continue;
            // The button's rectangle in the window's own coordinates, compared with the window's
            // rect.
            const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
            EXPECT_TRUE(w->rect().contains(r)) << c.window << ": " << b->objectName().toStdString() << " at "
                                               << r.x() << "," << r.y();
        }
    }
}

// A message box is as wide as its title needs: the title bar shows it whole.
TEST_F(WindowTitles, MessageBoxesAreWideEnoughForTheirTitle)
{
    WidgetAlertSink sink([] {});
    int width = 0, needed = -1;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            width = box->frameGeometry().width();
            // The width the box's own title needs in its own font, as the sink computes it.
            needed = WidgetAlertSink::titleWidth(box->windowTitle(), box->font());
            box->accept();
        }
    });
    sink.messageBox(QStringLiteral("OK"), QString(), 1, QString());
    EXPECT_GE(width, needed);
}

} // namespace
