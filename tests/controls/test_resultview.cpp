#include "dictionary/style/CStyleData.h"
#include "tests/controls/ModifyLinkPage.h"
#include "ResultViewFixture.h"
#include "dictionary/ResultPage.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <functional>

namespace {
ResultPage threeEntryPage()
{
    QList<ResultRow> rows = {
        {QStringLiteral("apple"), QStringLiteral("ringo; a fruit"), QStringLiteral("Main Dictionary"), QString()},
        {QStringLiteral("林檎"), QStringLiteral("apple [see] Good"), QStringLiteral("Phrase Book"), QStringLiteral("ringo")},
        {QStringLiteral("C++ & C#"), QStringLiteral("well-known languages"), QStringLiteral("Slang [x] Guide"),
         QString()},
    };
    ResultPage page = composeResultPage(rows, QStringLiteral("zzzz"), 3, ResultPageTexts(), QStringLiteral("Sans"), 12);
    page.entries.addQuery(QStringLiteral("apple"));
    return page;
}

using ResultViewTest = ResultViewFixture;
} // namespace

TEST_F(ResultViewTest, ShowsPlainTextWithRunFormats)
{
    // Markup in the data is shown as it stands.
    const QByteArray text = "\r  <b>\xE6\x9E\x97</b>\r\t\xF0\x9F\x8D\x8E end";
    CStyleData styles;
    CStyleRun head(1, 14);
    head.TextColor = QColor(0, 0, 255);
    head.Bold = true;
    styles.append(head);
    CStyleRun rest(15, int(text.size()) - 15);
    styles.append(rest);
    view.SetTextAndStyle(text, styles);

    EXPECT_EQ(view.toPlainText(), QString::fromUtf8("\n  <b>\xE6\x9E\x97</b>\n\t\xF0\x9F\x8D\x8E end"));
    EXPECT_EQ(view.document()->blockCount(), 3);
    // Document positions equal text positions: the kanji is one, the emoji two.
    QTextCursor c(view.document());
    const int kanji = find(QString::fromUtf8("\xE6\x9E\x97"));
    ASSERT_EQ(kanji, 6);
    c.setPosition(kanji + 1); // format of the character before the position
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    const int end = find(QStringLiteral("end"));
    EXPECT_EQ(end, 16);
    c.setPosition(end + 1);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 0));
    EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(view.textLength(), int(view.page().text().size()));

    view.SetTextAndStyle(QByteArray(), QByteArray());
    EXPECT_TRUE(view.toPlainText().isEmpty());
}

TEST_F(ResultViewTest, DoubleClickLooksUpTheWord)
{
    showPage(threeEntryPage());
    QSignalSpy spy(&view, &Select_Clicked_Word::wordLookupRequested);

    struct Case
    {
        QString at;  // text to click into
        int offset;  // character inside it
        QString word;
    } cases[] = {
        {QStringLiteral("ringo;"), 2, QStringLiteral("ringo")},
        {QStringLiteral("well-known"), 7, QStringLiteral("well-known")},
        {QStringLiteral("fruit"), 1, QStringLiteral("fruit")},
    };
    for (const Case& c : cases) {
        spy.clear();
        doubleClick(find(c.at) + c.offset);
        ASSERT_EQ(spy.count(), 1) << c.at.toStdString();
        EXPECT_EQ(spy.at(0).at(0).toString(), c.word);
        EXPECT_EQ(view.SelText(), c.word);
    }
    EXPECT_EQ(alerts.beeps, 0);
}

TEST_F(ResultViewTest, DoubleClickOnDelimiterOrJapaneseLooksUpAnEmptyWord)
{
    // The empty word still goes to the lookup, which answers it with a beep.
    showPage(threeEntryPage());
    QSignalSpy spy(&view, &Select_Clicked_Word::wordLookupRequested);
    doubleClick(find(QStringLiteral("林檎")));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QString());
    EXPECT_EQ(view.SelLength(), 0);
    EXPECT_TRUE(view.doubleClickAt(find(QStringLiteral("_____")) + 3));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), QString());
    EXPECT_EQ(alerts.beeps, 0);
}

TEST_F(ResultViewTest, LastWordOfTheText)
{
    view.SetTextAndStyle("one two three", QByteArray());
    QSignalSpy spy(&view, &Select_Clicked_Word::wordLookupRequested);
    doubleClick(10);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("three"));
    EXPECT_TRUE(view.doubleClickAt(13)); // caret at the very end: the last word
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("three"));
}

