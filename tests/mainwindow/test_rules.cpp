#include "mainwindow/MainWindowRules.h"
#include "app/WindowPlace.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <limits>

using R = MainWindowRules;

TEST(StatusLine, FormatsBothCasesWithFirstOccurrenceOnly)
{
    const QString found = QStringLiteral("Found: %f");
    const QString tooMany = QStringLiteral("Found %f, displayed %d");
    struct Case { int displayed; int total; const char* expected; };
    const Case cases[] = {
        {7, 0, "Found: 7"},
        {120, 1234, "Found 1,234, displayed 120"},
        {1500, 2000, "Found 2,000, displayed 1500"},   // displayed never grouped
        {1234567, 0, "Found: 1,234,567"},
        {120, 1000000, "Found 1,000,000, displayed 120"},
        {0, 0, "Found: 0"},
        {5, -3, "Found: 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::statusLine(found, tooMany, c.displayed, c.total), QString::fromUtf8(c.expected))
            << c.displayed << " " << c.total;
    // A second placeholder stays as it is.
    EXPECT_EQ(R::statusLine(QStringLiteral("%f / %f"), tooMany, 3, 0), QStringLiteral("3 / %f"));
    // A template without placeholder stays unchanged.
    EXPECT_EQ(R::statusLine(QStringLiteral("none"), tooMany, 3, 0), QStringLiteral("none"));
}

TEST(StatusLine, GroupsThousands)
{
    EXPECT_EQ(R::groupThousands(0), QStringLiteral("0"));
    EXPECT_EQ(R::groupThousands(999), QStringLiteral("999"));
    EXPECT_EQ(R::groupThousands(1000), QStringLiteral("1,000"));
    EXPECT_EQ(R::groupThousands(123456), QStringLiteral("123,456"));
    EXPECT_EQ(R::groupThousands(-1234), QStringLiteral("-1,234"));
}

TEST(FindClipboard, TakesThirtyCharactersThenTrimsThenFirstWord)
{
    struct Case { QString clip; QString expected; };
    const QString forty = QString(40, QLatin1Char('x'));
    const Case cases[] = {
        {QStringLiteral("   apple pie"), QStringLiteral("apple")},
        {QString(28, QLatin1Char(' ')) + QStringLiteral("apple"), QStringLiteral("ap")},
        {forty, QString(30, QLatin1Char('x'))},
        {QStringLiteral("apple\rpear"), QStringLiteral("apple\rpear")},   // only the space separates
        {QStringLiteral("apple\tpear tree"), QStringLiteral("apple\tpear")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
        {QStringLiteral("\n水 water"), QStringLiteral("水")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::clipboardWord(c.clip), c.expected) << c.clip.toStdString();

    // Characters, not UTF-16 units: 31 characters outside the BMP keep 30 of them.
    QString wide;
    for (int i = 0; i < 31; ++i)
        wide += QString::fromUcs4(U"\U0002000B", 1);
    EXPECT_EQ(R::clipboardWord(wide).toUcs4().size(), 30);
}

TEST(KindOfSearch, OnlyRealRowsStand)
{
    const int in[] = {-1, 0, 1, 2, 3, 4, 100};
    const int out[] = {0, 0, 0, 2, 3, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(R::validKindOfSearch(in[i]), out[i]) << in[i];
}

namespace {
QList<R::ChooserRow> sampleRows()
{
    return R::chooserRows(QStringLiteral("all the dictionaries"), QStringLiteral("some dictionaries"),
                          {QStringLiteral("A"), QStringLiteral("-"), QStringLiteral("B")}, {3, 4, 5});
}
} // namespace

TEST(Chooser, RowsFromTheDictionaryList)
{
    const auto rows = sampleRows();
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[0].text, QStringLiteral("all the dictionaries"));
    EXPECT_EQ(rows[1].kind, R::ChooserRow::Separator);
    EXPECT_EQ(rows[2].text, QStringLiteral("some dictionaries"));
    EXPECT_EQ(rows[3].kind, R::ChooserRow::Separator);
    EXPECT_EQ(rows[4].text, QStringLiteral("A"));
    EXPECT_EQ(rows[4].tag.toInt(), 3);
    EXPECT_EQ(rows[5].kind, R::ChooserRow::Separator);
    EXPECT_FALSE(rows[5].tag.isValid());
    EXPECT_EQ(rows[6].text, QStringLiteral("B"));
    EXPECT_EQ(rows[6].tag.toInt(), 5);
}

TEST(Chooser, RowForTheChoice)
{
    const auto rows = sampleRows();
    struct Case { QList<int> sel; int current; int expected; };
    const Case cases[] = {
        {{}, -1, 0},
        {{}, 6, 0},
        {{3, 5}, -1, 2},
        {{5}, -1, 6},
        {{3}, 0, 4},
        {{4}, -1, 0},    // the divider's id is no row
        {{9}, -1, 0},    // unknown id, nothing selected: row 0
        {{9}, 6, 6},     // unknown id keeps the current row
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::chooserRowFor(c.sel, rows, c.current), c.expected);
}

TEST(Chooser, SelectionKeptToTheListedBooks)
{
    const auto rows = sampleRows();
    QList<int> many;
    for (int i = 0; i < 1500; ++i)
        many.append(100 + i);
    struct Case { QList<int> sel; QList<int> expected; };
    const Case cases[] = {
        {{}, {}},
        {{3, 5}, {3, 5}},
        {{5, 9, 3, 5}, {5, 3}},   // unknown and repeated ids dropped, order kept
        {{4}, {}},                // the divider's id is no book
        {many, {}},               // 1,500 ids of books that do not exist
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::existingSelection(c.sel, rows), c.expected);
    // Books not read: the chooser has only its fixed rows, the selection stays.
    const auto fixedOnly = R::chooserRows(QStringLiteral("all"), QStringLiteral("some"), {}, {});
    EXPECT_EQ(R::existingSelection({7, 8}, fixedOnly), QList<int>({7, 8}));
}

TEST(Chooser, ChoiceOfTheUser)
{
    const auto rows = sampleRows();
    auto all = R::chooserChoice(0, rows);
    EXPECT_TRUE(all.changesSelection);
    EXPECT_TRUE(all.selection.isEmpty());
    auto some = R::chooserChoice(2, rows);
    EXPECT_TRUE(some.opensSheet);
    EXPECT_FALSE(some.changesSelection);
    auto b = R::chooserChoice(6, rows);
    EXPECT_TRUE(b.changesSelection);
    EXPECT_EQ(b.selection, QList<int>({5}));
    EXPECT_FALSE(R::chooserChoice(-1, rows).changesSelection);   // no row chosen
    EXPECT_FALSE(R::chooserChoice(5, rows).changesSelection);    // divider
    EXPECT_FALSE(R::chooserChoice(42, rows).changesSelection);
}

TEST(Geometry, SavedRectangleIsFittedOntoTheScreen)
{
    const QRect avail(0, 25, 1280, 775);   // top menu bar of 25 pixels
    const QSize minimum(680, 260);
    struct Case { QRect saved; QRect expected; };
    const Case cases[] = {
        {QRect(100, 100, 700, 560), QRect(100, 100, 700, 560)},     // fits: unchanged
        {QRect(100, 0, 700, 560), QRect(100, 25, 700, 560)},        // above the area
        {QRect(-500, 100, 700, 560), QRect(0, 100, 700, 560)},      // off the left
        {QRect(1000, 100, 700, 560), QRect(580, 100, 700, 560)},    // off the right
        {QRect(100, 600, 700, 560), QRect(100, 240, 700, 560)},     // below the bottom
        {QRect(100, 100, 3000, 3000), QRect(0, 25, 1280, 775)},     // larger than the screen
        {QRect(100, 100, 10, 10), QRect(100, 100, 680, 260)},       // below the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::fitOnScreen(c.saved, avail, minimum), c.expected);
}

TEST(Geometry, TheFrameIsFittedOntoTheScreenWithTheInside)
{
    // A small screen; a title bar of 22 pixels, borders of 1 and a bottom edge of 4.
    const QRect avail(0, 0, 1024, 600);
    const QMargins frame(1, 22, 1, 4);
    const QSize minimum(680, 260);
    struct Case { QRect wanted; QRect expected; };
    const Case cases[] = {
        {QRect(1, 22, 680, 520), QRect(1, 22, 680, 520)},        // the frame at the top left: unchanged
        {QRect(0, 0, 680, 520), QRect(1, 22, 680, 520)},         // its title bar above the screen
        {QRect(100, 100, 680, 520), QRect(100, 76, 680, 520)},   // its bottom edge below the screen
        {QRect(400, 50, 680, 520), QRect(343, 50, 680, 520)},    // its right border off the screen
        {QRect(100, 30, 680, 700), QRect(100, 22, 680, 574)},    // taller than the screen
        {QRect(100, 100, 10, 10), QRect(100, 100, 680, 260)},    // below the minimum
    };
    for (const Case& c : cases) {
        const QRect fitted = R::fitFrameOnScreen(c.wanted, frame, avail, minimum);
        EXPECT_EQ(fitted, c.expected) << c.wanted.x() << "," << c.wanted.y() << " " << c.wanted.width() << "x" << c.wanted.height();
        EXPECT_TRUE(avail.contains(fitted.marginsAdded(frame)));
    }
    // Without a frame it is the inside's own fit; without an area, nothing moves.
    EXPECT_EQ(R::fitFrameOnScreen(QRect(0, -5, 700, 560), {}, avail, minimum), R::fitOnScreen(QRect(0, -5, 700, 560), avail, minimum));
    EXPECT_EQ(R::fitFrameOnScreen(QRect(-5, -5, 10, 10), frame, QRect(), minimum), QRect(-5, -5, 10, 10));
}

TEST(Geometry, BottomKeptOnScreenAndShortWindow)
{
    const QRect avail(0, 0, 1280, 800);
    EXPECT_EQ(R::heightKeptOnScreen(100, 700, avail), 700);   // ends exactly at the bottom
    EXPECT_EQ(R::heightKeptOnScreen(100, 701, avail), 700);   // one more: shortened by 1
    EXPECT_EQ(R::heightKeptOnScreen(100, 701, QRect(0, 22, 1280, 778)), 700);
    EXPECT_TRUE(R::isShortWindow(423));
    EXPECT_FALSE(R::isShortWindow(424));
    EXPECT_EQ(R::minimumHeight(false, 0), 136);
    EXPECT_EQ(R::minimumHeight(true, 0), 183);
    EXPECT_EQ(R::minimumHeight(true, 40), 223);
}

// Growing the window (links triangle, toolbar expand item) keeps its bottom on the screen it
// stands on, which may lie below or beside the primary one; where there is no room the window
// keeps the height it had, never less.
TEST(Geometry, GrowingKeepsTheBottomOnTheWindowsOwnScreen)
{
    const QRect primary(0, 0, 1280, 900);
    const QRect below(0, 900, 1280, 800);
    const QRect right(1280, 0, 1920, 1080);
    const QList<QRect> screens{primary, below, right};
    struct Case { const char* what; QRect window; int heightBefore; QRect screen; int expected; };
    const Case cases[] = {
        {"below the primary, room enough", QRect(100, 1000, 680, 648), 600, below, 648},
        {"below the primary, overhang cut", QRect(100, 1200, 680, 548), 450, below, 500},
        {"beside the primary, room enough", QRect(1500, 700, 680, 348), 300, right, 348},
        {"primary, overhang cut", QRect(100, 400, 680, 600), 450, primary, 500},
        {"primary, no room: kept as it was", QRect(100, 400, 680, 608), 560, primary, 560},
        {"primary, shrinking: not cut further", QRect(100, 400, 680, 550), 600, primary, 550},
        {"mostly on the lower screen", QRect(100, 880, 680, 500), 460, below, 500},
    };
    for (const Case& c : cases) {
        const QRect area = WindowPlace::areaOf(c.window, screens);
        EXPECT_EQ(area, c.screen) << c.what;
        const int h = R::heightKeptOnScreen(c.window.top(), c.window.height(), area, c.heightBefore);
        EXPECT_EQ(h, c.expected) << c.what;
        EXPECT_GE(h, std::min(c.window.height(), c.heightBefore)) << c.what;
    }
    // Off every screen: the nearest one; no screen at all: no area.
    EXPECT_EQ(WindowPlace::areaOf(QRect(100, 2000, 680, 500), screens), below);
    EXPECT_EQ(WindowPlace::areaOf(QRect(-900, 100, 680, 500), screens), primary);
    EXPECT_EQ(WindowPlace::areaOf(QRect(0, 0, 10, 10), {}), QRect());
}

TEST(Geometry, VerticalLayoutAfterResize)
{
    const auto open = R::verticalLayout(500, true);
    EXPECT_EQ(open.linkRowTop[0], 440);
    EXPECT_EQ(open.linkRowTop[1], 460);
    EXPECT_EQ(open.linkRowTop[2], 480);
    EXPECT_EQ(R::kMainFldTop + open.mainFldHeight, 420);
    EXPECT_EQ(open.statusTop, 422);
    EXPECT_EQ(open.triangleTop, 422);
    EXPECT_EQ(open.controlGroupHeight, 501);

    const auto closed = R::verticalLayout(500, false);
    EXPECT_EQ(R::kMainFldTop + closed.mainFldHeight, 468);
    EXPECT_EQ(closed.statusTop, 470);
    EXPECT_EQ(closed.triangleTop, 470);
}

TEST(Geometry, StoredGeometryNearTheInt32LimitsStaysOnScreen)
{
    const QRect avail(0, 25, 1280, 775);
    const QSize minimum(680, 260);
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    constexpr qint64 kMin = std::numeric_limits<qint32>::min();
    struct Case { qint64 left, top, width, height; QRect expected; };
    const Case cases[] = {
        {kMax - 10, kMax - 10, 800, 600, QRect(480, 200, 800, 600)},
        {kMin, kMin, kMax, kMax, QRect(0, 25, 1280, 775)},
        {10, 10, kMax, kMax, QRect(0, 25, 1280, 775)},
        {kMax, 0, kMax, 500, QRect(0, 25, 1280, 500)},
        {kMin, 100, 700, kMin, QRect(0, 100, 700, 260)},
        {100, 100, 700, 560, QRect(100, 100, 700, 560)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
        const QRect stored = R::storedGeometry(c.left, c.top, c.width, c.height);
        EXPECT_GT(stored.width(), 0);
        EXPECT_GT(stored.height(), 0);
        EXPECT_EQ(R::fitOnScreen(stored, avail, minimum), c.expected);
    }
}

TEST(ResultText, SizeKeptInTheSizeListRange)
{
    const std::pair<qint64, int> cases[] = {{4000, 36}, {37, 36}, {36, 36}, {12, 12}, {8, 8},
                                            {7, 8},     {1, 8},   {0, 0},   {-3, 0},  {1LL << 40, 36}};
    for (const auto& [stored, size] : cases)
        EXPECT_EQ(R::resultTextSize(stored), size) << stored;
}

// F6 walks the panes round (search, page, links, toolbar), Shift+F6 back; a pane whose first
// control cannot take the keyboard now is passed over.
TEST(Panes, F6WalksThePanesRoundPassingThoseThatCannotTakeTheKeyboard)
{
    using P = R::Pane;
    struct Case
    {
        P from;
        bool forward;
        QList<P> unavailable;
        P expected;
    };
    const Case cases[] = {
        {P::Search, true, {}, P::Page},        {P::Page, true, {}, P::Links},
        {P::Links, true, {}, P::Toolbar},      {P::Toolbar, true, {}, P::Search},
        {P::Search, false, {}, P::Toolbar},    {P::Toolbar, false, {}, P::Links},
        {P::Links, false, {}, P::Page},        {P::Page, false, {}, P::Search},
        {P::Links, true, {P::Toolbar}, P::Search},
        {P::Search, false, {P::Toolbar}, P::Links},
        {P::Page, true, {P::Links, P::Toolbar}, P::Search},
        {P::Search, true, {P::Page, P::Links, P::Toolbar}, P::Search},
        {P::Toolbar, true, {P::Search, P::Page, P::Links, P::Toolbar}, P::Toolbar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << (c.forward ? " F6" : " Shift+F6"));
        EXPECT_EQ(int(R::nextPane(c.from, c.forward, [&](P p) { return !c.unavailable.contains(p); })), int(c.expected));
    }
}
