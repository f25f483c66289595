/*
 * Checks how the Edit menu's items follow the focused widget: a SelectAllEditField search field, a
 * read-only Select_Clicked_Word result view and a plain QLineEdit. SelectAllTest places all three
 * in one main window on which Menu::instance() is installed. Menu::refresh recomputes enabling,
 * and Menu::choose triggers an item, answering false when the item is disabled. Select All is
 * enabled unless the selection already covers the whole text, and an empty text counts as covered.
 * EditMenuTest repeats the enabling checks while the Edit menu is actually open, opened in four
 * ways, for each widget and selection.
 */
#include "app/Menu.h"
#include "controls/SelectAllEditField.h"
#include "controls/Select_Clicked_Word.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// The widgets belong to the central widget, which the window owns, so the raw pointers are valid
// only within one test.
class SelectAllTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        // The two custom widgets take Menu::instance() as their second argument; the plain
        // QLineEdit gets none and relies on the menu's standard edit items.
        field = new SelectAllEditField(nullptr, Menu::instance());
        view = new Select_Clicked_Word(nullptr, Menu::instance());
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(view);
        layout->addWidget(other);
        window.setCentralWidget(central);
        // installOn puts the menu bar on this window; EditMenuTest::bar finds it again with
        // findChild<QMenuBar*>.
        Menu::instance()->installOn(&window);
        window.show();
        window.activateWindow();
        // Focus checks and key shortcuts need an active window, so the fixture fails early if the
        // window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Refreshes first, so the answer reflects the current focus and selection rather than an
    // earlier state.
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

// Here sel is the selected length and len the text length: 0/0 and 5/5 disable the item because
// the whole text (nothing, when empty) is already selected, while 0/5, 2/5 and 4/5 enable it.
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
    // setSelection(6, 2) selects "pi"; Select All must widen it to start at 0 and cover all of
    // "apple pie".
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
    // Ctrl+A reaches the EditSelectAll item, as windowCalls shows, and selects "word" from 0
    // although the caret stood at 2.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("word"));
    EXPECT_EQ(field->selectionStart(), 0);
    EXPECT_EQ(windowCalls, 1);
    // With the whole text selected the item is disabled and the key changes nothing.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(windowCalls, 1);
    EXPECT_EQ(field->selectedText(), QStringLiteral("word"));
    // Removes the window's handler, whose lambda captures a local by reference, so it is not
    // called after the test.
    Menu::instance()->removeHandlers(&window);
}

TEST_F(SelectAllTest, ResultViewSelectAllAndEnabling)
{
    // The view takes UTF-8 bytes and an empty style block; the text is not empty, so Select All
    // starts enabled.
    view->SetTextAndStyle("\r  apple\r", QByteArray());
    view->setFocus();
    ASSERT_TRUE(view->hasFocus());
    EXPECT_TRUE(selectAllEnabled());
    Menu::instance()->choose(QStringLiteral("EditSelectAll"));
    EXPECT_EQ(view->SelStart(), 0);
    // A full selection runs from 0 over textLength and disables the item; an empty text disables
    // it too, as in the 0/0 case of the rule.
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
    // setSelection(0, 2) selects "te", which enables Copy and Clear; Clear deletes it and leaves
    // "xt".
    other->setSelection(0, 2);
    menu->refresh();
    EXPECT_TRUE(menu->isItemEnabled(QStringLiteral("EditCopy")));
    EXPECT_TRUE(menu->isItemEnabled(QStringLiteral("EditClear")));
    EXPECT_TRUE(menu->choose(QStringLiteral("EditClear")));
    EXPECT_EQ(other->text(), QStringLiteral("xt"));
    // Other items stay disabled without an enabler.
    EXPECT_FALSE(menu->isItemEnabled(QStringLiteral("MenuEditFind")));
}

// The Edit menu's Cut, Copy, Paste, Clear and Select All, seen while the menu is open: they
// follow the focused field and its selection however the menu was opened.
namespace {

// The widget that takes focus before the menu opens.
enum class Target { SearchField, ResultView };
// In prepare, None leaves a caret, Part selects a middle range and All selects the whole text.
enum class Selection { None, Part, All };
// The four ways open brings up the Edit menu.
enum class Opening { AltKey, MouseClick, F10ThenDown, Popup };

// One row of the expected table; each bool tells whether that Edit item must be enabled.
struct Row
{
    Target target;
    Selection selection;
    bool cut, copy, paste, clear, selectAll;
};

// The search field is editable, the result view read-only; the clipboard holds text.
const Row kRows[] = {
    {Target::SearchField, Selection::None, false, false, true, false, true},
    {Target::SearchField, Selection::Part, true, true, true, true, true},
    {Target::SearchField, Selection::All, true, true, true, true, false},
    {Target::ResultView, Selection::None, false, false, false, false, true},
    {Target::ResultView, Selection::Part, false, true, false, false, true},
    {Target::ResultView, Selection::All, false, true, false, false, false},
};

// Every opening is tried against each of the six rows, which gives 24 checks in the loop test.
const Opening kOpenings[] = {Opening::AltKey, Opening::MouseClick, Opening::F10ThenDown, Opening::Popup};

// Gives an opening a short label for failure messages; the final return covers only values outside
// the enum.
const char* name(Opening o)
{
    switch (o) {
    case Opening::AltKey: return "Alt+E";
    case Opening::MouseClick: return "mouse";
    case Opening::F10ThenDown: return "F10";
    case Opening::Popup: return "popup";
    }
    return "?";
}

// The Edit menu seen while it is open, over the window of SelectAllTest.
class EditMenuTest : public SelectAllTest
{
protected:
    // The field and the view both hold text and the clipboard holds text, so Paste can be enabled
    // in the editable field; processEvents delivers the clipboard change before the first check.
    void SetUp() override
    {
        SelectAllTest::SetUp();
        field->setText(QStringLiteral("apple pie"));
        view->SetTextAndStyle("\r  apple\r\t    fruit\r", QByteArray());
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QCoreApplication::processEvents();
    }
    // Closes a menu left open by a failed assertion, so it is not still showing when the next test
    // starts.
    void TearDown() override
    {
        if (QMenu* edit = editMenu(); edit && edit->isVisible())
            edit->close();
    }

