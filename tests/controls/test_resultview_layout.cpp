/*
 * Checks how the result view lays out and paints result pages built by composeResultPage: which
 * lines count as dividers, where their rules are drawn, which font families a text run gets, and
 * how long pages are laid out, scrolled and painted. The helpers in the anonymous namespaces build
 * pages, show them in a view and pick out divider blocks; the tests then read the view's document
 * layout, its ruleLines() and grabbed viewport images. Geometry checks need a shown, exposed view:
 * the text is set after showing, and events are processed before anything is measured.
 */
#include "dictionary/style/CStyleData.h"
#include "controls/Select_Clicked_Word.h"
#include "dictionary/ResultPage.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScrollBar>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {
// Builds a page of three entries from two dictionaries with the given run font and size; the
// divider tests rely on it holding two divider lines, one between each pair of entries.
ResultPage threeEntryPage(const QString& font, int size)
{
    const QList<ResultRow> rows = {
        {QStringLiteral("あがり湯"), QStringLiteral("clean hot bath water for rinsing"), QStringLiteral("Main Dictionary"),
         QString()},
        {QStringLiteral("いさら井"), QStringLiteral("small water spring"), QStringLiteral("Main Dictionary"), QString()},
        {QStringLiteral("水"), QStringLiteral("1. water; 2. fluid"), QStringLiteral("Phrase Book"), QString()},
    };
    ResultPage page = composeResultPage(rows, QStringLiteral("water"), 0, ResultPageTexts(), font, size);
    page.entries.addQuery(QStringLiteral("water"));
    return page;
}

// Shows view at the given size in the page's usual font, then page in it.
void showPageIn(Select_Clicked_Word& view, const ResultPage& page, int width, int height)
{
    // The font and size are set before showing, so the first layout uses them and not the platform
    // default.
    view.setFont(QFont(QStringLiteral("Baskerville"), 16));
    view.resize(width, height);
    view.show();
    // An ASSERT here only leaves this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SetTextAndStyle(page.text, page.styleBlock);
    // Lets queued layout and paint events run before the caller measures anything.
    QCoreApplication::processEvents();
}

// Collects divider blocks in document order; the tests pair the i-th of them with the i-th entry
// of ruleLines().
QList<QTextBlock> rulerBlocks(const QTextDocument* doc)
{
    QList<QTextBlock> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (Select_Clicked_Word::isRulerLine(b.text()))
            out.append(b);
    return out;
}
} // namespace

TEST(ResultViewLayout, RulerLineRecognised)
{
    // Per the cases below, a ruler is optional leading spaces and then at least ten underscores
    // with nothing after: ten pass and nine fail, a tab in front or any trailing character fails,
    // and empty or blank text fails.
    const QString rule = QStringLiteral("   ") + QString(77, QLatin1Char('_'));
    const struct
    {
        QString line;
        bool ruler;
    } cases[] = {
        {rule, true},
        {QString(77, QLatin1Char('_')), true},
        {QStringLiteral("  ") + QString(10, QLatin1Char('_')), true},
        {QString(9, QLatin1Char('_')), false},
        {QStringLiteral("  snake_case_name"), false},
        {rule + QStringLiteral("x"), false},
        {QStringLiteral("\t") + rule, false},
        {QString(), false},
        {QStringLiteral("     "), false},
    };
    // The line itself is printed on failure, so the failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(Select_Clicked_Word::isRulerLine(c.line), c.ruler) << c.line.toStdString();
}