TEST_F(ResultViewTest, BusyViewIgnoresClicksAndDoesNotKeepThem)
{
    showPage(threeEntryPage());
    QSignalSpy words(&view, &Select_Clicked_Word::wordLookupRequested);
    view.avoidClickWord = true;
    doubleClick(find(QStringLiteral("fruit")) + 1);
    click(find(QStringLiteral("Google")) + 1);
    EXPECT_EQ(words.count(), 0);
    EXPECT_TRUE(browser.urls.isEmpty());
    EXPECT_EQ(alerts.beeps, 0);

    // The ignored double click leaves nothing behind: a later single click looks nothing up.
    view.avoidClickWord = false;
    click(find(QStringLiteral("fruit")) + 1);
    EXPECT_EQ(words.count(), 0);
    doubleClick(find(QStringLiteral("fruit")) + 1);
    EXPECT_EQ(words.count(), 1);
}

TEST_F(ResultViewTest, LinkClicksOpenSearchesForTheirEntry)
{
    const ResultPage page = threeEntryPage();
    showPage(page);
    const QStringList heads = {QStringLiteral("apple"), QString::fromUtf8("%E6%9E%97%E6%AA%8E"),
                               QStringLiteral("C%2B%2B%20%26%20C%23")};
    int from = 0;
    for (int entry = 0; entry < 3; ++entry) {
        const int line = find(QStringLiteral("Google | Images"), from);
        ASSERT_GE(line, 0);
        from = line + 1;

        browser.urls.clear();
        click(line + 2); // inside "Google"
        ASSERT_EQ(browser.urls.size(), 1) << entry;
        EXPECT_EQ(browser.urls[0].toEncoded(),
                  "http://www.google.com/search?hl=en&q=" + heads[entry].toLatin1() + "&btnG=Google+Search");

        browser.urls.clear();
        click(line + 7); // the bar counts as the image link
        click(line + 11); // inside "Images"
        ASSERT_EQ(browser.urls.size(), 2) << entry;
        for (const QUrl& u : browser.urls)
            EXPECT_EQ(u.toEncoded(), "http://images.google.com/images?hl=en&q=" + heads[entry].toLatin1()
                                         + "&btnG=Search+Images&gbv=2");
    }
    // Label, headword and a translation holding "] G" open nothing.
    browser.urls.clear();
    click(find(QStringLiteral("Slang")) + 1);
    click(find(QStringLiteral("Good")) + 1);
    click(find(QStringLiteral("apple")) + 1);
    EXPECT_TRUE(browser.urls.isEmpty());
}

TEST_F(ResultViewTest, DragFromALinkOpensNothing)
{
    showPage(threeEntryPage());
    const int line = find(QStringLiteral("Google | Images"));
    ensureVisible(line);
    const QPoint a = pointOf(line + 1);
    const QPoint b = pointOf(line + 12);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), view.viewport()->mapToGlobal(QPointF(b)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, b);
    EXPECT_TRUE(browser.urls.isEmpty());
}

TEST_F(ResultViewTest, LinkOfAnEntryMissingFromTheListDoesNothing)
{
    ResultPage page = threeEntryPage();
    EntryList shortList;
    shortList.addEntry(QStringLiteral("apple"), QStringLiteral("ringo"), QString(), QStringLiteral("Main Dictionary"));
    showPage(page);
    entries = shortList;
    const int third = find(QStringLiteral("Google"), find(QStringLiteral("Slang")));
    EXPECT_FALSE(view.clickAt(third + 1));
    EXPECT_TRUE(browser.urls.isEmpty());
    EXPECT_TRUE(view.clickAt(find(QStringLiteral("Google")) + 1));
    EXPECT_EQ(browser.urls.size(), 1);
}

TEST_F(ResultViewTest, ModifyEntryLinkReadsItsEntry)
{
    const QByteArray text = modifyLinkPageText();
    const CStyleData styles = modifyLinkPageStyles();
    entries = EntryList();
    entries.addEntry(QStringLiteral("apple"), QStringLiteral("ringo; a fruit"), QStringLiteral("k1"), QStringLiteral("D1"));
    entries.addEntry(QStringLiteral("pear"), QStringLiteral("nashi"), QString(), QStringLiteral("D2"));
    view.setEntryListProvider([this] { return entries; });
    view.SetTextAndStyle(text, styles);
    QSignalSpy spy(&view, &Select_Clicked_Word::modifyEntryRequested);

    click(find(QStringLiteral("Edit"), 20) + 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("pear"));
    EXPECT_EQ(spy.at(0).at(3).toString(), QStringLiteral("D2"));
    click(find(QStringLiteral("Edit")) + 2);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("apple"));
    EXPECT_EQ(spy.at(1).at(1).toString(), QStringLiteral("ringo\ra fruit"));
    EXPECT_EQ(spy.at(1).at(2).toString(), QStringLiteral("k1"));

    entries = EntryList(); // empty list: nothing
    click(find(QStringLiteral("Edit")) + 2);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(browser.urls.isEmpty());
}

