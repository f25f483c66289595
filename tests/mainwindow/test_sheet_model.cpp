/*
 * Tests the dictionary choice model: load takes names, ids paired by position and a stored choice;
 * clicks and the all and none buttons change the checks; okSelection and okEnabled report what
 * would be stored and whether it may be. An empty stored choice means every dictionary is checked,
 * and a "-" row is a divider that is never checked or counted.
 */
#include "mainwindow/SelectDictionariesModel.h"

#include <gtest/gtest.h>

namespace {
// Row 1 is the divider, so its id 4 never appears in a stored choice.
const QStringList kNames = {QStringLiteral("A"), QStringLiteral("-"), QStringLiteral("B")};
const QList<int> kIds = {3, 4, 5};
} // namespace

TEST(SheetModel, EmptyChoiceChecksEveryDictionaryNotTheDivider)
{
    SelectDictionariesModel m;
    m.load(kNames, kIds, {});
    EXPECT_EQ(m.nDics(), 2);
    EXPECT_TRUE(m.isChecked(0));
    EXPECT_FALSE(m.isChecked(1));
    EXPECT_TRUE(m.isChecked(2));
    EXPECT_TRUE(m.okEnabled());
    // An empty okSelection stands for every dictionary checked, not for none.
    EXPECT_TRUE(m.okSelection().isEmpty());
}

// (start choice, clicks, button) -> stored choice
TEST(SheetModel, ClicksAndButtonsTable)
{
    struct Click { int row; bool option; };
    struct Case {
        const char* name;
        QStringList names;
        QList<int> ids;
        QList<int> start;
        QList<Click> clicks;
        QString button;   // "", "all", "none"
        QList<int> expected;
        bool okEnabled;
    };
    const QStringList three = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    // For example, "B unchecked" starts with all checked, clicks row 2 off, and leaves only A, so
    // {3} is stored. Ids missing from the list, such as 9, are dropped, and the result is sorted.
    const Case cases[] = {
        {"all stays all", kNames, kIds, {}, {}, "", {}, true},
        {"B unchecked", kNames, kIds, {}, {{2, false}}, "", {3}, true},
        {"divider click changes nothing", kNames, kIds, {}, {{2, false}, {1, false}}, "", {3}, true},
        {"option on checked clears all", kNames, kIds, {}, {{0, true}}, "", {}, false},
        {"option on unchecked checks all", kNames, kIds, {3}, {{2, true}}, "", {}, true},
        {"option on divider checks all", kNames, kIds, {3}, {{1, true}}, "", {}, true},
        {"stale id dropped", kNames, kIds, {5, 9}, {}, "", {5}, true},
        {"sorted", three, {3, 5, 7}, {5, 3}, {}, "", {3, 5}, true},
        {"none then one", three, {3, 5, 7}, {}, {{2, false}}, "none", {}, false},
        {"none then click", three, {3, 5, 7}, {}, {}, "none-click", {7}, true},
        {"all button", three, {3, 5, 7}, {3}, {}, "all", {}, true},
        {"no dictionaries", {}, {}, {}, {}, "", {}, true},
    };
    for (const Case& c : cases) {
        SelectDictionariesModel m;
        m.load(c.names, c.ids, c.start);
        for (const Click& k : c.clicks)
            m.click(k.row, k.option);
        if (c.button == QLatin1String("all"))
            m.selectAll();
        else if (c.button == QLatin1String("none"))
            m.deselectAll();
        else if (c.button == QLatin1String("none-click")) {
            // With nothing checked, OK is disabled until a click checks one. Clicking Z then
            // stores {7}.
            m.deselectAll();
            EXPECT_FALSE(m.okEnabled()) << c.name;
            m.click(2, false);
        }
        EXPECT_EQ(m.okSelection(), c.expected) << c.name;
        EXPECT_EQ(m.okEnabled(), c.okEnabled) << c.name;
    }
}

TEST(SheetModel, CountsOnlyCheckedDictionaries)
{
    SelectDictionariesModel m;
    m.load(kNames, kIds, {5});
    // Starting from {5} only B is checked. Clicking A raises the count to 2, and clicking the
    // divider leaves it at 2.
    EXPECT_EQ(m.CountSelected(), 1);
    EXPECT_TRUE(m.isChecked(2));
    m.click(0, false);
    EXPECT_EQ(m.CountSelected(), 2);
    m.click(1, false);
    EXPECT_EQ(m.CountSelected(), 2);
    EXPECT_FALSE(m.isChecked(1));
}