// The divider between entries stays one line at any width, its text and positions untouched,
// and its rule is drawn inside the view.
TEST(ResultViewLayout, DividerIsOneLineAtAnyWidth)
{
    const ResultPage page = threeEntryPage(QStringLiteral("Baskerville"), 16);
    // toPlainText() separates blocks with newlines, so the page's carriage returns are turned into
    // newlines to show that the text itself is left unchanged.
    QString expectedText = QString::fromUtf8(page.text);
    expectedText.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    qreal wideLength = 0;
    // 1400 comes first, so wideLength is set before the narrower widths are compared against it.
    for (const int width : {1400, 600, 400, 250}) {
        Select_Clicked_Word view;
        ASSERT_NO_FATAL_FAILURE(showPageIn(view, page, width, 900));

        EXPECT_EQ(view.toPlainText(), expectedText) << width;
        // The divider's bytes still map to underscores of the document.
        const int dividerByte = int(page.text.indexOf("___"));
        // Maps the byte offset of the first underscores in the page text to a document position,
        // which must still fall on an underscore.
        const int pos = view.page().positionForByte(dividerByte);
        EXPECT_EQ(view.document()->characterAt(pos), QLatin1Char('_')) << width;

        const QList<QTextBlock> rulers = rulerBlocks(view.document());
        ASSERT_EQ(rulers.size(), 2) << width;
        const QList<QLineF> lines = view.ruleLines();
        ASSERT_EQ(lines.size(), 2) << width;
        // The rightmost x that text may reach: the viewport width less the document margin.
        const qreal right = view.viewport()->width() - view.document()->documentMargin();
        for (int i = 0; i < rulers.size(); ++i) {
            const QTextBlock& b = rulers.at(i);
            EXPECT_EQ(b.layout()->lineCount(), 1) << width;
            EXPECT_LE(b.layout()->lineAt(0).naturalTextWidth(), right) << width;
            // The line takes the height of the empty line that follows it.
            const QTextBlock next = b.next();
            const QRectF nextBox = view.document()->documentLayout()->blockBoundingRect(next);
            // The gap between the divider block and the next block is the height the divider
            // takes; it must match the following empty line's height within 2 px.
            const qreal slot = next.layout()->position().y() - b.layout()->position().y();
            EXPECT_NEAR(slot, nextBox.height(), 2.0) << width;
            // Only the vertical extent of this box is used, so its width is a nominal 1.
            const QRectF box(b.layout()->position(), QSizeF(1, slot));

            const QLineF& l = lines.at(i);
            EXPECT_GT(l.x1(), 0) << width;
            EXPECT_GT(l.x2(), l.x1() + 20) << width;
            EXPECT_LE(l.x2(), right + 0.5) << width;
            EXPECT_EQ(l.y1(), l.y2());
            // Rule lines are in viewport coordinates, so the block's document y is shifted up by
            // the scroll value.
            const qreal top = box.top() - view.verticalScrollBar()->value();
            EXPECT_GT(l.y1(), top) << width;
            EXPECT_LT(l.y1(), top + box.height()) << width;
        }
        // The first rule's length at 1400 is the reference: narrower views may not draw it longer,
        // and at 250 it must be shorter.
        const qreal length = lines.at(0).length();
        if (width == 1400) {
            wideLength = length;
            EXPECT_LT(lines.at(0).x2(), right) << "a wide view shows the whole rule, not a stretched one";
        } else {
            EXPECT_LE(length, wideLength + 0.5) << width;
        }
        if (width == 250)
            EXPECT_LT(length, wideLength) << "a narrow view clips the rule";
    }
}

