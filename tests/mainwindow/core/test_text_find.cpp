#include "mainwindow/core/TextFind.h"

#include <gtest/gtest.h>

using TextFind::Selection;

namespace {
const std::optional<Selection> none;
Selection sel(int start, int length) { return Selection{start, length}; }
} // namespace

// Find in the dialog: from the character before the selection.
TEST(TextFind, FindFromTheCharacterBeforeTheSelection)
{
    const struct
    {
        const char* name;
        QString text;
        QString word;
        int selStart;
        std::optional<Selection> expected;
    } rows[] = {
        {"from the start", u"apple pie, apple tart"_qs, u"apple"_qs, 0, sel(0, 5)},
        {"caret inside the first, next one", u"apple pie, apple tart"_qs, u"apple"_qs, 2, sel(11, 5)},
        {"one before the caret is found", u"xxxxapple"_qs, u"apple"_qs, 5, sel(4, 5)},
        {"two before the caret is not", u"xxxapple"_qs, u"apple"_qs, 5, none},
        {"not in the text", u"apple pie"_qs, u"pear"_qs, 0, none},
        {"letters of either case", u"Apple PIE"_qs, u"pie"_qs, 0, sel(6, 3)},
        {"spaces are part of the word", u"a pie, apie"_qs, u" pie"_qs, 0, sel(1, 4)},
        {"Japanese, counted in characters", u"水 みず: water; 水曜日"_qs, u"水曜"_qs, 0, sel(13, 2)},
        {"Japanese after the caret", u"みず みず"_qs, u"みず"_qs, 2, sel(3, 2)},
        {"a character outside the BMP counts two, as in the view", u"𠮷野家 野家"_qs, u"野家"_qs, 4, sel(5, 2)},
        {"empty word", u"apple"_qs, QString(), 0, none},
        {"empty text", QString(), u"apple"_qs, 0, none},
        {"caret at the end", u"apple"_qs, u"apple"_qs, 5, none},
    };
    for (const auto& r : rows)
        EXPECT_EQ(TextFind::findFromSelection(r.text, r.word, r.selStart), r.expected) << r.name;
}

// Find Again: from after the selection, no wrap-around.
TEST(TextFind, FindAgainStartsAfterTheSelection)
{
    const struct
    {
        const char* name;
        QString text;
        QString word;
        int selStart;
        int selLength;
        std::optional<Selection> expected;
    } rows[] = {
        {"four equal letters, first two selected", u"aaaa"_qs, u"aa"_qs, 0, 2, sel(2, 2)},
        {"caret only", u"apple apple"_qs, u"apple"_qs, 0, 0, sel(0, 5)},
        {"after the first occurrence", u"apple apple"_qs, u"apple"_qs, 0, 5, sel(6, 5)},
        {"after the last: nothing, no wrap", u"apple apple"_qs, u"apple"_qs, 6, 5, none},
        {"case ignored", u"APPLE Apple"_qs, u"apple"_qs, 0, 5, sel(6, 5)},
        {"Japanese", u"水曜日と水"_qs, u"水"_qs, 0, 1, sel(4, 1)},
        {"Japanese, selection over the end", u"水曜日と水"_qs, u"水"_qs, 4, 1, none},
        {"fullwidth letters fold too", u"ＡＢＣ ａｂｃ"_qs, u"ａｂｃ"_qs, 0, 3, sel(4, 3)},
        {"empty word", u"apple"_qs, QString(), 0, 0, none},
    };
    for (const auto& r : rows)
        EXPECT_EQ(TextFind::findAfterSelection(r.text, r.word, r.selStart, r.selLength), r.expected) << r.name;
}

// The underlying search: first occurrence at or after a start, a start below 0 the first character.
TEST(TextFind, IndexFromAStart)
{
    const QString text = u"abcabc"_qs;
    EXPECT_EQ(TextFind::indexFrom(text, u"abc"_qs, -4), 0);
    EXPECT_EQ(TextFind::indexFrom(text, u"abc"_qs, 1), 3);
    EXPECT_EQ(TextFind::indexFrom(text, u"abc"_qs, 4), -1);
    EXPECT_EQ(TextFind::indexFrom(text, u"abc"_qs, 99), -1);
}

TEST(TextFind, ScrollShowsTheMatchWithTheLinesAroundIt)
{
    // A view 400 high: a match stays where it is while 100 clear of both edges, else its top
    // goes 133 below the view's top (not above the text's start).
    const struct
    {
        int top, bottom, scroll, expected;
    } cases[] = {
        {1000, 1020, 800, 800},   // in the middle: unchanged
        {890, 910, 800, 757},     // in the top band: a third down the view
        {900, 920, 800, 800},     // just clear of it: unchanged
        {1180, 1199, 800, 1047},  // on the last line (as the view alone leaves it)
        {3000, 3020, 0, 2867},    // far below
        {100, 120, 2000, 0},      // far above, near the start: the text's top
        {900, 1100, 800, 800},    // a tall match inside the middle band
        {1100, 1150, 800, 967},   // its bottom inside the bottom band
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFind::scrollToShow(c.top, c.bottom, 400, c.scroll), c.expected) << c.top << " " << c.scroll;
}