TEST_F(ResultViewTest, ArrowKeysAndSelectAllStartNothing)
{
    showPage(threeEntryPage());
    QSignalSpy words(&view, &Select_Clicked_Word::wordLookupRequested);
    view.setFocus();
    QTextCursor c(view.document());
    c.setPosition(find(QStringLiteral("Google")));
    view.setTextCursor(c);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Down);
    view.selectAll();
    EXPECT_EQ(view.SelStart(), 0);
    EXPECT_EQ(view.SelLength(), view.textLength());
    EXPECT_EQ(words.count(), 0);
    EXPECT_TRUE(browser.urls.isEmpty());
}

namespace {

class ResultViewLinkClicks : public ResultViewFixture
{
protected:
    void SetUp() override
    {
        ResultViewFixture::SetUp();
        const QList<ResultRow> rows = {
            {QStringLiteral("apple"), QStringLiteral("ringo; a fruit"), QStringLiteral("Main Dictionary"), QString()},
            {QStringLiteral("pear"), QStringLiteral("nashi [x] Good"), QStringLiteral("Phrase Book"), QString()},
        };
        ResultPage page = composeResultPage(rows, QStringLiteral("zzzz"), 3, ResultPageTexts(), QStringLiteral("Sans"), 12);
        page.entries.addQuery(QStringLiteral("apple"));
        showPage(page);
    }
};

} // namespace

// A press on a link, a drag away and back to where it started, and a release there: a drag,
// not a click, even though it ends where it began with nothing selected.
TEST_F(ResultViewLinkClicks, DragAwayAndBackToTheLinkOpensNothing)
{
    const int line = find(QStringLiteral("Google | Images"));
    ASSERT_GE(line, 0);
    struct Case
    {
        const char* name;
        int pressAt;  // offset in the link line
        int awayTo;   // offset the drag passes over (in the text)
    };
    const Case cases[] = {
        {"web link, along the line", 2, 11},
        {"image link, back over the web link", 11, 1},
        {"web link, down into the next lines", 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browser.urls.clear();
        const QPoint start = visiblePointOf(line + c.pressAt);
        const int away = c.awayTo >= 0 ? line + c.awayTo : find(QStringLiteral("nashi"));
        QPoint far = visiblePointOf(away);
        const QPoint startAgain = visiblePointOf(line + c.pressAt);   // scrolled back if needed
        ASSERT_EQ(startAgain, start);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
        moveWithButton(far);
        moveWithButton(start);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, start);
        EXPECT_TRUE(browser.urls.isEmpty());
        EXPECT_FALSE(view.textCursor().hasSelection());
    }
    // The same press and release without the drag is a click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, visiblePointOf(line + 2));
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0].toEncoded(), "http://www.google.com/search?hl=en&q=apple&btnG=Google+Search");
}

// A double click ignored while a lookup runs leaves nothing behind: neither the next single
// click nor a click on a link starts a lookup, and a link click still opens its link.
TEST_F(ResultViewLinkClicks, IgnoredDoubleClickIsNotKeptForTheNextClick)
{
    QSignalSpy words(&view, &Select_Clicked_Word::wordLookupRequested);
    const QPoint fruit = visiblePointOf(find(QStringLiteral("fruit")) + 2);
    view.avoidClickWord = true;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, fruit);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, fruit);
    view.avoidClickWord = false;
    struct Step
    {
        const char* name;
        QString at;
        int offset;
        int urls;   // links opened so far
    };
    const Step steps[] = {
        {"click on a word", QStringLiteral("fruit"), 1, 0},
        {"click on another word", QStringLiteral("nashi"), 2, 0},
        {"click on a link", QStringLiteral("Google"), 2, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, visiblePointOf(find(s.at) + s.offset));
        EXPECT_EQ(words.count(), 0);
        EXPECT_EQ(browser.urls.size(), s.urls);
    }
    // And a real double click afterwards is looked up once.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, fruit);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, fruit);
    ASSERT_EQ(words.count(), 1);
    EXPECT_EQ(words.at(0).at(0).toString(), QStringLiteral("fruit"));
}

