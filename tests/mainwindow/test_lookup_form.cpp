/*
 * Tests of the main window's lookup form, each run on a window that the fixture opens over a
 * freshly built database. A test types into the search field, picks a kind of search, looks up the
 * clipboard, steps through history or resizes the window. It then checks the result page text, the
 * status line, the found counters, the history and the toolbar arrows. Lookups finish
 * asynchronously, so tests wait on LookupTask::lookupFinished through a signal spy.
 */
#include "StartupFixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <QPushButton>
#include <QToolBar>
#include "mainwindow/BusyIndicator.h"

class LookupWindow : public StartupFixture
{
protected:
    // The base set-up runs first, then the database is built and the window opened; an ASSERT
    // failing here ends the test before its body runs.
    void SetUp() override
    {
        StartupFixture::SetUp();
        buildDatabase();
        ASSERT_TRUE(open());
        ASSERT_NE(window(), nullptr);
    }
    // The result view is read as plain text, so checks match words whatever their formatting.
    QString page() const { return window()->MainFLD->toPlainText(); }
    QString status() const { return window()->statusLineText(); }
};

TEST_F(LookupWindow, ReturnInTheSearchFieldShowsThePageAndStatusLine)
{
    MainWindow* w = window();
    // The spy exists before the key press, so a finish emitted during the press is still counted.
    QSignalSpy done(w->lookupTask, &LookupTask::lookupFinished);
    w->lookupForm->FindWordFLD->setFocus();
    w->lookupForm->FindWordFLD->clear();
    // A key event carrying the text, with key code 0, lets the line edit insert a non-Latin
    // character through its own key handling.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("水"));
    QCoreApplication::sendEvent(w->lookupForm->FindWordFLD, &typed);
    ASSERT_EQ(w->lookupForm->FindWordFLD->text(), QStringLiteral("水"));
    QTest::keyClick(w->lookupForm->FindWordFLD, Qt::Key_Return);
    // A count above zero covers a lookup that already finished inside keyClick; otherwise it waits
    // up to 5 s.
    ASSERT_TRUE(done.count() > 0 || done.wait(5000));
    EXPECT_TRUE(page().contains(QStringLiteral("水"))) << page().toStdString();
    EXPECT_TRUE(page().contains(QStringLiteral("water")));
    EXPECT_EQ(status(), QStringLiteral("Found: 1"));
    EXPECT_EQ(w->searchedString, QStringLiteral("水"));
    EXPECT_EQ(w->FoundDisplayed, 1);
    // FoundReally stays 0 when every match is displayed, unlike the "many" case below where it
    // holds the larger total.
    EXPECT_EQ(w->FoundReally, 0);
    EXPECT_EQ(w->lookupForm->FindWordFLD->selectedText(), QStringLiteral("水"));
    EXPECT_FALSE(w->lookupForm->WorkingARROWS->isVisible());
    EXPECT_EQ(w->history().count(), 1);
    EXPECT_TRUE(w->NOsearch);
}

TEST_F(LookupWindow, StatusLineForManyEntriesAndKindOfMatch)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("many")));
    // When more entries are found than displayed, the status names both numbers: 130 found, 120
    // displayed.
    EXPECT_EQ(status(), QStringLiteral("Found 130, displayed 120"));
    EXPECT_EQ(w->FoundDisplayed, 120);
    EXPECT_EQ(w->FoundReally, 130);

    // "equal" finds only the exact word; choosing it starts nothing by itself.
    const int pages = w->history().count();
    w->lookupForm->kindOfSearchPOP->setCurrentIndex(2);
    QCoreApplication::processEvents();
    // An unchanged history count shows that changing the popup ran no lookup.
    EXPECT_EQ(w->history().count(), pages);
    ASSERT_TRUE(lookUp(QStringLiteral("apple")));
    EXPECT_EQ(status(), QStringLiteral("Found: 1"));
    w->lookupForm->kindOfSearchPOP->setCurrentIndex(0);
    ASSERT_TRUE(lookUp(QStringLiteral("apple")));
    EXPECT_EQ(status(), QStringLiteral("Found: 2"));
}

