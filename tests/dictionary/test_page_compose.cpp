/*
 * Checks composeResultPage, which lays found rows out as CR-separated page text, builds style runs
 * over that text and a flat entry list, and serialises the runs into a binary style block.
 * compose() fixes default texts and Serif 16 so expected runs can be exact, and row() defaults the
 * dictionary to the main one. runAt and isBlueAt find the run covering a byte offset, so tests
 * assert colour and bold at positions located in the text with indexOf. Offsets count UTF-8 bytes,
 * so an accented letter takes two.
 */
#include "dictionary/style/CStyleData.h"
#include "dictionary/ResultPage.h"
#include "dictionary/SearchPattern.h"

#include <gtest/gtest.h>

namespace {

// Placed between entries: CR, three spaces, 77 underscores and two CRs; the next entry then starts
// without its own leading CR.
const QByteArray kDivider = "\r   " + QByteArray(77, '_') + "\r\r";

ResultRow row(const QString& w, const QString& t, const QString& d = QStringLiteral("Main Dictionary"),
              const QString& k = QString())
{
    return ResultRow{w, t, d, k};
}

ResultPage compose(const QList<ResultRow>& rows, const QString& query, int kind)
{
    // The pattern comes from makePattern as in a real lookup, so hit marking folds case and
    // accents here too.
    return composeResultPage(rows, SearchPattern::makePattern(query), kind, ResultPageTexts(),
                             QStringLiteral("Serif"), 16);
}

// Runs as (start, length) pairs with a colour.
struct R
{
    int start;
    int length;
    // Compared against the run's TextColor.rgb().
    QRgb rgb;
    bool bold;
    bool italic;
};

// The run covering byte pos.
const CStyleRun* runAt(const CStyleData& d, int pos)
{
    // Ranges are half-open [Start, Start + Length); nullptr when no run covers pos, e.g. the
    // leading CR at byte 0.
    for (const CStyleRun& r : d.StyleRun)
        if (pos >= r.Start && pos < r.Start + r.Length)
            return &r;
    return nullptr;
}

bool isBlueAt(const ResultPage& p, int pos)
{
    const CStyleRun* r = runAt(p.styles, pos);
    // Blue is the hit colour that default ResultPageTexts gives.
    return r && r->TextColor == QColor(0, 0, 255);
}

} // namespace

TEST(PageCompose, OneRowGoldenText)
{
    // "zzz" matches nothing, so no hit runs are mixed in; the searchAlt "ringo" goes to the entry
    // list but not the page text.
    const ResultPage p = compose({row("apple", "1. fruit; 2. tree", "Main Dictionary", "ringo")}, "zzz", 0);
    const QByteArray want = "\r  apple\r\t    1. fruit; 2. tree\r\t    [Main Dictionary] Google | Images\r";
    EXPECT_EQ(p.text, want);
    const QStringList items = {"apple", "1. fruit; 2. tree", "ringo", "Main Dictionary"};
    EXPECT_EQ(p.entries.values(), items);

    // Runs after deOverlap: headword, gap, sense 1., gap, sense 2., gap, label, link.
    const int head = 1;
    const int trans = want.indexOf("1. fruit");
    const int sense2 = want.indexOf("2. tree");
    const int label = want.indexOf("    [");
    const int link = want.indexOf("Google");
    // Black plain runs fill each gap so runs tile the text; "1." and "2." are bold 2-byte runs,
    // the label is green italic including its trailing space, and the link is grey.
    const std::vector<R> expect = {
        {head, 7, qRgb(0, 0, 0), false, false},
        {head + 7, trans - head - 7, qRgb(0, 0, 0), false, false},
        {trans, 2, qRgb(0, 0, 0), true, false},
        {trans + 2, sense2 - trans - 2, qRgb(0, 0, 0), false, false},
        {sense2, 2, qRgb(0, 0, 0), true, false},
        {sense2 + 2, label - sense2 - 2, qRgb(0, 0, 0), false, false},
        {label, int(QByteArray("    [Main Dictionary] ").size()), qRgb(0, 180, 0), false, true},
        {link, int(QByteArray("Google | Images").size()), qRgb(146, 146, 147), false, false},
    };
    ASSERT_EQ(p.styles.Count(), int(expect.size()));
    for (size_t i = 0; i < expect.size(); ++i) {
        const CStyleRun& r = p.styles.StyleRun[int(i)];
        EXPECT_EQ(r.Start, expect[i].start) << i;
        EXPECT_EQ(r.Length, expect[i].length) << i;
        EXPECT_EQ(r.TextColor.rgb(), QColor(expect[i].rgb).rgb()) << i;
        EXPECT_EQ(r.Bold, expect[i].bold) << i;
        EXPECT_EQ(r.Italic, expect[i].italic) << i;
        EXPECT_EQ(r.TextFont, "Serif");
        EXPECT_EQ(r.TextSize, 16);
    }
    // styleBlock must be exactly the serialised styles, so the two cannot disagree.
    EXPECT_EQ(p.styleBlock, p.styles.BinaryData());
    // The link line ends right before the final CR.
    EXPECT_EQ(link + int(QByteArray("Google | Images").size()), p.text.size() - 1);
}

