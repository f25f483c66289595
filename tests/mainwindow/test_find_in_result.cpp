#include "StartupFixture.h"
#include "tests/Settle.h"
#include "windows/AboutBox.h"

#include "app/Menu.h"
#include "mainwindow/FindFieldWindow.h"
#include "platform/Browser.h"
#include "platform/Localizer.h"
#include "platform/RecordingBrowser.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QScrollBar>
#include <QTextCursor>

namespace {

class FindInResult : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        buildDatabase();
        ASSERT_TRUE(open());
        bringToFront(window());
    }
    void TearDown() override
    {
        if (FindFieldWindow* d = FindFieldWindow::existing())
            delete d;
        Browser::setInstance(nullptr);
        Localizer::clearTable();
        StartupFixture::TearDown();
    }
    static void bringToFront(QWidget* w)
    {
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
    }
    // The result view shows text (no style runs) with the caret at caret.
    void showText(const QString& text, int caret = 0)
    {
        MainWindow* w = window();
        w->MainFLD->SetTextAndStyle(text.toUtf8(), QByteArray());
        select(caret, 0);
    }
    void select(int start, int length)
    {
        QTextCursor c(window()->MainFLD->document());
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        window()->MainFLD->setTextCursor(c);
    }
    std::pair<int, int> selection() const { return {window()->MainFLD->SelStart(), window()->MainFLD->SelLength()}; }
    bool choose(const char* item)
    {
        Menu::instance()->refresh();
        return Menu::instance()->choose(QLatin1String(item));
    }
    // The dialog as Edit > Find in Field or Find Again left it, in front.
    FindFieldWindow* dialog()
    {
        FindFieldWindow* d = FindFieldWindow::existing();
        if (d)
            bringToFront(d);
        return d;
    }
};

} // namespace

// Find in Field: the caret goes to the start, the dialog opens with the search word, its Find
// selects the first occurrence; Find Again goes on from there and stops at the last one.
TEST_F(FindInResult, FindThenFindAgainUpToTheLastOccurrence)
{
    showText(QStringLiteral("red apple, green apple"), 15);
    window()->searchedString = QStringLiteral("apple");
    choose("MenuEditFind");
    FindFieldWindow* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    EXPECT_EQ(d->FindFLD->text(), QStringLiteral("apple"));
    EXPECT_TRUE(d->FindBTN->isEnabled());
    QTest::mouseClick(d->FindBTN, Qt::LeftButton);
    settle();
    EXPECT_EQ(FindFieldWindow::existing(), nullptr);
    EXPECT_EQ(selection(), std::make_pair(4, 5));
    EXPECT_EQ(window()->MainFLD->SelText(), QStringLiteral("apple"));

    bringToFront(window());
    choose("MenuEditFindAgain");
    EXPECT_EQ(selection(), std::make_pair(17, 5));
    EXPECT_EQ(alerts.beeps, 0);
    choose("MenuEditFindAgain");
    EXPECT_EQ(alerts.beeps, 1);
    EXPECT_EQ(selection(), std::make_pair(17, 5));   // no wrap-around
}

// Japanese text: positions in characters; the dialog's text, found or not, is kept for Find Again.
TEST_F(FindInResult, DialogTextIsKeptForFindAgainInJapaneseText)
{
    showText(QStringLiteral("水 みず: water\n水曜日 すいようび"));
    window()->searchedString.clear();
    window()->MenuEditFindAction();
    FindFieldWindow* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->FindFLD->text().isEmpty());
    EXPECT_FALSE(d->FindBTN->isEnabled());
    // Return on an empty field does nothing.
    QTest::keyClick(d->FindFLD, Qt::Key_Return);
    settle();
    ASSERT_EQ(FindFieldWindow::existing(), d);
    d->FindFLD->setText(QStringLiteral("水曜"));
    EXPECT_TRUE(d->FindBTN->isEnabled());
    QTest::keyClick(d->FindFLD, Qt::Key_Return);
    settle();
    EXPECT_EQ(FindFieldWindow::existing(), nullptr);
    EXPECT_EQ(selection(), std::make_pair(12, 2));
    EXPECT_EQ(window()->searchedString, QStringLiteral("水曜"));

    // A text not in the view beeps, still closes the dialog and becomes the search word.
    window()->MenuEditFindAction();
    d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FindFLD->text(), QStringLiteral("水曜"));
    d->FindFLD->setText(QStringLiteral("火曜"));
    QTest::keyClick(d->FindFLD, Qt::Key_Return);
    settle();
    EXPECT_EQ(FindFieldWindow::existing(), nullptr);
    EXPECT_EQ(alerts.beeps, 1);
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    EXPECT_EQ(window()->searchedString, QStringLiteral("火曜"));
    window()->MenuEditFindAgainAction();
    EXPECT_EQ(alerts.beeps, 2);
}

