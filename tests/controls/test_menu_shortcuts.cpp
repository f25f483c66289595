#include "app/Menu.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct KeyRow
{
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Every item of the bar that carries a shortcut, with the key that reaches it here.
const KeyRow kKeys[] = {
    {"MenuFileClose", Qt::Key_W, Qt::ControlModifier},
    {"MENUFileChiudiProgramma", Qt::Key_Q, Qt::ControlModifier},
    {"MenuEditUndo", Qt::Key_Z, Qt::ControlModifier},
    {"EditCut", Qt::Key_X, Qt::ControlModifier},
    {"EditCopy", Qt::Key_C, Qt::ControlModifier},
    {"EditPaste", Qt::Key_V, Qt::ControlModifier},
    {"EditSelectAll", Qt::Key_A, Qt::ControlModifier},
    {"MenuEditFind", Qt::Key_F, Qt::ControlModifier},
    {"MenuEditFindAgain", Qt::Key_G, Qt::ControlModifier},
    {"MENUEditPreferences", Qt::Key_Comma, Qt::ControlModifier},
    {"MENUHelp", Qt::Key_Question, Qt::ControlModifier},
};

// An active window whose focus sits on a button (no text field takes the keys).
class MenuShortcutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        button = new QPushButton(QStringLiteral("x"));
        window.setCentralWidget(button);
        Menu::instance()->installOn(&window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        button->setFocus();
    }
    void TearDown() override
    {
        Menu::instance()->removeHandlers(&window);
        Menu::instance()->removeEnablers(&window);
        Menu::instance()->removeHandlers(qApp);
    }
    QMainWindow window;
    QPushButton* button = nullptr;
};
} // namespace

TEST_F(MenuShortcutTest, EachShortcutChoosesItsItemOnlyWhileEnabled)
{
    Menu* m = Menu::instance();
    QStringList enabled;
    QStringList calls;
    m->addEnabler(&window, [&] {
        for (const QString& n : std::as_const(enabled))
            m->setItemEnabled(n, true);
    });
    for (const KeyRow& r : kKeys) {
        const QString name = QLatin1String(r.name);
        // The quit item quits unless the application takes it.
        m->addHandler(qApp, name, [&calls, name] {
            calls << name;
            return true;
        });
    }

    for (const KeyRow& r : kKeys) {
        const QString name = QLatin1String(r.name);
        calls.clear();
        enabled = QStringList{name};
        QTest::keyClick(button, r.key, r.modifiers);
        EXPECT_EQ(calls, QStringList{name}) << r.name;

        // Without its enabler the item stays disabled (AutoEnable items excepted).
        calls.clear();
        enabled.clear();
        QTest::keyClick(button, r.key, r.modifiers);
        const bool autoEnabled = Menu::autoEnable(m->item(name));
        EXPECT_EQ(calls.size(), autoEnabled ? 1 : 0) << r.name;
    }
}

TEST_F(MenuShortcutTest, EnablingIsRefreshedBeforeTheKeyIsMatched)
{
    Menu* m = Menu::instance();
    bool canClose = false;
    int closes = 0;
    m->addEnabler(&window, [&] { m->setItemEnabled(QStringLiteral("MenuFileClose"), canClose); });
    m->addHandler(&window, QStringLiteral("MenuFileClose"), [&] {
        ++closes;
        return true;
    });
    m->refresh();
    // The state changes after the last enable pass: the key sees the new state.
    canClose = true;
    QTest::keyClick(button, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closes, 1);
    canClose = false;
    QTest::keyClick(button, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closes, 1);
}
