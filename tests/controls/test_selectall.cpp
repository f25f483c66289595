#include "app/Menu.h"
#include "controls/SelectAllEditField.h"
#include "controls/Select_Clicked_Word.h"

#include <QAction>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
class SelectAllTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        field = new SelectAllEditField(nullptr, Menu::instance());
        view = new Select_Clicked_Word(nullptr, Menu::instance());
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(view);
        layout->addWidget(other);
        window.setCentralWidget(central);
        Menu::instance()->installOn(&window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    bool selectAllEnabled()
    {
        Menu::instance()->refresh();
        return Menu::instance()->isItemEnabled(QStringLiteral("EditSelectAll"));
    }

    QMainWindow window;
    SelectAllEditField* field = nullptr;
    Select_Clicked_Word* view = nullptr;
    QLineEdit* other = nullptr;
};
} // namespace

TEST(SelectAllRule, EnabledExactlyWhenSelectionIsNotTheWholeText)
{
    struct Case
    {
        int sel, len;
        bool enabled;
    } cases[] = {{0, 0, false}, {5, 5, false}, {0, 5, true}, {2, 5, true}, {4, 5, true}};
    for (const Case& c : cases)
        EXPECT_EQ(SelectAllEditField::selectAllEnabled(c.sel, c.len), c.enabled) << c.sel << "/" << c.len;
}

TEST_F(SelectAllTest, MenuItemFollowsTheFocusedField)
{
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_FALSE(selectAllEnabled()); // empty field

    field->setText(QStringLiteral("apple"));
    field->setCursorPosition(2);
    EXPECT_TRUE(selectAllEnabled()); // caret only
    field->setSelection(1, 2);
    EXPECT_TRUE(selectAllEnabled()); // part selected
    field->selectAll();
    EXPECT_FALSE(selectAllEnabled()); // all selected
    field->setCursorPosition(5);
    EXPECT_TRUE(selectAllEnabled());  // caret moved: enabled again
}

TEST_F(SelectAllTest, ChoosingSelectAllSelectsFromTheStart)
{
    field->setText(QStringLiteral("apple pie"));
    field->setFocus();
    field->setSelection(6, 2);
    Menu::instance()->choose(QStringLiteral("EditSelectAll"));
    EXPECT_EQ(field->selectionStart(), 0);
    EXPECT_EQ(field->selectedText(), QStringLiteral("apple pie"));
    // Now disabled: choosing it again does nothing harmful.
    EXPECT_FALSE(Menu::instance()->choose(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(field->selectedText(), QStringLiteral("apple pie"));
}

TEST_F(SelectAllTest, ShortcutGoesThroughTheMenu)
{
    // The field's handler answers false, so a window handler of the item sees the choice too.
    int windowCalls = 0;
    Menu::instance()->addHandler(&window, QStringLiteral("EditSelectAll"), [&] {
        ++windowCalls;
        return false;
    });
    field->setText(QStringLiteral("word"));
    field->setFocus();
    field->setCursorPosition(2);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("word"));
    EXPECT_EQ(field->selectionStart(), 0);
    EXPECT_EQ(windowCalls, 1);
    // With the whole text selected the item is disabled and the key changes nothing.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(windowCalls, 1);
    EXPECT_EQ(field->selectedText(), QStringLiteral("word"));
    Menu::instance()->removeHandlers(&window);
}

TEST_F(SelectAllTest, ResultViewSelectAllAndEnabling)
{
    view->SetTextAndStyle("\r  apple\r", QByteArray());
    view->setFocus();
    ASSERT_TRUE(view->hasFocus());
    EXPECT_TRUE(selectAllEnabled());
    Menu::instance()->choose(QStringLiteral("EditSelectAll"));
    EXPECT_EQ(view->SelStart(), 0);
    EXPECT_EQ(view->SelLength(), view->textLength());
    EXPECT_FALSE(selectAllEnabled());
    view->SetTextAndStyle(QByteArray(), QByteArray());
    EXPECT_FALSE(selectAllEnabled());
}

TEST_F(SelectAllTest, PlainFieldsGetTheStandardEditItems)
{
    other->setText(QStringLiteral("text"));
    other->setFocus();
    other->setCursorPosition(1);
    Menu* menu = Menu::instance();
    menu->refresh();
    EXPECT_FALSE(menu->isItemEnabled(QStringLiteral("EditCopy")));
    EXPECT_FALSE(menu->isItemEnabled(QStringLiteral("EditCut")));
    EXPECT_TRUE(menu->isItemEnabled(QStringLiteral("EditSelectAll")));
    other->setSelection(0, 2);
    menu->refresh();
    EXPECT_TRUE(menu->isItemEnabled(QStringLiteral("EditCopy")));
    EXPECT_TRUE(menu->isItemEnabled(QStringLiteral("EditClear")));
    EXPECT_TRUE(menu->choose(QStringLiteral("EditClear")));
    EXPECT_EQ(other->text(), QStringLiteral("xt"));
    // Other items stay disabled without an enabler.
    EXPECT_FALSE(menu->isItemEnabled(QStringLiteral("MenuEditFind")));
}
