#include "controls/Select_Clicked_Word.h"
#include "dictionary/ResultPage.h"
#include "platform/Alerts.h"
#include "platform/RecordingAlertSink.h"
#include "platform/RecordingBrowser.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

class AuditResultView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousSink = Alerts::setSink(&alerts);
        previousBrowser = Browser::setInstance(&browser);
        const QList<ResultRow> rows = {
            {QStringLiteral("apple"), QStringLiteral("ringo; a fruit"), QStringLiteral("Main Dictionary"), QString()},
            {QStringLiteral("pear"), QStringLiteral("nashi [x] Good"), QStringLiteral("Phrase Book"), QString()},
        };
        ResultPage page = composeResultPage(rows, QStringLiteral("zzzz"), 3, ResultPageTexts(), QStringLiteral("Sans"), 12);
        page.entries.addQuery(QStringLiteral("apple"));
        entries = page.entries;
        view.setEntryListProvider([this] { return entries; });
        view.resize(700, 500);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.SetTextAndStyle(page.text, page.styleBlock);
    }
    void TearDown() override
    {
        Alerts::setSink(previousSink);
        Browser::setInstance(previousBrowser);
    }

    int find(const QString& s, int from = 0) { return int(view.page().text().indexOf(s, from)); }

    // Viewport point in the middle of the character at position c (scrolled into view).
    QPoint pointOf(int c)
    {
        QTextCursor at(view.document());
        at.setPosition(c);
        view.setTextCursor(at);
        view.ensureCursorVisible();
        QTextCursor a(view.document());
        a.setPosition(c);
        QTextCursor b(view.document());
        b.setPosition(c + 1);
        const QRect ra = view.cursorRect(a);
        const QRect rb = view.cursorRect(b);
        return QPoint((ra.x() + rb.x()) / 2, ra.center().y());
    }
    void moveWithButton(const QPoint& p)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), view.viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &move);
    }

    RecordingAlertSink alerts;
    AlertSink* previousSink = nullptr;
    RecordingBrowser browser;
    Browser* previousBrowser = nullptr;
    EntryList entries;
    Select_Clicked_Word view;
};

} // namespace

// A press on a link, a drag away and back to where it started, and a release there: a drag,
// not a click, even though it ends where it began with nothing selected.
TEST_F(AuditResultView, DragAwayAndBackToTheLinkOpensNothing)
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
        const QPoint start = pointOf(line + c.pressAt);
        const int away = c.awayTo >= 0 ? line + c.awayTo : find(QStringLiteral("nashi"));
        QPoint far = pointOf(away);
        const QPoint startAgain = pointOf(line + c.pressAt);   // scrolled back if needed
        ASSERT_EQ(startAgain, start);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
        moveWithButton(far);
        moveWithButton(start);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, start);
        EXPECT_TRUE(browser.urls.isEmpty());
        EXPECT_FALSE(view.textCursor().hasSelection());
    }
    // The same press and release without the drag is a click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOf(line + 2));
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0].toEncoded(), "http://www.google.com/search?hl=en&q=apple&btnG=Google+Search");
}

// A double click ignored while a lookup runs leaves nothing behind: neither the next single
// click nor a click on a link starts a lookup, and a link click still opens its link.
TEST_F(AuditResultView, IgnoredDoubleClickIsNotKeptForTheNextClick)
{
    QSignalSpy words(&view, &Select_Clicked_Word::wordLookupRequested);
    const QPoint fruit = pointOf(find(QStringLiteral("fruit")) + 2);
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
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOf(find(s.at) + s.offset));
        EXPECT_EQ(words.count(), 0);
        EXPECT_EQ(browser.urls.size(), s.urls);
    }
    // And a real double click afterwards is looked up once.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, fruit);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, fruit);
    ASSERT_EQ(words.count(), 1);
    EXPECT_EQ(words.at(0).at(0).toString(), QStringLiteral("fruit"));
}