TEST(PageCompose, TwoRowsDividerAndEntryList)
{
    // Query "q" marks nothing; an empty searchAlt still takes its slot, keeping four items per
    // row.
    const ResultPage p = compose({row("a", "x", "Phrase Book"), row("b", "y", "Extra", "kk")}, "q", 3);
    const QByteArray want = "\r  a\r\t    x\r\t    [Phrase Book] Google | Images" + kDivider
                            + "  b\r\t    y\r\t    [Extra] Google | Images\r";
    EXPECT_EQ(p.text, want);
    EXPECT_EQ(p.text.count("] G"), 2);
    const QStringList items = {"a", "x", "", "Phrase Book", "b", "y", "kk", "Extra"};
    EXPECT_EQ(p.entries.values(), items);
}

TEST(PageCompose, BuiltInBookNamesShownLocalisedButStoredAsIs)
{
    ResultPageTexts texts;
    // Localised texts change only what is shown; the stored dictionary name stays the English one.
    texts.mainDictionary = QStringLiteral("Hauptwörterbuch");
    texts.webSearch = QStringLiteral("Web");
    const ResultPage p = composeResultPage({row("w", "t", "Main Dictionary")}, "w", 0, texts, "F", 12);
    EXPECT_TRUE(p.text.contains("    [Hauptwörterbuch] Web | Images"));
    EXPECT_EQ(p.entries.dictionary(0), "Main Dictionary");
}

TEST(PageCompose, HitMarkingPerKind)
{
    // Translation words: catalogue, (cat), concatenate, cat., cats, écat
    const QString t = QStringLiteral("catalogue (cat) concatenate cat. cats écat");
    const QByteArray tr = t.toUtf8();
    struct Case
    {
        int kind;
        bool catalogue, paren, concat, dot, cats, ecat;
    };
    // Equal also needs a boundary after the hit, so "catalogue" and "cats" fail; only contain
    // marks "cat" inside "concatenate"; "écat" is marked for every kind.
    const Case cases[] = {
        {0, true, true, false, true, true, true},     // begin with
        {1, true, true, false, true, true, true},     // separator row = begin with
        {2, false, true, false, true, false, true},   // equal
        {3, true, true, true, true, true, true},      // contain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ResultPage p = compose({row("x", t)}, "cat", c.kind);
        // Positions below are base plus the byte offset inside the UTF-8 translation.
        const int base = p.text.indexOf(tr);
        ASSERT_GT(base, 0);
        EXPECT_EQ(isBlueAt(p, base + tr.indexOf("catalogue")), c.catalogue);
        EXPECT_EQ(isBlueAt(p, base + tr.indexOf("(cat)") + 1), c.paren);
        EXPECT_EQ(isBlueAt(p, base + tr.indexOf("concatenate") + 3), c.concat);
        EXPECT_EQ(isBlueAt(p, base + tr.indexOf("cat.")), c.dot);
        EXPECT_EQ(isBlueAt(p, base + tr.indexOf("cats")), c.cats);
        EXPECT_EQ(isBlueAt(p, base + tr.indexOf("écat") + 2), c.ecat);   // after the two bytes of é
        // The hit is exactly 3 bytes.
        const int paren = base + tr.indexOf("(cat)") + 1;
        const CStyleRun* r = runAt(p.styles, paren);
        ASSERT_NE(r, nullptr);
        // Starting at 'c' shows the '(' stays outside the hit run.
        EXPECT_EQ(r->Start, paren);
        EXPECT_EQ(r->Length, 3);
    }
}

TEST(PageCompose, HitsCaseBlindAndAccentFoldedInHeadword)
{
    // An unaccented lowercase query marks the capitalised accented headword over its whole length.
    const ResultPage p = compose({row("Café", "coffee")}, "cafe", 0);
    const int start = p.text.indexOf("Café");
    const CStyleRun* r = runAt(p.styles, start);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Start, start);
    EXPECT_EQ(r->Length, int(QByteArray("Café").size()));   // 5 bytes
    EXPECT_EQ(r->TextColor, QColor(0, 0, 255));
}

