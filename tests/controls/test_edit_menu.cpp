// The Edit menu's Cut, Copy, Paste, Clear and Select All, seen while the menu is open: they
// follow the focused field and its selection however the menu was opened.
#include "app/Menu.h"
#include "controls/SelectAllEditField.h"
#include "controls/Select_Clicked_Word.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Which widget has the focus when the menu opens: the editable search field or the read-only
// result view.
enum class Target { SearchField, ResultView };
// None leaves only a caret, Part selects a few characters, All selects the whole text.
enum class Selection { None, Part, All };
// Alt+E, a click on the bar, F10 then Right, or popup() at a point without going through the bar.
enum class Opening { AltKey, MouseClick, F10ThenDown, Popup };

// Expected enabled state of the five Edit items; in kRows Select All is off only when everything
// is already selected, and Paste is on only for the editable field.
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

const Opening kOpenings[] = {Opening::AltKey, Opening::MouseClick, Opening::F10ThenDown, Opening::Popup};

// Label for failure messages; the final return covers values outside the enum.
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

class EditMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The field and view are built with the shared Menu instance and are owned by the window
        // through the central widget's layout.
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        field = new SelectAllEditField(nullptr, Menu::instance());
        view = new Select_Clicked_Word(nullptr, Menu::instance());
        layout->addWidget(field);
        layout->addWidget(view);
        window.setCentralWidget(central);
        Menu::instance()->installOn(&window);
        window.resize(500, 400);
        window.show();
        window.activateWindow();
        // Keys go to the active window, so the test stops if the window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setText(QStringLiteral("apple pie"));
        // The view turns each \r into a line break, so "apple" starts at document position 3.
        view->SetTextAndStyle("\r  apple\r\t    fruit\r", QByteArray());
        // Text on the clipboard is what lets Paste be enabled for the editable field.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // A menu left open by a failed assertion is closed so its popup does not take the next
        // test's input.
        if (QMenu* edit = editMenu(); edit && edit->isVisible())
            edit->close();
    }

    QMenu* editMenu() const { return Menu::instance()->menu(QStringLiteral("UntitledMenu2")); }
    QMenuBar* bar() const { return window.findChild<QMenuBar*>(); }

    void prepare(const Row& r)
    {
        // The focus is set before the selection; the assertion stops a row whose target could not
        // take the focus.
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
                // Part selects document positions 3 to 6, the "app" of "apple"; All runs from 0 to
                // textLength().
                c.setPosition(r.selection == Selection::Part ? 3 : 0);
                c.setPosition(r.selection == Selection::Part ? 6 : view->textLength(), QTextCursor::KeepAnchor);
            }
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
            QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->actionGeometry(edit->menuAction()).center());
            break;
        case Opening::F10ThenDown:
            // F10 opens File; Right moves to Edit.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
            // If F10 opens no popup there is nothing to move Right from, so the opening fails.
            if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }))
                return false;
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
            break;
        case Opening::Popup:
            edit->popup(window.mapToGlobal(QPoint(20, 20)));
            break;
        }
        // The menu must be both visible and the active popup, so a menu that opened and closed
        // again does not count.
        const bool shown = QTest::qWaitFor([edit] { return edit->isVisible() && QApplication::activePopupWidget() == edit; });
        QCoreApplication::processEvents();
        return shown;
    }

    QMainWindow window;
    SelectAllEditField* field = nullptr;
    Select_Clicked_Word* view = nullptr;
};

bool enabled(const char* item)
{
    return Menu::instance()->item(QLatin1String(item))->isEnabled();
}

} // namespace

// Every opening is tried with every row, 24 combinations, each checked while the menu is still
// open.
TEST_F(EditMenuTest, ItemsFollowTheFocusedFieldWhileTheMenuIsOpen)
{
    for (const Opening how : kOpenings) {
        for (const Row& r : kRows) {
            // A label such as "F10 view 1": the opening, the target, and the selection as 0, 1 or
            // 2.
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
            // After a keyboard opening the bar can keep the focus; Escape leaves it, so the next
            // row's prepare can focus the field or the view.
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
    QAction* clear = Menu::instance()->item(QStringLiteral("EditClear"));
    ASSERT_TRUE(clear->isEnabled());
    // Triggered while the menu is still open, the action has to work on the field that had the
    // focus before the menu took it.
    clear->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("pie"));
}
