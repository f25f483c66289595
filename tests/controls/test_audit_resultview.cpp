#include "ResultViewFixture.h"

#include <QSignalSpy>

namespace {

class AuditResultView : public ResultViewFixture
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
TEST_F(AuditResultView, IgnoredDoubleClickIsNotKeptForTheNextClick)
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