// The rule list is rebuilt on every SetTextAndStyle and on clear(), with no style block and no
// font given.
TEST(ResultViewLayout, RulerFollowsANewPageAndAClearedView)
{
    Select_Clicked_Word view;
    view.resize(500, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SetTextAndStyle(threeEntryPage(QString(), 12).text, QByteArray());
    EXPECT_EQ(view.ruleLines().size(), 2);
    // This text has no line of underscores, so the rules of the previous page must be gone.
    view.SetTextAndStyle("\r  one entry\r", QByteArray());
    EXPECT_TRUE(view.ruleLines().isEmpty());
    view.SetTextAndStyle(threeEntryPage(QString(), 12).text, QByteArray());
    view.clear();
    EXPECT_TRUE(view.ruleLines().isEmpty());
}

// Per the cases, the run's family comes first, or the fallback when the run names none, followed
// by the serif and sans Japanese families; a run that is already one of them keeps it first and
// drops it from the tail, and with neither run nor fallback only the two Japanese families are
// left.
TEST(ResultViewLayout, FontFamiliesForARun)
{
    const QString serifCjk = QStringLiteral("Noto Serif CJK JP");
    const QString sansCjk = QStringLiteral("Noto Sans CJK JP");
    const struct
    {
        QString run;
        QString fallback;
        QStringList families;
    } cases[] = {
        // A run naming no installed font takes the chosen font.
        {QString(), QStringLiteral("Baskerville"), {QStringLiteral("Baskerville"), serifCjk, sansCjk}},
        {QStringLiteral("DejaVu Serif"), QStringLiteral("Baskerville"), {QStringLiteral("DejaVu Serif"), serifCjk, sansCjk}},
        {QString(), QString(), {serifCjk, sansCjk}},
        {sansCjk, QStringLiteral("Baskerville"), {sansCjk, serifCjk}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Select_Clicked_Word::fontFamiliesFor(c.run, c.fallback), c.families) << c.run.toStdString();
}

TEST(ResultViewLayout, UnknownFontFallsBackToTheChosenFontWithJapaneseGlyphs)
{
    Select_Clicked_Word view;
    view.setFont(QFont(QStringLiteral("Baskerville"), 16));
    // With no stored preferences, the text font name is the family of the view's own font.
    EXPECT_EQ(view.textFontName(), view.font().family()); // no preferences in this program

    // "Baskerville" is not installed: its runs carry family number 0.
    ASSERT_EQ(CStyleData::GetFontFamilyID(QStringLiteral("Baskerville")), 0);
    const ResultPage page = threeEntryPage(QStringLiteral("Baskerville"), 16);
    view.SetTextAndStyle(page.text, page.styleBlock);
    // indexOf returns -1 when the kanji is missing, and it never starts the page, so anything
    // above zero is a real hit.
    const int kanji = int(view.page().text().indexOf(QStringLiteral("水")));
    ASSERT_GT(kanji, 0);
    QTextCursor c(view.document());
    // A cursor reports the format of the character before it, so position + 1 reads the kanji's
    // own format.
    c.setPosition(kanji + 1);
    const QTextCharFormat fmt = c.charFormat();
    EXPECT_EQ(fmt.fontFamilies().toStringList(), Select_Clicked_Word::fontFamiliesFor(QString(), view.textFontName()));
    EXPECT_EQ(fmt.fontPointSize(), 16);

    // Only the check of the font actually used needs the Japanese fonts; the family list above was
    // checked either way.
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Serif CJK JP")))
        GTEST_SKIP() << "Japanese fonts not installed";
    // QFontInfo gives the family the font system really matched, not the one requested.
    const QFontInfo used(fmt.font());
    EXPECT_TRUE(QFontDatabase::writingSystems(used.family()).contains(QFontDatabase::Japanese)) << used.family().toStdString();
}

TEST(ResultViewLayout, InstalledRunFontIsUsed)
{
    const QStringList installed = QFontDatabase::families();
    if (installed.isEmpty())
        GTEST_SKIP() << "no fonts installed";
    // The first installed family is sure to exist, so the run's font must be kept as given; names
    // are compared ignoring case.
    const QString family = installed.first();
    Select_Clicked_Word view;
    const ResultPage page = threeEntryPage(family, 13);
    view.SetTextAndStyle(page.text, page.styleBlock);
    QTextCursor c(view.document());
    c.setPosition(int(view.page().text().indexOf(QStringLiteral("clean"))) + 1);
    ASSERT_FALSE(c.charFormat().fontFamilies().toStringList().isEmpty());
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList().first().toLower(), family.toLower());
    EXPECT_EQ(c.charFormat().fontPointSize(), 13);
}

namespace {
// Builds count entries with Latin or Japanese headwords and a translation long enough to wrap at
// 700 px, with no run font and size 16.
ResultPage pageOf(int count, bool japanese)
{
    QList<ResultRow> rows;
    for (int i = 0; i < count; ++i) {
        const QString head = japanese ? QStringLiteral("水%1").arg(i) : QStringLiteral("dog%1").arg(i);
        rows.append({head,
                     QStringLiteral("1. a domestic animal kept for company; 2. a hunting companion; 3. entry %1").arg(i),
                     QStringLiteral("Main Dictionary"), QString()});
    }
    return composeResultPage(rows, QStringLiteral("dog"), 0, ResultPageTexts(), QString(), 16);
}

// Rows of the image holding dark pixels, leaving out rows that are mostly dark (rules).
int textRows(const QImage& image)
{
    // A row counts as text when it holds some dark pixels (gray below 128) but fewer than half the
    // width; in a 700 px image a row with 400 dark pixels is taken for a rule and skipped.
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
        if (dark > 0 && dark < image.width() / 2)
            ++rows;
    }
    return rows;
}
} // namespace