TEST_F(LookupWindow, EmptyAndBlankQueriesOnlyBeep)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    const QString before = status();
    const int pages = w->history().count();
    alerts.beeps = 0;

    // The button action is called directly on an empty field, without a key press.
    w->lookupForm->FindWordFLD->setText(QString());
    w->FindBTN_Action();
    EXPECT_EQ(alerts.beeps, 1);

    // The result of this lookUp is not asserted; processEvents lets any queued work run before the
    // checks.
    lookUp(QStringLiteral("  "), false);
    QCoreApplication::processEvents();
    // The blank query is still recorded as searched, while the status, history and busy arrows
    // stay as the "red" lookup left them.
    EXPECT_EQ(w->searchedString, QStringLiteral("  "));
    EXPECT_EQ(alerts.beeps, 2);
    EXPECT_EQ(status(), before);
    EXPECT_EQ(w->history().count(), pages);
    EXPECT_FALSE(w->lookupForm->WorkingARROWS->isVisible());
}

TEST_F(LookupWindow, NothingFoundKeepsThePageAndArrows)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    ASSERT_TRUE(lookUp(QStringLiteral("cat")));
    const QString shown = page();
    alerts.beeps = 0;
    ASSERT_TRUE(lookUp(QStringLiteral("zzzz")));
    EXPECT_EQ(alerts.beeps, 1);
    // A query with no result adds no page: two lookups leave two pages.
    EXPECT_EQ(w->history().count(), 2);
    EXPECT_EQ(page(), shown);                      // the current page is shown again
    EXPECT_EQ(w->lookupForm->FindWordFLD->text(), QStringLiteral("zzzz"));
    // Back stays enabled because page 2 of 2 is shown; Forward has nothing after it.
    EXPECT_TRUE(w->historyBar->toolbarItem(QStringLiteral("RecentSx"))->isEnabled());
    EXPECT_FALSE(w->historyBar->toolbarItem(QStringLiteral("RecentDx"))->isEnabled());
}

TEST_F(LookupWindow, FindClipboardTable)
{
    MainWindow* w = window();
    QClipboard* clip = QGuiApplication::clipboard();
    struct Case { QString clip; QString field; QString status; };
    // Each case gives the clipboard text, the word expected in the field, and the expected status,
    // where an empty status skips that check. Leading spaces are dropped, the first word is taken,
    // and a tab stays part of the word.
    const Case cases[] = {
        {QStringLiteral("   apple pie"), QStringLiteral("apple"), QStringLiteral("Found: 2")},
        {QStringLiteral("red\tx"), QStringLiteral("red\tx"), QString()},    // tab stays in the word
        {QString(28, QLatin1Char(' ')) + QStringLiteral("applet"), QStringLiteral("ap"), QStringLiteral("Found: 2")},
        {QStringLiteral("cat and dog"), QStringLiteral("cat"), QStringLiteral("Found: 1")},
    };
    for (const Case& c : cases) {
        clip->setText(c.clip);
        QSignalSpy done(w->lookupTask, &LookupTask::lookupFinished);
        w->ToolbarDict_Action(w->historyBar->toolbarItem(QStringLiteral("FindClipboardBTN")));
        ASSERT_TRUE(done.count() > 0 || done.wait(5000)) << c.clip.toStdString();
        EXPECT_EQ(w->lookupForm->FindWordFLD->text(), c.field) << c.clip.toStdString();
        EXPECT_EQ(w->searchedString, c.field);
        if (!c.status.isEmpty())
            EXPECT_EQ(status(), c.status) << c.clip.toStdString();
    }

    // A clipboard without text: a beep, then the previous word again.
    auto* data = new QMimeData;
    // An image-only mime object leaves the clipboard without text.
    data->setImageData(QImage(4, 4, QImage::Format_RGB32));
    clip->setMimeData(data);
    alerts.beeps = 0;
    QSignalSpy done(w->lookupTask, &LookupTask::lookupFinished);
    // The action reports failure, yet a lookup still finishes, and it is for "cat", the word from
    // the last table case.
    EXPECT_FALSE(w->findClipboardMenuAction());
    ASSERT_TRUE(done.count() > 0 || done.wait(5000));
    EXPECT_EQ(alerts.beeps, 1);
    EXPECT_EQ(w->lookupForm->FindWordFLD->text(), QStringLiteral("cat"));
    EXPECT_EQ(status(), QStringLiteral("Found: 1"));
}