namespace {

// The view between two buttons, as a window places it, in front.
class ResultViewKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousBrowser = Browser::setInstance(&browser);
        before = new QPushButton(QStringLiteral("before"), &host);
        view = new Select_Clicked_Word(&host);
        after = new QPushButton(QStringLiteral("after"), &host);
        before->setGeometry(0, 0, 80, 20);
        view->setGeometry(0, 20, 700, 400);
        after->setGeometry(0, 420, 80, 20);
        const ResultPage page = threeEntryPage();
        entries = page.entries;
        view->setEntryListProvider([this] { return entries; });
        view->SetTextAndStyle(page.text, page.styleBlock);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    void TearDown() override { Browser::setInstance(previousBrowser); }

    // Where the keyboard is: a button, the view, or the link of the view it is on.
    QString stop() const
    {
        QWidget* w = QApplication::focusWidget();
        if (w != view)
            return w == before ? QStringLiteral("before") : w == after ? QStringLiteral("after") : QStringLiteral("?");
        const int link = view->keyboardLink();
        return link < 0 ? QStringLiteral("view") : QStringLiteral("%1:%2").arg(link).arg(view->textCursor().selectedText());
    }
    QStringList walk(QWidget* from, Qt::Key key, int presses)
    {
        from->setFocus(Qt::OtherFocusReason);
        QStringList stops;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            stops.append(stop());
        }
        return stops;
    }

    QWidget host;
    QPushButton* before = nullptr;
    Select_Clicked_Word* view = nullptr;
    QPushButton* after = nullptr;
    EntryList entries;
    RecordingBrowser browser;
    Browser* previousBrowser = nullptr;
};

const QString kGoogle = QStringLiteral("http://www.google.com/search?hl=en&q=%1&btnG=Google+Search");
const QString kImages = QStringLiteral("http://images.google.com/images?hl=en&q=%1&btnG=Search+Images&gbv=2");

} // namespace

// Tab and Shift+Tab visit the view, then each link of the page in text order (an entry's web
// words, then its image words), as a browser does, before they leave it; each link is selected
// while it has the keyboard, and the selection goes when the keyboard leaves.
TEST_F(ResultViewKeys, TabVisitsTheLinksOfThePageInOrderAndShiftTabGoesBack)
{
    const QStringList links = {"0:Google", "1:Images", "2:Google", "3:Images", "4:Google", "5:Images"};
    EXPECT_EQ(walk(before, Qt::Key_Tab, 8).join(u',').toStdString(), (QStringList{"view"} + links + QStringList{"after"}).join(u',').toStdString());
    EXPECT_FALSE(view->textCursor().hasSelection());
    QStringList back(links.crbegin(), links.crend());
    EXPECT_EQ(walk(after, Qt::Key_Backtab, 8).join(u',').toStdString(), (back + QStringList{"view", "before"}).join(u',').toStdString());
    EXPECT_FALSE(view->textCursor().hasSelection());
}

// Return, Enter or Space on a link does what a click does, for the entry it belongs to; they
// do nothing once a click or a new page has moved the selection off the link, or while the view
// is busy.
TEST_F(ResultViewKeys, ReturnOrSpaceOnALinkOpensItsSearch)
{
    struct Case
    {
        const char* name;
        int link;
        Qt::Key key;
        std::function<void()> meanwhile;
        QString opened;   // "" for nothing
    };
    const QString cpp = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("C++ & C#")));
    const QList<Case> cases = {
        {"Return on the first entry's web words", 0, Qt::Key_Return, {}, kGoogle.arg(QStringLiteral("apple"))},
        {"Space on the first entry's image words", 1, Qt::Key_Space, {}, kImages.arg(QStringLiteral("apple"))},
        {"Enter on the third entry's image words", 5, Qt::Key_Enter, {}, kImages.arg(cpp)},
        {"Space on the third entry's web words", 4, Qt::Key_Space, {}, kGoogle.arg(cpp)},
        {"a click moved the caret", 2, Qt::Key_Return, [this] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5)); }, {}},
        {"a busy view", 2, Qt::Key_Return, [this] { view->avoidClickWord = true; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->avoidClickWord = false;
        walk(before, Qt::Key_Tab, c.link + 2);
        ASSERT_EQ(view->keyboardLink(), c.link);
        const QImage selected = view->grab().toImage();
        if (c.meanwhile)
            c.meanwhile();
        browser.urls.clear();
        QTest::keyClick(view, c.key);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(browser.urls.isEmpty());
            continue;
        }
        ASSERT_EQ(browser.urls.size(), 1);
        EXPECT_EQ(browser.urls.first().toEncoded(), c.opened.toLatin1());
        // The link shows that it has the keyboard: the view looks otherwise once Tab moves on.
        QTest::keyClick(view, Qt::Key_Backtab);
        EXPECT_NE(view->grab().toImage(), selected);
    }
    view->avoidClickWord = false;
}