// Every line of a long page is laid out and drawn, also at its end.
TEST(ResultViewLayout, EveryEntryIsDrawnToTheEndOfALongPage)
{
    for (const bool japanese : {false, true}) {
        for (const int count : {1, 10, 11, 120}) {
            Select_Clicked_Word view;
            ASSERT_NO_FATAL_FAILURE(showPageIn(view, pageOf(count, japanese), 700, 500));
            QScrollBar* bar = view.verticalScrollBar();
            // Down to the end a page at a time, as a reader would.
            for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i) {
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                QCoreApplication::processEvents();
            }
            // repaint() paints at once, so the grab below sees the final scroll position drawn.
            view.viewport()->repaint();
            QCoreApplication::processEvents();
            ASSERT_EQ(bar->value(), bar->maximum());

            const QTextDocument* doc = view.document();
            // Every non-divider block must have at least one line, and its first line must be at
            // least about one default-font line tall.
            const qreal textHeight = QFontMetricsF(doc->defaultFont()).height();
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                if (Select_Clicked_Word::isRulerLine(b.text()))
                    continue;
                EXPECT_GE(b.layout()->lineCount(), 1)
                    << count << (japanese ? " ja" : " latin") << " block " << b.blockNumber();
                if (b.layout()->lineCount() < 1)
                    continue;
                EXPECT_GE(b.layout()->lineAt(0).height(), textHeight - 0.5)
                    << count << (japanese ? " ja" : " latin") << " block " << b.blockNumber();
            }
            // The last entry's lines are on screen and drawn.
            const QImage shot = view.viewport()->grab().toImage();
            // With a textHeight of 20, at least 3 * 10 = 30 pixel rows must hold text, about one
            // and a half lines.
            EXPECT_GE(textRows(shot), 3 * int(textHeight / 2))
                << count << (japanese ? " ja" : " latin") << ": the end of the page is blank";
        }
    }
}

// A translation or dictionary line longer than the view wraps under its own first letter, not
// at the left edge; the page text keeps its tab.
TEST(ResultViewLayout, WrappedEntryLinesStartAtTheirIndent)
{
    const QList<ResultRow> rows = {
        {QStringLiteral("水"),
         QStringLiteral("1. Wednesday; 2. shaved ice (served with flavored syrup); 3. water (fifth of the five "
                        "elements); 4. water offered to wrestlers just prior to a bout; 5. break granted"),
         QStringLiteral("A dictionary with a name long enough to wrap the label line of its entries"), QString()},
    };
    const ResultPage page = composeResultPage(rows, QStringLiteral("water"), 3, ResultPageTexts(), QString(), 16);
    for (const int width : {300, 500}) {
        Select_Clicked_Word view;
        ASSERT_NO_FATAL_FAILURE(showPageIn(view, page, width, 600));
        // The translation line keeps its tab and four spaces in the view's text.
        EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("\n\t    1. Wednesday")));

        int tabbed = 0;
        for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
            const QString text = b.text();
            QTextLayout* layout = b.layout();
            if (!text.startsWith(QLatin1Char('\t'))) {
                // Headword and divider lines keep the left edge.
                EXPECT_EQ(b.blockFormat().leftMargin(), 0) << text.toStdString();
                continue;
            }
            ++tabbed;
            ASSERT_GE(layout->lineCount(), 2) << width << " " << text.toStdString();
            // The first character that is neither tab nor space; its x on the first line is the
            // indent that every wrapped line must start at within 1 px, and it must lie more than
            // 40 px in.
            const int firstLetter = int(text.indexOf(QRegularExpression(QStringLiteral("[^\\t ]"))));
            const qreal textStart = layout->lineAt(0).cursorToX(firstLetter);
            // The first line still starts at the left edge, with its tab.
            EXPECT_NEAR(layout->lineAt(0).cursorToX(0), 0, 0.5) << width;
            EXPECT_GT(textStart, 40) << width;
            for (int i = 1; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                EXPECT_NEAR(line.cursorToX(line.textStart()), textStart, 1.0)
                    << width << " line " << i << ": " << text.mid(line.textStart(), 12).toStdString();
            }
        }
        // The translation and the dictionary label are the two tabbed blocks, and both must wrap
        // at either width.
        EXPECT_EQ(tabbed, 2) << width;
    }
}

// A long page put into the view before it is shown (the start-up page) is laid out in steps
// once the view shows; the dividers on screen are drawn from the first paint on.
TEST(ResultViewLayout, DividersOfAPageSetBeforeShowingAreDrawn)
{
    QList<ResultRow> rows;
    for (int i = 0; i < 32; ++i)
        rows.append({QStringLiteral("日本%1").arg(i), QStringLiteral("[にほん] Japan"), QStringLiteral("Main Dictionary"), QString()});
    const ResultPage page = composeResultPage(rows, QStringLiteral("日本"), 0, ResultPageTexts(), QStringLiteral("Baskerville"), 16);

    Select_Clicked_Word view;
    view.setFont(QFont(QStringLiteral("Baskerville"), 16));
    // The text is set while the view is small and hidden, then the view is resized and shown, so
    // layout happens only once it shows.
    view.resize(200, 100);
    view.SetTextAndStyle(page.text, page.styleBlock);
    view.resize(665, 391);
    view.show();
    // The first paint, before the layout's later steps have run.
    const QImage shot = view.viewport()->grab().toImage();
    const QList<QLineF> lines = view.ruleLines();
    ASSERT_FALSE(lines.isEmpty());
    const QLineF first = lines.first();
    ASSERT_LT(first.y1(), shot.height());
    int dark = 0;
    const int y = int(first.y1());
    // Dark pixels are counted over three pixel rows around the rule's y along its span, so a
    // one-pixel rule dark along more than half its length passes.
    for (int x = int(first.x1()); x < int(first.x2()); ++x)
        for (int dy = -1; dy <= 1; ++dy)
            if (y + dy >= 0 && y + dy < shot.height() && qGray(shot.pixel(x, y + dy)) < 128)
                ++dark;
    EXPECT_GT(dark, int(first.length() / 2)) << "the rule is drawn";
}

