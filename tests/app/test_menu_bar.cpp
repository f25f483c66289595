/*
 * Checks the menu bar that Menu builds: four menus in a fixed order, each item against the table
 * kRows, the shortcut notation, the Qt menu roles, the separators, and how items are enabled and
 * chosen. The tests share one Menu::instance(), so anything a test adds to it must be taken off
 * again. Enablers and handlers are registered per owner object. refresh() runs the enablers to set
 * each item's state. choose() or a trigger then asks the active window's handlers first and the
 * application's after. MenuWindowTest gives the bar an active window with a focused text field, so
 * there is an active window for both.
 */
#include "app/Menu.h"
#include "platform/Localizer.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// One expected item. A text of "-" marks a separator, and the shortcut is turned into a key
// sequence by Menu::shortcutFromText.
struct Row
{
    const char* menu;
    const char* name;
    const char* text;
    const char* shortcut; // as written in the table
    // Expected value of Menu::autoEnable. EnablingWithoutHandlers expects exactly these items to
    // be enabled after a refresh with no enabler registered.
    bool autoEnable;
};

// Every item of File, Edit and Help (the Window menu's items are its own class's).
const Row kRows[] = {
    {"UntitledMenu9", "MenuFileCheckUpdates", "Check for Updates", "", false},
    {"UntitledMenu9", "UntitledMenu12", "-", "", false},
    {"UntitledMenu9", "UntitledMenu10", "-", "", false},
    {"UntitledMenu9", "MenuFileClose", "Close", "Cmd+W", false},
    {"UntitledMenu9", "MENUFileChiudiProgramma", "Quit %a", "Cmd+Q", true},
    {"UntitledMenu2", "MenuEditUndo", "Undo", "Cmd+Z", false},
    {"UntitledMenu2", "UntitledMenu8", "-", "", false},
    {"UntitledMenu2", "EditCut", "Cut", "Cmd+X", false},
    {"UntitledMenu2", "EditCopy", "Copy", "Cmd+C", false},
    {"UntitledMenu2", "EditPaste", "Paste", "Cmd+V", false},
    {"UntitledMenu2", "EditClear", "Clear", "", false},
    {"UntitledMenu2", "UntitledMenu7", "-", "", false},
    {"UntitledMenu2", "EditSelectAll", "Select All", "Cmd+A", false},
    {"UntitledMenu2", "UntitledMenu6", "-", "", false},
    {"UntitledMenu2", "MENUEditSpeak", "Speak", "", false},
    {"UntitledMenu2", "UntitledMenu5", "-", "", false},
    {"UntitledMenu2", "MenuEditFind", "Find in Field", "Cmd+F", false},
    {"UntitledMenu2", "MenuEditFindAgain", "Find in Field Again", "Cmd+G", false},
    {"UntitledMenu2", "UntitledMenu4", "-", "", false},
    {"UntitledMenu2", "MENUEditPreferences", "Preferences...", "Cmd+,", false},
    {"UntitledMenu2", "MENUEditFindClipboard", "Find Clipboard", "", false},
    {"HelpMenu", "MENUHelp", "%a Help", "Cmd+?", true},
    {"HelpMenu", "UntitledSeparator", "-", "", true},
    {"HelpMenu", "MenuFileVisitUs", "Visit Nuvrik", "", true},
    // Off the Mac, About ends the Help menu, with its own name and handler.
    {"HelpMenu", "HelpAboutSeparator", "-", "", true},
    {"HelpMenu", "MENUAppleAboutThisApplication", "About %a", "", false},
};

// Returns pointers into the static kRows, in table order, so they stay valid for the whole run. A
// menu with no rows, such as WindowMenu, gives an empty list.
QList<const Row*> rowsOf(const char* menu)
{
    QList<const Row*> rows;
    for (const Row& r : kRows)
        if (QLatin1String(r.menu) == QLatin1String(menu))
            rows.append(&r);
    return rows;
}

// A window with a text field, the bar installed, active.
class MenuWindowTest : public ::testing::Test
{
protected:
    // Installs the bar before showing the window, then makes the window active and focuses the
    // field. The enabling tests count on this window being the active one.
    void SetUp() override
    {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        field = new QLineEdit;
        layout->addWidget(field);
        window.setCentralWidget(central);
        Menu::instance()->installOn(&window);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        field->setFocus();
    }
    // The shared Menu outlives the fixture, so the application's handlers and enablers are removed
    // here. Those owned by a window are removed by the tests themselves.
    void TearDown() override
    {
        Menu::instance()->removeHandlers(qApp);
        Menu::instance()->removeEnablers(qApp);
    }
    QMainWindow window;
    QLineEdit* field = nullptr;
};
} // namespace