TEST_F(LookupWindow, BackAndForwardThroughThePages)
{
    MainWindow* w = window();
    // The arrows are fetched by name on each call, so the checks see the toolbar as it is now.
    auto back = [&] { return w->historyBar->toolbarItem(QStringLiteral("RecentSx")); };
    auto forward = [&] { return w->historyBar->toolbarItem(QStringLiteral("RecentDx")); };
    // Both arrows stay at indexes 0 and 1.
    auto arrowsInPlace = [&] {
        const auto items = w->historyBar->ToolbarDict->actions();
        // value() yields null past the end, so a shorter toolbar fails the check instead of
        // reading out of range.
        return items.value(0) == back() && items.value(1) == forward();
    };
    EXPECT_FALSE(back()->isEnabled());
    EXPECT_FALSE(forward()->isEnabled());

    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    EXPECT_FALSE(back()->isEnabled());            // page 1 of 1
    ASSERT_TRUE(lookUp(QStringLiteral("many")));
    const QString manyPage = page();
    EXPECT_TRUE(back()->isEnabled());
    EXPECT_FALSE(forward()->isEnabled());
    EXPECT_TRUE(arrowsInPlace());

    w->ToolbarDict_Action(back());
    // Page numbers start at 1: two lookups, then Back, give page 1.
    EXPECT_EQ(w->history().currentPage(), 1);
    EXPECT_EQ(w->lookupForm->FindWordFLD->text(), QStringLiteral("red"));
    EXPECT_EQ(w->lookupForm->FindWordFLD->selectedText(), QStringLiteral("red"));
    EXPECT_EQ(status(), QStringLiteral("Found: 1"));
    EXPECT_TRUE(page().contains(QStringLiteral("rosso")));
    // The parallel results are restored with the page, not just the field and status text.
    EXPECT_EQ(w->cParallela().headword(0), QStringLiteral("red"));
    EXPECT_FALSE(back()->isEnabled());
    EXPECT_TRUE(forward()->isEnabled());
    EXPECT_TRUE(arrowsInPlace());

    w->ToolbarDict_Action(forward());
    EXPECT_EQ(w->history().currentPage(), 2);
    EXPECT_EQ(w->lookupForm->FindWordFLD->text(), QStringLiteral("many"));
    EXPECT_EQ(status(), QStringLiteral("Found 130, displayed 120"));
    EXPECT_EQ(page(), manyPage);
    EXPECT_TRUE(back()->isEnabled());
    EXPECT_FALSE(forward()->isEnabled());

    // A lookup after Back replaces the pages after the current one.
    w->ToolbarDict_Action(back());
    // After Back to page 1, a new lookup drops "many" and takes its place: the count stays 2, and
    // page 2 is now "cat".
    ASSERT_TRUE(lookUp(QStringLiteral("cat")));
    EXPECT_EQ(w->history().count(), 2);
    EXPECT_EQ(w->history().currentPage(), 2);
    EXPECT_EQ(w->history().page(2)->query, QStringLiteral("cat"));
    EXPECT_TRUE(back()->isEnabled());
    EXPECT_FALSE(forward()->isEnabled());
    w->ToolbarDict_Action(back());
    EXPECT_EQ(w->lookupForm->FindWordFLD->text(), QStringLiteral("red"));
    EXPECT_EQ(w->cParallela().headword(0), QStringLiteral("red"));
    EXPECT_TRUE(arrowsInPlace());
}

TEST_F(LookupWindow, DoubleClickedWordIsLookedUp)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    QSignalSpy done(w->lookupTask, &LookupTask::lookupFinished);
    // Emitting the view's signal stands in for a double-click on a word.
    emit w->MainFLD->wordLookupRequested(QStringLiteral("cat"));
    ASSERT_TRUE(done.count() > 0 || done.wait(5000));
    EXPECT_EQ(w->searchedString, QStringLiteral("cat"));
    EXPECT_EQ(w->lookupForm->FindWordFLD->text(), QStringLiteral("cat"));
    EXPECT_TRUE(page().contains(QStringLiteral("neko")));
}

