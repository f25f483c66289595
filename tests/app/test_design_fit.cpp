#include "app/DesignFit.h"

#include <gtest/gtest.h>

// Controls that need more height grow, and what stood below them moves down by as much.
TEST(DesignFit, PushDownKeepsTheGapsBelowAGrownControl)
{
    const QList<QRect> design = {
        {20, 14, 170, 20},  // title, one row with the popup
        {202, 13, 175, 20}, // popup
        {20, 56, 214, 20},  // label
        {20, 81, 576, 26},  // field
        {20, 111, 214, 20}, // next label
        {456, 309, 140, 55},
    };
    struct Case
    {
        const char* what;
        QList<int> needed;
        QList<int> tops;
        QList<int> heights;
    } cases[] = {
        {"nothing needs more", {0, 0, 0, 0, 0, 0}, {14, 13, 56, 81, 111, 309}, {20, 20, 20, 26, 20, 55}},
        {"the field grows", {0, 0, 0, 60, 0, 0}, {14, 13, 56, 81, 145, 343}, {20, 20, 20, 60, 20, 55}},
        // The row moves by its tallest member only.
        {"both of one row grow", {30, 26, 0, 0, 0, 0}, {14, 13, 66, 91, 121, 319}, {30, 26, 20, 26, 20, 55}},
        {"growth adds up down the window", {0, 0, 25, 30, 0, 0}, {14, 13, 56, 86, 120, 318}, {20, 20, 25, 30, 20, 55}},
        {"a smaller need never shrinks", {5, 5, 5, 5, 5, 5}, {14, 13, 56, 81, 111, 309}, {20, 20, 20, 26, 20, 55}},
    };
    for (const Case& c : cases) {
        const QList<QRect> out = DesignFit::pushDown(design, c.needed);
        ASSERT_EQ(out.size(), design.size()) << c.what;
        for (int i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].top(), c.tops[i]) << c.what << " #" << i;
            EXPECT_EQ(out[i].height(), c.heights[i]) << c.what << " #" << i;
            EXPECT_EQ(out[i].left(), design[i].left());
            EXPECT_EQ(out[i].width(), design[i].width());
        }
    }
}

TEST(DesignFit, WindowsStayOnTheAvailableArea)
{
    const QRect area(0, 28, 1280, 872);
    EXPECT_EQ(DesignFit::keepOnScreen({100, 80}, {620, 560}, area), QPoint(100, 80));
    EXPECT_EQ(DesignFit::keepOnScreen({3000, 2000}, {620, 560}, area), QPoint(660, 340));
    EXPECT_EQ(DesignFit::keepOnScreen({-50, 0}, {620, 560}, area), QPoint(0, 28));
    // Larger than the area: its top left corner stays visible.
    EXPECT_EQ(DesignFit::keepOnScreen({10, 10}, {1400, 1000}, area), QPoint(0, 28));
    // A second screen to the right.
    EXPECT_EQ(DesignFit::keepOnScreen({1300, 0}, {620, 560}, QRect(1280, 0, 1024, 768)), QPoint(1300, 0));
}

TEST(DesignFit, BesideTheRightEdgeOrElseTheLeft)
{
    const QRect area(0, 0, 1280, 900);
    const QSize example(302, 469);
    // Room on the right: 4 pixels right of the anchor, top edges aligned.
    EXPECT_EQ(DesignFit::besideRight(QRect(100, 80, 620, 560), example, 4, area), QPoint(724, 80));
    // No room on the right: on the left.
    EXPECT_EQ(DesignFit::besideRight(QRect(600, 80, 620, 560), example, 4, area), QPoint(294, 80));
    // Room on neither side: as far right as the area allows.
    EXPECT_EQ(DesignFit::besideRight(QRect(100, 80, 620, 560), example, 4, QRect(0, 0, 800, 600)), QPoint(498, 80));
    // Near the bottom: moved up onto the area.
    EXPECT_EQ(DesignFit::besideRight(QRect(100, 700, 620, 560), example, 4, area), QPoint(724, 431));
}