// Instance() must hand back the same object on every call.
TEST(MenuBar, FourMenusInOrder)
{
    Menu* m = Menu::instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Menu::instance(), m);
    const QList<QMenu*> menus = m->menus();
    // ASSERT rather than EXPECT, so the loop below never indexes past the list.
    ASSERT_EQ(menus.size(), 4);
    const char* names[] = {"UntitledMenu9", "UntitledMenu2", "WindowMenu", "HelpMenu"};
    // Each title underlines its access letter (Alt and the letter open the menu).
    const char* titles[] = {"&File", "&Edit", "&Window", "&Help"};
    // Of the four menus, only the Help menu's own action is auto-enabled.
    const bool autoEnable[] = {false, false, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(menus[i]->menuAction()->objectName(), QLatin1String(names[i]));
        EXPECT_EQ(menus[i]->title(), QLatin1String(titles[i]));
        // Menus and items are found by object name, and a menu's name sits on its menuAction.
        EXPECT_EQ(m->menu(QLatin1String(names[i])), menus[i]);
        EXPECT_EQ(m->item(QLatin1String(names[i])), menus[i]->menuAction());
        EXPECT_EQ(Menu::autoEnable(menus[i]->menuAction()), autoEnable[i]);
    }
}

// Titles in another language that begin alike are told apart by their next free letter.
TEST(MenuBar, AccessLettersStayDistinctInAnyLanguage)
{
    // The translations go in first, and the instance is then destroyed, so the next instance()
    // builds its titles from them. "Fenêtre" begins with F like "Fichier" and so takes its next
    // letter, e, as shown by "F&enêtre". Help has no entry here and keeps its own title.
    Localizer::installTable({{QStringLiteral("Locales.kMENUfile"), QStringLiteral("Fichier")},
                             {QStringLiteral("Locales.kMENUEdit"), QStringLiteral("\u00c9dition")},
                             {QStringLiteral("Locales.klabelmenuwindow0"), QStringLiteral("Fen\u00eatre")}});
    Menu::destroyInstance();
    QStringList titles;
    for (QMenu* m : Menu::instance()->menus())
        titles.append(m->title());
    // The table is cleared and the instance destroyed again, so the tests after this one get a
    // fresh bar with the untranslated titles.
    Localizer::clearTable();
    Menu::destroyInstance();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("&Fichier"), QStringLiteral("&\u00c9dition"), QStringLiteral("F&en\u00eatre"),
                                   QStringLiteral("&Help")}));
}

TEST(MenuBar, ItemsMatchTheTable)
{
    Menu* m = Menu::instance();
    for (const char* menuName : {"UntitledMenu9", "UntitledMenu2", "WindowMenu", "HelpMenu"}) {
        const QList<const Row*> rows = rowsOf(menuName);
        QList<QAction*> actions = m->menu(QLatin1String(menuName))->actions();
        // WindowMenu has no rows, so mid(actions.size() - 0) leaves an empty list and nothing of
        // that menu is compared.
        if (QLatin1String(menuName) == QLatin1String("WindowMenu")) // none beside the Window menu's own items
            actions = actions.mid(actions.size() - rows.size());
        ASSERT_EQ(actions.size(), rows.size()) << menuName;
        for (int i = 0; i < rows.size(); ++i) {
            const Row& r = *rows[i];
            QAction* a = actions[i];
            EXPECT_EQ(a->objectName(), QLatin1String(r.name)) << menuName << " #" << i;
            const bool separator = QLatin1String(r.text) == QLatin1String("-");
            // A separator carries no text, which styles would draw beside its rule.
            EXPECT_EQ(a->text(), separator ? QString() : QLatin1String(r.text)) << r.name;
            EXPECT_EQ(a->isSeparator(), separator) << r.name;
            // shortcutText gives back the table notation, while shortcut() must equal that
            // notation once parsed.
            EXPECT_EQ(Menu::shortcutText(a), QLatin1String(r.shortcut)) << r.name;
            EXPECT_EQ(a->shortcut(), Menu::shortcutFromText(QLatin1String(r.shortcut))) << r.name;
            EXPECT_EQ(Menu::autoEnable(a), r.autoEnable) << r.name;
            EXPECT_EQ(m->item(QLatin1String(r.name)), a) << r.name;
        }
    }
}