// Cancel, Escape and the close box end the dialog and change nothing.
TEST_F(FindInResult, CancelEscapeAndCloseBoxChangeNothing)
{
    const char* ways[] = {"Cancel", "Escape", "close box"};
    for (const char* way : ways) {
        showText(QStringLiteral("apple pie"), 3);
        window()->searchedString = QStringLiteral("pie");
        window()->MenuEditFindAction();
        FindFieldWindow* d = dialog();
        ASSERT_NE(d, nullptr) << way;
        d->FindFLD->setText(QStringLiteral("apple"));
        if (way == ways[0])
            QTest::mouseClick(d->CancelBTN, Qt::LeftButton);
        else if (way == ways[1])
            QTest::keyClick(d->FindFLD, Qt::Key_Escape);
        else
            d->close();
        settle();
        EXPECT_EQ(FindFieldWindow::existing(), nullptr) << way;
        EXPECT_EQ(window()->searchedString, QStringLiteral("pie")) << way;
        EXPECT_EQ(selection(), std::make_pair(0, 0)) << way;   // only Find in Field's caret move
        EXPECT_EQ(alerts.beeps, 0) << way;
        bringToFront(window());
    }
}

// Without text Find in Field beeps and opens nothing; Find Again without a search word opens the
// dialog without moving the caret, even on an empty view, and its Find then beeps.
TEST_F(FindInResult, EmptyViewAndEmptySearchWord)
{
    window()->clearResultView();
    window()->searchedString = QStringLiteral("apple");
    EXPECT_FALSE(choose("MenuEditFind"));
    EXPECT_EQ(alerts.beeps, 1);
    EXPECT_EQ(FindFieldWindow::existing(), nullptr);

    window()->searchedString.clear();
    choose("MenuEditFindAgain");
    FindFieldWindow* d = dialog();
    ASSERT_NE(d, nullptr);
    d->FindFLD->setText(QStringLiteral("apple"));
    QTest::mouseClick(d->FindBTN, Qt::LeftButton);
    settle();
    EXPECT_EQ(alerts.beeps, 2);

    showText(QStringLiteral("apple apple"), 7);
    window()->searchedString.clear();
    window()->MenuEditFindAgainAction();
    d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(selection(), std::make_pair(7, 0));
    // From the character before the caret: the second apple begins one before it.
    d->FindFLD->setText(QStringLiteral("apple"));
    QTest::mouseClick(d->FindBTN, Qt::LeftButton);
    settle();
    EXPECT_EQ(selection(), std::make_pair(6, 5));
}

// The click guard is raised while find moves the selection and then given back as it was, so
// a find during a lookup leaves the lookup's guard raised.
TEST_F(FindInResult, ClickGuardRestoredToItsPreviousValue)
{
    for (const bool before : {false, true}) {
        Select_Clicked_Word* view = window()->MainFLD;
        showText(QStringLiteral("apple pie, apple tart"));
        window()->searchedString = QStringLiteral("apple");
        QList<bool> duringChange;
        auto c = QObject::connect(view, &QTextEdit::selectionChanged, [&] { duringChange.append(view->avoidClickWord); });
        view->avoidClickWord = before;
        window()->findField(QStringLiteral("apple"));
        EXPECT_EQ(view->avoidClickWord, before);
        window()->MenuEditFindAgainAction();
        EXPECT_EQ(view->avoidClickWord, before);
        window()->MenuEditFindAgainAction();   // not found: beeps
        EXPECT_EQ(view->avoidClickWord, before);
        QObject::disconnect(c);
        ASSERT_EQ(duringChange.size(), 2) << before;
        EXPECT_EQ(duringChange, QList<bool>({true, true})) << before;
        EXPECT_EQ(selection(), std::make_pair(11, 5));
        view->avoidClickWord = false;
    }
}

// The main window's enabling pass: its items are enabled with it in front (also with an empty
// view) and left disabled, their bindings idle, while another window is in front.
TEST_F(FindInResult, EnablingPassWithTheMainWindowOrAnotherInFront)
{
    const struct
    {
        const char* item;
        bool mainInFront;
        bool otherInFront;
    } rows[] = {
        {"MenuFileClose", true, false},
        {"MenuEditFind", true, false},
        {"MenuEditFindAgain", true, false},
        {"MENUEditFindClipboard", true, false},
        {"MenuFileVisitUs", true, true},   // the menu bar enables Help's items by itself
        {"MenuEditUndo", true, false},
    };
    Menu* m = Menu::instance();
    window()->clearResultView();
    m->refresh();
    for (const auto& r : rows)
        EXPECT_EQ(m->isItemEnabled(QLatin1String(r.item)), r.mainInFront) << r.item << " main window in front";

    showText(QStringLiteral("apple apple"));
    window()->searchedString = QStringLiteral("apple");
    window()->MenuEditFindAction();
    ASSERT_NE(dialog(), nullptr);
    m->refresh();
    for (const auto& r : rows)
        EXPECT_EQ(m->isItemEnabled(QLatin1String(r.item)), r.otherInFront) << r.item << " dialog in front";
    m->choose(QStringLiteral("MenuEditFindAgain"));
    m->choose(QStringLiteral("MenuFileClose"));
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    EXPECT_TRUE(window()->isVisible());
}

