// Find in the result text: the main window's side of Find in Field and Find Again.
#include "mainwindow/MainWindow.h"

#include "controls/Select_Clicked_Word.h"
#include "mainwindow/FindFieldWindow.h"
#include "mainwindow/core/TextFind.h"

#include <QScrollBar>
#include <QTextCursor>

namespace {

// Raises the result view's click guard for a selection made here and gives it back as it was:
// a find while a lookup runs leaves the lookup's guard raised.
class ClickGuard
{
public:
    explicit ClickGuard(Select_Clicked_Word* view)
        : m_view(view), m_previous(view->avoidClickWord)
    {
        m_view->avoidClickWord = true;
    }
    ~ClickGuard() { m_view->avoidClickWord = m_previous; }
    ClickGuard(const ClickGuard&) = delete;
    ClickGuard& operator=(const ClickGuard&) = delete;

private:
    Select_Clicked_Word* m_view;
    bool m_previous;
};

void select(Select_Clicked_Word* view, int start, int length)
{
    QTextCursor c(view->document());
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    view->setTextCursor(c);
}

// Selects a match and scrolls so that the lines around it show too (setting the selection
// alone brings it just inside the view's edge).
void showMatch(Select_Clicked_Word* view, const TextFind::Selection& match)
{
    select(view, match.start, match.length);
    QScrollBar* bar = view->verticalScrollBar();
    QTextCursor from(view->document());
    from.setPosition(match.start);
    QTextCursor to(view->document());
    to.setPosition(match.start + match.length);
    const int scroll = bar->value();
    bar->setValue(TextFind::scrollToShow(view->cursorRect(from).top() + scroll, view->cursorRect(to).bottom() + scroll,
                                         view->viewport()->height(), scroll));
}

} // namespace

void MainWindow::openFindFieldWindow()
{
    if (resultViewIsEmpty()) {
        beep();
        return;
    }
    {
        ClickGuard guard(MainFLD);
        select(MainFLD, 0, 0);
    }
    showFindFieldWindow();
}

void MainWindow::showFindFieldWindow()
{
    FindFieldWindow::open(this, m_menu, searchedString, [this](const QString& text) {
        findField(text);
        // Found or not, the text is the word Find Again looks for.
        searchedString = text;
    });
}

void MainWindow::findField(const QString& text)
{
    ClickGuard guard(MainFLD);
    const auto found = TextFind::findFromSelection(MainFLD->page().text(), text, MainFLD->SelStart());
    if (!found) {
        beep();
        return;
    }
    showMatch(MainFLD, *found);
    MainFLD->setFocus();
}

bool MainWindow::MenuEditFindAction()
{
    openFindFieldWindow();
    return false;
}

bool MainWindow::MenuEditFindAgainAction()
{
    ClickGuard guard(MainFLD);
    if (searchedString.isEmpty()) {
        showFindFieldWindow();
        return false;
    }
    const auto found = TextFind::findAfterSelection(MainFLD->page().text(), searchedString, MainFLD->SelStart(),
                                                    MainFLD->SelLength());
    if (!found) {
        beep();
        return false;
    }
    showMatch(MainFLD, *found);
    MainFLD->setFocus();
    return false;
}