// Separators must not collapse, so the two in a row in the File menu (UntitledMenu12, then
// UntitledMenu10) both take space.
TEST(MenuBar, TwoSeparatorsInARowAreBothShown)
{
    Menu* m = Menu::instance();
    for (QMenu* menu : m->menus())
        EXPECT_FALSE(menu->separatorsCollapsible()) << menu->objectName().toStdString();
    QMenu* file = m->menu(QStringLiteral("UntitledMenu9"));
    // The menu is popped up so that actionGeometry reports laid-out rectangles.
    file->popup(QPoint(0, 0));
    const QRect first = file->actionGeometry(m->item(QStringLiteral("UntitledMenu12")));
    const QRect second = file->actionGeometry(m->item(QStringLiteral("UntitledMenu10")));
    // The popup is hidden before the checks, so it is closed whatever they find.
    file->hide();
    EXPECT_GT(first.height(), 0);
    EXPECT_GT(second.height(), 0);
    // The second separator must sit strictly below the first.
    EXPECT_GT(second.top(), first.top());
}

TEST(MenuBar, NamesAreUnique)
{
    Menu* m = Menu::instance();
    QSet<QString> names;
    // Counts every name inserted, menus included. The set matches this count only if no two names
    // are equal.
    int count = 0;
    for (QMenu* menu : m->menus()) {
        names.insert(menu->menuAction()->objectName());
        ++count;
        for (QAction* a : menu->actions()) {
            EXPECT_FALSE(a->objectName().isEmpty());
            names.insert(a->objectName());
            ++count;
        }
    }
    EXPECT_EQ(names.size(), count);
    // An unknown name gives nullptr rather than an action.
    EXPECT_EQ(m->item(QStringLiteral("NoSuchItem")), nullptr);
}

// "Cmd" maps to Ctrl. A bare letter also gets Ctrl, "Option-" adds Alt to that, and an empty text
// gives an empty sequence.
TEST(MenuBar, ShortcutNotation)
{
    struct Case
    {
        const char* text;
        QKeySequence key;
    } cases[] = {
        {"Cmd+W", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"Cmd+,", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"Cmd+?", QKeySequence(Qt::CTRL | Qt::Key_Question)},
        {"M", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"Option-M", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M)},
        {"", QKeySequence()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Menu::shortcutFromText(QLatin1String(c.text)), c.key) << c.text;
}