    // The Edit menu is looked up under the name UntitledMenu2.
    QMenu* editMenu() const { return Menu::instance()->menu(QStringLiteral("UntitledMenu2")); }
    QMenuBar* bar() const { return window.findChild<QMenuBar*>(); }

    void prepare(const Row& r)
    {
        // The static_cast gives the conditional operator one common type, since field and view are
        // different widget classes.
        QWidget* target = r.target == Target::SearchField ? static_cast<QWidget*>(field) : view;
        target->setFocus();
        ASSERT_TRUE(target->hasFocus());
        if (r.target == Target::SearchField) {
            if (r.selection == Selection::None)
                field->setCursorPosition(3);
            else if (r.selection == Selection::Part)
                field->setSelection(2, 3);
            else
                field->selectAll();
        } else {
            QTextCursor c(view->document());
            if (r.selection != Selection::None) {
                // For the view, Part selects positions 3 to 6 and All runs from 0 to textLength;
                // None leaves a new cursor at position 0.
                c.setPosition(r.selection == Selection::Part ? 3 : 0);
                c.setPosition(r.selection == Selection::Part ? 6 : view->textLength(), QTextCursor::KeepAnchor);
            }
            // The cursor is a copy and takes effect only when it is set back on the view.
            view->setTextCursor(c);
        }
    }

    // Opens the Edit menu and waits until it shows, with the events of its opening handled.
    bool open(Opening how)
    {
        QMenu* edit = editMenu();
        switch (how) {
        case Opening::AltKey:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
            break;
        case Opening::MouseClick:
            // Clicks the centre of the Edit title's rectangle in the menu bar.
            QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->actionGeometry(edit->menuAction()).center());
            break;
        case Opening::F10ThenDown:
            // F10 opens File; Right moves to Edit.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
            // Right must go to the open File popup, so this waits for a popup first; returning
            // false becomes a failed ASSERT in the caller.
            if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }))
                return false;
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
            break;
        case Opening::Popup:
            // Shows the menu directly at a point inside the window, without going through the bar.
            edit->popup(window.mapToGlobal(QPoint(20, 20)));
            break;
        }
        // Being visible is not enough: the Edit menu must be the active popup, which in the F10
        // case means File has given way to it; processEvents then runs the events queued by the
        // opening before any item is read.
        const bool shown = QTest::qWaitFor([edit] { return edit->isVisible() && QApplication::activePopupWidget() == edit; });
        QCoreApplication::processEvents();
        return shown;
    }
};

bool enabled(const char* item)
{
    // Reads the QAction's own enabled state rather than Menu::isItemEnabled, so no refresh happens
    // and the state is the one the opening left.
    return Menu::instance()->item(QLatin1String(item))->isEnabled();
}

} // namespace

TEST_F(EditMenuTest, ItemsFollowTheFocusedFieldWhileTheMenuIsOpen)
{
    for (const Opening how : kOpenings) {
        for (const Row& r : kRows) {
            // Labels failures with the opening, the widget and the number of the selection enum.
            const std::string what = std::string(name(how)) + (r.target == Target::SearchField ? " field " : " view ")
                                   + std::to_string(int(r.selection));
            prepare(r);
            ASSERT_TRUE(open(how)) << what;
            EXPECT_EQ(enabled("EditCut"), r.cut) << what;
            EXPECT_EQ(enabled("EditCopy"), r.copy) << what;
            EXPECT_EQ(enabled("EditPaste"), r.paste) << what;
            EXPECT_EQ(enabled("EditClear"), r.clear) << what;
            EXPECT_EQ(enabled("EditSelectAll"), r.selectAll) << what;
            editMenu()->close();
            // Closing the menu hands the focus back to the field with its selection.
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; })) << what;
            // If the bar still holds focus, Escape releases it so that prepare's hasFocus check
            // can pass for the next row.
            if (bar()->hasFocus())
                QTest::keyClick(bar(), Qt::Key_Escape);
        }
    }
}

TEST_F(EditMenuTest, ChosenFromTheOpenMenuTheItemActsOnTheField)
{
    field->setFocus();
    field->setSelection(0, 6);   // "apple "
    ASSERT_TRUE(open(Opening::AltKey));
    // The item is triggered while the menu is open and must act on the field behind it: deleting
    // "apple " leaves "pie".
    QAction* clear = Menu::instance()->item(QStringLiteral("EditClear"));
    ASSERT_TRUE(clear->isEnabled());
    clear->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("pie"));
}