TEST(PageCompose, SenseNumbers)
{
    struct Case
    {
        QString translation;
        QList<QByteArray> bold;      // texts whose first byte starts a bold 2-byte run
        QList<QByteArray> notBold;   // texts whose first byte is not bold
    };
    // Each listed bold run must be exactly 2 bytes, so a two-digit number is never bold with its
    // dot in one run; the cases pin which two bytes are bold.
    const Case cases[] = {
        {"1. fruit; 2. tree", {"1.", "2."}, {"fruit"}},
        {"10. branch", {"10"}, {". branch"}},
        {"21. x", {"1."}, {"21"}},
        {"16. x", {"6."}, {"16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translation.toStdString());
        const ResultPage p = compose({row("w", c.translation)}, "zzz", 0);
        const int base = p.text.indexOf(c.translation.toUtf8());
        for (const QByteArray& b : c.bold) {
            const int at = base + c.translation.toUtf8().indexOf(b);
            const CStyleRun* r = runAt(p.styles, at);
            ASSERT_NE(r, nullptr);
            EXPECT_TRUE(r->Bold) << b.constData();
            EXPECT_EQ(r->Start, at);
            EXPECT_EQ(r->Length, 2);
        }
        for (const QByteArray& b : c.notBold) {
            const CStyleRun* r = runAt(p.styles, base + c.translation.toUtf8().indexOf(b));
            ASSERT_NE(r, nullptr);
            EXPECT_FALSE(r->Bold) << b.constData();
        }
    }
}

TEST(PageCompose, HitOnSenseNumber)
{
    // Where a hit and a sense number cover the same bytes the run keeps both: bold from the
    // number, blue from the hit.
    const ResultPage p = compose({row("w", "1. one")}, "1.", 3);
    const int at = p.text.indexOf("1. one");
    const CStyleRun* r = runAt(p.styles, at);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Start, at);
    EXPECT_EQ(r->Length, 2);
    EXPECT_TRUE(r->Bold);
    EXPECT_EQ(r->TextColor, QColor(0, 0, 255));
}

TEST(PageCompose, RunsContiguousAndAscending)
{
    QList<ResultRow> rows;
    // 120 rows give many nested hit and sense runs, checking that tiling still holds at scale.
    for (int i = 0; i < 120; ++i)
        rows.append(row(QStringLiteral("cat%1").arg(i), "1. cat; 2. (cat) 3. cats", "Extra", "neko"));
    const ResultPage p = compose(rows, "cat", 0);
    ASSERT_GT(p.styles.Count(), 0);
    // Runs tile the text with no gap or overlap, from byte 1 up to the byte before the final CR.
    EXPECT_EQ(p.styles.StyleRun.first().Start, 1);
    for (int i = 1; i < p.styles.Count(); ++i)
        EXPECT_EQ(p.styles.StyleRun[i].Start, p.styles.StyleRun[i - 1].Start + p.styles.StyleRun[i - 1].Length);
    EXPECT_EQ(p.styles.StyleRun.last().Start + p.styles.StyleRun.last().Length, p.text.size() - 1);
    // Four items per row; the composed list has no trailing query item.
    EXPECT_EQ(p.entries.count(), 480);
    const auto els = CStyleData::parseBinaryData(p.styleBlock);
    ASSERT_FALSE(els.isEmpty());
    // The serialised block keeps starts strictly ascending after merging identical neighbours.
    for (int i = 1; i < els.size(); ++i)
        EXPECT_LT(els[i - 1].start, els[i].start);
}

TEST(PageCompose, ColoursAreTheOnesHandedIn)
{
    // current() takes the window's hit and label colours, which must reach the hit and label runs.
    const ResultPageTexts handed = ResultPageTexts::current(QColor(10, 20, 30), QColor(40, 50, 60));
    EXPECT_EQ(handed.hitColor, QColor(10, 20, 30));
    EXPECT_EQ(handed.labelColor, QColor(40, 50, 60));
    // An invalid colour keeps the default.
    const ResultPageTexts defaults = ResultPageTexts::current(QColor(), QColor());
    EXPECT_EQ(defaults.hitColor, ResultPageTexts().hitColor);
    EXPECT_EQ(defaults.labelColor, ResultPageTexts().labelColor);

    const ResultPage p = composeResultPage({row("apple", "ringo", "Main Dictionary")}, QStringLiteral("apple"), 2,
                                           handed, QStringLiteral("Sans"), 12);
    const int head = int(p.text.indexOf("apple"));
    const int label = int(p.text.indexOf("    ["));
    const CStyleRun* hit = runAt(p.styles, head);
    const CStyleRun* lab = runAt(p.styles, label);
    ASSERT_TRUE(hit && lab);
    EXPECT_EQ(hit->TextColor, QColor(10, 20, 30));
    EXPECT_EQ(lab->TextColor, QColor(40, 50, 60));
}