TEST(MenuBar, SpecialItemsCarryTheirRoles)
{
    Menu* m = Menu::instance();
    EXPECT_EQ(m->item(QStringLiteral("MENUFileChiudiProgramma"))->menuRole(), QAction::QuitRole);
    EXPECT_EQ(m->item(QStringLiteral("MENUEditPreferences"))->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(m->item(QStringLiteral("MENUAppleAboutThisApplication"))->menuRole(), QAction::AboutRole);
    // MenuEditFind stands for an ordinary item, which carries no special role.
    EXPECT_EQ(m->item(QStringLiteral("MenuEditFind"))->menuRole(), QAction::NoRole);
}

// installOn shares the same QAction objects between bars. The list comparison checks pointers, so
// both bars hold the very same four menu actions.
TEST(MenuBar, TwoBarsShowTheSameItems)
{
    QMainWindow a, b;
    Menu::instance()->installOn(&a);
    Menu::instance()->installOn(&b);
    ASSERT_EQ(a.menuBar()->actions().size(), 4);
    EXPECT_EQ(a.menuBar()->actions(), b.menuBar()->actions());
}

TEST_F(MenuWindowTest, EnablingWithoutHandlers)
{
    Menu* m = Menu::instance();
    m->refresh();
    for (const Row& r : kRows) {
        if (QLatin1String(r.text) == QLatin1String("-"))
            continue;
        const QString name = QLatin1String(r.name);
        // EditPaste is skipped because its state depends on the clipboard.
        if (name == QLatin1String("EditPaste"))
            continue; // follows the clipboard in a text field
        EXPECT_EQ(m->isItemEnabled(name), r.autoEnable) << r.name;
    }
}

TEST_F(MenuWindowTest, EnablersOfTheApplicationAndTheWindow)
{
    Menu* m = Menu::instance();
    bool checking = false;
    // The application's enabler runs on each refresh, and `checking` is captured by reference, so
    // the second refresh sees the new value.
    m->addEnabler(qApp, [&] {
        m->setItemEnabled(QStringLiteral("MENUAppleAboutThisApplication"), true);
        m->setItemEnabled(QStringLiteral("MenuFileCheckUpdates"), !checking);
    });
    m->addEnabler(&window, [&] { m->setItemEnabled(QStringLiteral("MenuFileClose"), true); });
    QMainWindow other;
    // The enabler of a window that is not active is not run, so MenuEditFind stays disabled.
    m->addEnabler(&other, [&] { m->setItemEnabled(QStringLiteral("MenuEditFind"), true); });

    m->refresh();
    EXPECT_TRUE(m->isItemEnabled(QStringLiteral("MENUAppleAboutThisApplication")));
    EXPECT_TRUE(m->isItemEnabled(QStringLiteral("MenuFileCheckUpdates")));
    EXPECT_TRUE(m->isItemEnabled(QStringLiteral("MenuFileClose")));
    EXPECT_FALSE(m->isItemEnabled(QStringLiteral("MenuEditFind"))); // not the active window
    checking = true;
    m->refresh();
    EXPECT_FALSE(m->isItemEnabled(QStringLiteral("MenuFileCheckUpdates")));
    // The window enablers are removed here, and the qApp one by TearDown.
    m->removeEnablers(&window);
    m->removeEnablers(&other);
}

TEST_F(MenuWindowTest, HandlersByNameActiveWindowBeforeApplication)
{
    Menu* m = Menu::instance();
    QStringList calls;
    // Without this enabler the item would be disabled, and a disabled item calls no handler (see
    // below).
    m->addEnabler(qApp, [&] { m->setItemEnabled(QStringLiteral("MenuFileClose"), true); });
    m->addHandler(qApp, QStringLiteral("MenuFileClose"), [&] {
        calls << QStringLiteral("app");
        return false;
    });
    QMainWindow other;
    m->addHandler(&other, QStringLiteral("MenuFileClose"), [&] {
        calls << QStringLiteral("other");
        return true;
    });
    m->addHandler(&window, QStringLiteral("MenuFileClose"), [&] {
        calls << QStringLiteral("window");
        return false;
    });
    // The active window's handler answers false, so the search goes on to the application's. The
    // other window's handler is never asked because that window is not active.
    m->choose(QStringLiteral("MenuFileClose"));
    EXPECT_EQ(calls, QStringList({QStringLiteral("window"), QStringLiteral("app")}));

    // A handler answering true ends the search.
    calls.clear();
    m->removeHandlers(&window);
    m->addHandler(&window, QStringLiteral("MenuFileClose"), [&] {
        calls << QStringLiteral("window");
        return true;
    });
    // Triggering the QAction reaches the same handlers as choose().
    m->item(QStringLiteral("MenuFileClose"))->trigger();
    EXPECT_EQ(calls, QStringList({QStringLiteral("window")}));

    // A disabled item does nothing.
    calls.clear();
    // With the only enabler gone, the test expects choose to return false and to call no handler.
    m->removeEnablers(qApp);
    EXPECT_FALSE(m->choose(QStringLiteral("MenuFileClose")));
    EXPECT_TRUE(calls.isEmpty());
    m->removeHandlers(&window);
    m->removeHandlers(&other);
}

TEST_F(MenuWindowTest, HandlersOfADestroyedOwnerAreDropped)
{
    Menu* m = Menu::instance();
    int calls = 0;
    m->addEnabler(qApp, [&] { m->setItemEnabled(QStringLiteral("MENUEditSpeak"), true); });
    {
        QLineEdit temp;
        m->addHandler(&temp, QStringLiteral("MENUEditSpeak"), [&] {
            ++calls;
            return true;
        });
    }
    // A new focused field in the active window. The handler registered for the destroyed field
    // must not be reached.
    auto* box = new QLineEdit(window.centralWidget());
    box->setFocus();
    m->choose(QStringLiteral("MENUEditSpeak"));
    EXPECT_EQ(calls, 0);
    delete box;
}

// Help, Visit and Quit are auto-enabled. Check for Updates and Undo are not, and nothing enables
// them here.
TEST_F(MenuWindowTest, HelpAndQuitAreEnabledWithoutHandlers)
{
    Menu* m = Menu::instance();
    m->refresh();
    EXPECT_TRUE(m->isItemEnabled(QStringLiteral("MENUHelp")));
    EXPECT_TRUE(m->isItemEnabled(QStringLiteral("MenuFileVisitUs")));
    EXPECT_TRUE(m->isItemEnabled(QStringLiteral("MENUFileChiudiProgramma")));
    EXPECT_FALSE(m->isItemEnabled(QStringLiteral("MenuFileCheckUpdates")));
    EXPECT_FALSE(m->isItemEnabled(QStringLiteral("MenuEditUndo")));
}