// Every divider of a page is drawn equally thick, wherever its line falls on the pixel grid.
TEST(ResultViewLayout, DividersAreEquallyThick)
{
    // Different font sizes put the rules at different fractional pixel positions.
    for (const int size : {11, 12, 14, 16, 18, 20, 24}) {
        QList<ResultRow> rows;
        for (int i = 0; i < 14; ++i)
            rows.append({QStringLiteral("dog%1").arg(i), QStringLiteral("a domestic animal"), QStringLiteral("Main Dictionary"),
                         QString()});
        const ResultPage page = composeResultPage(rows, QStringLiteral("dog"), 0, ResultPageTexts(), QString(), size);
        Select_Clicked_Word view;
        // The tall viewport keeps many rules on screen; at least four are needed to compare.
        ASSERT_NO_FATAL_FAILURE(showPageIn(view, page, 700, 1400));
        view.viewport()->repaint();
        const QImage shot = view.viewport()->grab().toImage();
        const QList<QLineF> lines = view.ruleLines();
        ASSERT_GE(lines.size(), 4) << size;

        QList<int> thickness;
        for (const QLineF& l : lines) {
            // Rules within 6 px of the image bottom are skipped, as the scan reads 6 rows below
            // them.
            if (l.y1() + 6 >= shot.height())
                continue;
            // Dark rows across the rule, in a few columns along it.
            const int y = int(l.y1());
            // Samples a quarter, half and three-quarters along each rule; the threshold of 160
            // also counts anti-aliased edge rows, and every count must equal the first.
            for (const qreal f : {0.25, 0.5, 0.75}) {
                const int x = int(l.x1() + f * (l.x2() - l.x1()));
                int dark = 0;
                for (int dy = -6; dy <= 6; ++dy)
                    if (y + dy >= 0 && qGray(shot.pixel(x, y + dy)) < 160)
                        ++dark;
                thickness.append(dark);
            }
        }
        ASSERT_FALSE(thickness.isEmpty()) << size;
        EXPECT_GE(thickness.first(), 1) << size;
        for (const int t : thickness)
            EXPECT_EQ(t, thickness.first()) << "font size " << size;
    }
}

// A long page is laid out as it is shown: going to its end at once (Ctrl+End) shows its last
// entry, and the scroll range is the whole page's once the view is idle.
TEST(ResultViewLayout, EndOfANewLongPageReachedAtOnce)
{
    Select_Clicked_Word view;
    // A short page is shown first and the long one set afterwards, so the long page is laid out
    // while the view is visible.
    ASSERT_NO_FATAL_FAILURE(showPageIn(view, pageOf(10, false), 700, 500));
    const ResultPage page = pageOf(120, false);
    view.SetTextAndStyle(page.text, page.styleBlock);
    view.setFocus();
    // A single event pass after Ctrl+End must already be enough to bring the last entry on screen.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_GT(bar->value(), 0);
    const QTextBlock last = view.document()->lastBlock().previous();   // the last entry's link line
    ASSERT_TRUE(last.text().contains(QLatin1String("Google | Images")));
    const QRectF box = view.document()->documentLayout()->blockBoundingRect(last).translated(0, -bar->value());
    EXPECT_GE(box.top(), 0);
    EXPECT_LE(box.bottom(), view.viewport()->height());

    // Once the rest is laid out, the range covers the whole page.
    const auto wholePage = [&] {
        const QTextBlock end = view.document()->lastBlock();
        const QRectF endBox = view.document()->documentLayout()->blockBoundingRect(end);
        return end.layout()->lineCount() > 0 && bar->maximum() + view.viewport()->height() >= endBox.bottom();
    };
    EXPECT_TRUE(QTest::qWaitFor(wholePage, 5000));
}