// Visit opens the publisher's site only when it is a web address.
TEST_F(FindInResult, VisitOpensOnlyWebAddresses)
{
    const struct
    {
        const char* site;
        bool opened;
    } rows[] = {
        {"https://www.example.com/", true},
        {"http://www.example.com/dict", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"", false},
    };
    RecordingBrowser browser;
    Browser::setInstance(&browser);
    for (const auto& r : rows) {
        Localizer::installTable({{QStringLiteral("Locales.OurSiteURL"), QString::fromLatin1(r.site)}});
        browser.urls.clear();
        choose("MenuFileVisitUs");
        ASSERT_EQ(browser.urls.size(), r.opened ? 1 : 0) << r.site;
        if (r.opened)
            EXPECT_EQ(browser.urls[0], QUrl(QString::fromLatin1(r.site)));
    }
}

// File > Close, with another window on the screen, hides the window without saving: no
// geometry, no start-up page; the page and the history are there when it comes back.
TEST_F(FindInResult, CloseHidesWithoutSaving)
{
    ASSERT_TRUE(lookUp(QStringLiteral("apple")));
    ASSERT_TRUE(window()->NOsearch);
    const QString page = window()->MainFLD->page().text();
    const int pages = window()->history().count();
    const QString savedPage = supportDir() + QStringLiteral("/Nuvrik/Japanese-English Dict/Application Startup Settings Intel");
    QFile::remove(savedPage);
    app->prefs->setValue(QString::fromLatin1(PrefKeys::WINheight), qint32(0));
    // Another window stays on the screen (with none, Close ends the program).
    AboutBox::showAbout();
    ASSERT_NE(AboutBox::existing(), nullptr);
    bringToFront(window());
    choose("MenuFileClose");
    EXPECT_FALSE(window()->isVisible());
    EXPECT_FALSE(QFile::exists(savedPage));
    EXPECT_EQ(app->prefs->getIntValue(QString::fromLatin1(PrefKeys::WINheight)), 0);
    EXPECT_TRUE(window()->Show());
    EXPECT_EQ(window()->MainFLD->page().text(), page);
    EXPECT_EQ(window()->history().count(), pages);
    AboutBox::existing()->close();
}

// Find and Find Again show the match with lines of the page around it, not on the view's
// last line: the view scrolls so that lines stay visible above and below it.
TEST_F(FindInResult, MatchIsShownWithTheLinesAroundIt)
{
    MainWindow* w = window();
    w->resize(700, 500);
    QCoreApplication::processEvents();
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1").arg(i) + (i == 120 || i == 200 ? QStringLiteral(" target") : QString());
    showText(lines.join(QLatin1Char('\n')));
    Select_Clicked_Word* view = w->MainFLD;
    const int lineHeight = view->fontMetrics().height();
    const int viewHeight = view->viewport()->height();
    ASSERT_GT(viewHeight, 8 * lineHeight);

    // The match's place in the view: lines of text above and below it.
    auto expectContext = [&](const char* step) {
        QCoreApplication::processEvents();
        QTextCursor c(view->document());
        c.setPosition(view->SelStart());
        const QRect r = view->cursorRect(c);
        EXPECT_GE(r.top(), 2 * lineHeight) << step;
        EXPECT_LE(r.bottom(), viewHeight - 3 * lineHeight) << step << ": the match sits on the last lines";
        EXPECT_EQ(view->SelText(), QStringLiteral("target")) << step;
    };

    w->searchedString = QStringLiteral("target");
    choose("MenuEditFind");
    FindFieldWindow* d = dialog();
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->FindBTN, Qt::LeftButton);
    settle();
    expectContext("Find");
    const int afterFind = view->verticalScrollBar()->value();
    EXPECT_GT(afterFind, 0);

    bringToFront(w);
    choose("MenuEditFindAgain");
    expectContext("Find Again");
    EXPECT_GT(view->verticalScrollBar()->value(), afterFind);

    // Back near the top: the first lines show from the start of the page.
    select(0, 0);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    w->searchedString = QStringLiteral("line 2");
    choose("MenuEditFindAgain");
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}