// A window beside a group of windows: clear of them where the area has room, else the group moves
// left to make room; where the area is too narrow, over the group's last window, not its first.
TEST(DesignFit, BesideAGroupClearOfItOrOverItsLastWindow)
{
    const QRect entry(100, 100, 600, 500), example(704, 100, 300, 400);
    const QSize outer(250, 350);
    const struct
    {
        const char* what;
        QRect area;
        QPoint groupMove;
        QPoint expected;
    } cases[] = {
        {"room on the right", QRect(0, 0, 1600, 900), {}, QPoint(1008, 100)},
        {"room on the left only", QRect(-400, 0, 1404, 900), {}, QPoint(-154, 100)},
        {"room below only", QRect(100, 100, 904, 1000), {}, QPoint(100, 604)},
        {"room once the group moves left", QRect(0, 0, 1200, 900), QPoint(-58, 0), QPoint(950, 100)},
        {"room for the group on the area only", QRect(0, 0, 1158, 900), QPoint(-100, 0), QPoint(908, 100)},
        {"no room: over the small last window, not the first", QRect(0, 0, 1024, 600), QPoint(-100, 0),
         QPoint(774, 100)},
    };
    for (const auto& c : cases) {
        const DesignFit::GroupPlace place = DesignFit::besideGroup({entry, example}, outer, 4, c.area);
        EXPECT_EQ(place.groupMove, c.groupMove) << c.what;
        EXPECT_EQ(place.window, c.expected) << c.what;
        const QRect window(place.window, outer);
        EXPECT_TRUE(c.area.contains(window)) << c.what;
        EXPECT_TRUE(c.area.contains(entry.translated(place.groupMove))) << c.what;
        EXPECT_FALSE(window.intersects(entry.translated(place.groupMove))) << c.what;
    }
    EXPECT_EQ(DesignFit::besideGroup({}, outer, 4, QRect(0, 0, 800, 600)).window, QPoint(0, 0));
}

// A window that opens beneath another: beside it where the area has room, else where at least its
// title bar shows clear of it; over it only where nothing else is on the area.
TEST(DesignFit, TitleBarShownBesideTheWindowAbove)
{
    const QRect area(0, 0, 1280, 900);
    const QSize outer(507, 371);
    const int title = 22;
    const struct
    {
        const char* what;
        QRect anchor;
        QPoint expected;
        bool clear;
        int titleShown; // rows of the title bar clear of the window above
    } cases[] = {
        {"room on the right", QRect(0, 0, 680, 625), QPoint(688, 0), true, title},
        {"room on the left only", QRect(600, 100, 680, 625), QPoint(85, 100), true, title},
        {"room nowhere: above, its title bar on the area's top", QRect(300, 148, 680, 625), QPoint(386, 0), false, title},
        {"room nowhere, higher: above, the most of its title bar", QRect(300, 20, 680, 625), QPoint(386, 0), false, 20},
    };
    for (const auto& c : cases) {
        const QPoint wanted = c.anchor.center() - QPoint(outer.width() / 2, outer.height() / 2);
        const QPoint at = DesignFit::titleBarShown(c.anchor, outer, title, 8, area, wanted);
        EXPECT_EQ(at, c.expected) << c.what;
        const QRect window(at, outer);
        EXPECT_TRUE(area.contains(window)) << c.what;
        EXPECT_FALSE(QRect(at, QSize(outer.width(), c.titleShown)).intersects(c.anchor)) << c.what;
        EXPECT_EQ(!window.intersects(c.anchor), c.clear) << c.what;
    }
    // The window above fills the area: it stays where it was wanted.
    EXPECT_EQ(DesignFit::titleBarShown(area, outer, title, 8, area, QPoint(386, 264)), QPoint(386, 264));
}