TEST_F(LookupWindow, CloseHidesAndQuitSaves)
{
    MainWindow* w = window();
    ASSERT_TRUE(lookUp(QStringLiteral("red")));
    w->lookupForm->kindOfSearchPOP->setCurrentIndex(3);
    w->resize(720, 560);
    const QRect g = w->geometry();
    const QString shown = page();

    // close() may return false; either way the window must end up hidden, not destroyed, since
    // existing() still returns it.
    EXPECT_TRUE(w->close() == false || !w->isVisible());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(MainWindow::existing(), w);
    // Height and width are stored in the preferences at close, while the kind of search waits for
    // quit.
    EXPECT_EQ(app->prefs->getIntValue(QStringLiteral("WINheight")), g.height());
    EXPECT_EQ(app->prefs->getIntValue(QStringLiteral("WINwidth")), g.width());
    EXPECT_FALSE(app->prefs->hasKey(QStringLiteral("WINkindOfSearch")) &&
                 app->prefs->getIntValue(QStringLiteral("WINkindOfSearch")) == 3);   // stored only at quit

    // Showing again brings back the same page and the single history entry.
    ASSERT_TRUE(w->Show());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(page(), shown);
    EXPECT_EQ(w->history().count(), 1);

    quitApp();
    // readPrefs reads the stored preferences after quit, so the kind of search set at index 3 must
    // be there.
    auto p = readPrefs();
    EXPECT_EQ(p->getIntValue(QStringLiteral("WINkindOfSearch")), 3);
    EXPECT_EQ(p->getIntValue(QStringLiteral("WINheight")), g.height());
    EXPECT_EQ(p->getIntValue(QStringLiteral("WINwidth")), g.width());
    EXPECT_TRUE(p->getBoolValue(QStringLiteral("WINshowAbbr")));
}

TEST_F(LookupWindow, LayoutFollowsTheWindowSize)
{
    MainWindow* w = window();
    // The height of the chrome outside the content area is added back, so the content area itself
    // comes out exactly 500 high.
    const int chrome = w->height() - w->contentArea()->height();
    w->resize(780, 500 + chrome);
    QCoreApplication::processEvents();
    ASSERT_EQ(w->contentArea()->height(), 500);
    // Panel open: link rows at 440, 460, 480; result view ends at 420.
    EXPECT_EQ(w->MainFLD->geometry().bottom() + 1, 420);
    const auto top = [w](QWidget* control) { return control->mapTo(w->contentArea(), QPoint(0, 0)).y(); };
    EXPECT_EQ(top(w->linksPanel->member(1)), 440);
    EXPECT_EQ(top(w->linksPanel->member(2)), 460);
    EXPECT_EQ(top(w->linksPanel->member(12)), 480);
    EXPECT_EQ(top(w->statusLine), 422);
    EXPECT_EQ(top(w->linksPanel->triangle()), 425);
    // Stretch and anchoring.
    EXPECT_EQ(w->MainFLD->width(), 781);
    EXPECT_EQ(w->lookupForm->FindWordFLD->width(), 217);
    EXPECT_EQ(w->lookupForm->FindBTN->x(), 705);
    EXPECT_EQ(w->lookupForm->kindOfSearchPOP->x(), 327);
    EXPECT_EQ(w->statusLine->width(), 681);

    // Panel closed: the window shrinks by the link rows and the result view ends 32 above the bottom.
    const int before = w->height();
    // The triangle action toggles the link panel; the window loses the 48 pixels of link rows and
    // the minimum height drops from 183 to 136 above the chrome.
    w->AbbreviationsTRIANGLE_Action();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->linksPanel->isOpen());
    EXPECT_FALSE(w->linksPanel->member(1)->isVisible());
    EXPECT_EQ(w->height(), before - 48);
    EXPECT_EQ(w->MainFLD->geometry().bottom() + 1, w->contentArea()->height() - 32);
    EXPECT_EQ(w->minimumHeight(), 136 + chrome);
    w->AbbreviationsTRIANGLE_Action();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->height(), before);
    EXPECT_EQ(w->minimumHeight(), 183 + chrome);
}