// The window the program opens by itself beside the window the user is in: beneath it where its
// title bar shows wholly clear of it, else over it, centred on it; never wholly hidden. The main
// window maximised or as wide as the screen at any height, on a large and a small screen.
TEST(DesignFit, BesideOrOverTheWindowTheUserIsIn)
{
    const QSize outer(507, 371);
    const int title = 23;
    const QRect large(0, 0, 1280, 900), small(0, 0, 1024, 600);
    const struct
    {
        const char* what;
        QRect area;
        QRect anchor;
        bool over;
    } cases[] = {
        {"room on the right", large, QRect(0, 0, 680, 625), false},
        {"room nowhere but above, its title bar clear", large, QRect(300, 420, 680, 470), false},
        {"maximised", large, large, true},
        {"maximised, small screen", small, small, true},
        {"full width, 600 high", large, QRect(0, 0, 1280, 600), true},
        {"full width, 640 high", large, QRect(0, 0, 1280, 640), true},
        {"full width, 700 high", large, QRect(0, 0, 1280, 700), true},
        {"full width, 760 high", large, QRect(0, 0, 1280, 760), true},
        {"full width, 860 high", large, QRect(0, 0, 1280, 860), true},
        {"full width, 500 high, room below", large, QRect(0, 0, 1280, 500), false},
        {"full width, low on the screen, room above", large, QRect(0, 420, 1280, 480), false},
        {"full width, small screen, 400 high", small, QRect(0, 0, 1024, 400), true},
    };
    for (const auto& c : cases) {
        const DesignFit::BesideOrOver place = DesignFit::besideOrOver(c.anchor, outer, title, 8, c.area);
        const QRect window(place.at, outer);
        EXPECT_EQ(place.over, c.over) << c.what;
        EXPECT_TRUE(c.area.contains(window)) << c.what;
        if (place.over) {
            // Centred on the window the user is in, as far as the area lets it.
            const QPoint centred = c.anchor.center() - QPoint(outer.width() / 2, outer.height() / 2);
            EXPECT_EQ(place.at, DesignFit::keepOnScreen(centred, outer, c.area)) << c.what;
        } else {
            EXPECT_FALSE(QRect(place.at, QSize(outer.width(), title)).intersects(c.anchor)) << c.what;
        }
    }
}

// Beside the window the user is in, the window the program opens by itself leaves the program's
// other windows clear where there is room (Preferences beside the main window, either of them
// the one typed into); where there is none, it goes as it would beside the one window alone.
TEST(DesignFit, BesideOrOverClearOfEveryWindowOfTheProgram)
{
    const QSize outer(507, 371);
    const int title = 23;
    const QRect large(0, 0, 1280, 900), small(0, 0, 1024, 600);
    const QRect main(0, 0, 680, 400), prefs(690, 0, 500, 400);
    const struct
    {
        const char* what;
        QRect area;
        QRect anchor;
        QList<QRect> others;
        bool room;
    } cases[] = {
        {"in the main window, Preferences on its right", large, main, {prefs}, true},
        {"in Preferences, the main window on its left", large, prefs, {main}, true},
        {"in Preferences over the main window at the left", large, QRect(20, 60, 645, 391), {QRect(0, 0, 680, 520)}, true},
        {"in Preferences over the main window in the middle", large, QRect(330, 300, 645, 391), {QRect(300, 150, 682, 600)}, false},
        {"in Preferences over the main window, small screen", small, QRect(189, 82, 645, 391), {QRect(171, 0, 682, 600)}, false},
        {"in the main window, full width, Preferences below", large, QRect(0, 0, 1280, 400), {QRect(300, 420, 645, 391)}, false},
    };
    for (const auto& c : cases) {
        const DesignFit::BesideOrOver place = DesignFit::besideOrOver(c.anchor, outer, title, 8, c.area, c.others);
        const QRect window(place.at, outer);
        EXPECT_TRUE(c.area.contains(window)) << c.what;
        const bool clear = !window.intersects(c.anchor) &&
                           std::none_of(c.others.begin(), c.others.end(), [&](const QRect& r) { return window.intersects(r); });
        EXPECT_EQ(clear, c.room) << c.what;
        if (!c.room) {
            const DesignFit::BesideOrOver alone = DesignFit::besideOrOver(c.anchor, outer, title, 8, c.area);
            EXPECT_EQ(place.at, alone.at) << c.what;
            EXPECT_EQ(place.over, alone.over) << c.what;
        } else {
            EXPECT_FALSE(place.over) << c.what;
        }
    }
    // Only a place clear of them all, or none.
    EXPECT_EQ(DesignFit::clearOfAll({main, prefs}, outer, 8, large), QPoint(86, 408));
    EXPECT_FALSE(DesignFit::clearOfAll({small}, outer, 8, small));
    EXPECT_FALSE(DesignFit::clearOfAll({}, outer, 8, large));
}
