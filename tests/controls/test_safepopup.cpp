/*
 * Drives a SafePopupMenu through code, keyboard and mouse, counting its Change signals and reading
 * ChangeDone and changeIsStep. Each test gets a shown popup whose rows are choices and separators,
 * so stepping and choosing can be checked against rows that cannot be selected. A change made by
 * code raises Change with changeIsStep false. An arrow step on the closed control raises Change
 * with the flag true. Every user choice raises Change, even of the row already current, and a
 * popup left with Escape raises nothing.
 */
#include "controls/SafePopupMenu.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class SafePopupTest : public ::testing::Test
{
protected:
    // Rows end up as 0 a choice, 1 a separator, 2 a choice, 3 a separator and 4 "Slang" with data
    // 7; the window must be exposed before mouse and key events reach it.
    void SetUp() override
    {
        pop.addItem(QStringLiteral("all the dictionaries"));
        pop.insertSeparator(1);
        pop.addItem(QStringLiteral("some dictionaries"));
        pop.insertSeparator(3);
        pop.addItem(QStringLiteral("Slang"), 7);
        pop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pop));
    }
    // The user opens the popup and chooses row.
    void choose(int row)
    {
        // The press opens the list view; the choice is then made in that view by setting its
        // current index and pressing Return.
        QTest::mousePress(&pop, Qt::LeftButton);
        QAbstractItemView* v = pop.view();
        ASSERT_TRUE(v->isVisible());
        v->setCurrentIndex(pop.model()->index(row, 0));
        QTest::keyClick(v, Qt::Key_Return);
    }
    SafePopupMenu pop;
};
} // namespace

// A row selected by code raises Change and sets ChangeDone until the next press.
TEST_F(SafePopupTest, CodeChangesRaiseChangeAndSetChangeDone)
{
    QSignalSpy spy(&pop, &SafePopupMenu::Change);
    QList<bool> steps;
    // Reads changeIsStep at the moment each Change is delivered, since the flag is checked from
    // inside the signal.
    QObject::connect(&pop, &SafePopupMenu::Change, &pop, [&] { steps.append(pop.changeIsStep()); });
    pop.setCurrentIndex(2);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(pop.ChangeDone);
    pop.setCurrentIndex(2);   // no change of row
    pop.setCurrentIndex(4);
    // Counts: row 2 gives one Change, repeating 2 none, row 4 one, adding a row none and row 0
    // one, which makes three.
    pop.addItem(QStringLiteral("More"));
    pop.setCurrentIndex(0);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(steps, QList<bool>({false, false, false}));
    // The press clears ChangeDone; Escape then closes the list that the press opened.
    QTest::mousePress(&pop, Qt::LeftButton);
    EXPECT_FALSE(pop.ChangeDone);
    QTest::keyClick(pop.view(), Qt::Key_Escape);
}

// Arrow keys on the closed control step over separators: one Change per step, marked as a step.
TEST_F(SafePopupTest, StepsOnTheClosedControlRaiseOneChangeEach)
{
    pop.setFocus();
    QSignalSpy spy(&pop, &SafePopupMenu::Change);
    QList<bool> steps;
    QObject::connect(&pop, &SafePopupMenu::Change, &pop, [&] { steps.append(pop.changeIsStep()); });
    // Down from row 0 skips the separator at row 1 and lands on 2; the next Down skips row 3 and
    // lands on 4.
    QTest::keyClick(&pop, Qt::Key_Down);
    EXPECT_EQ(pop.currentIndex(), 2);
    QTest::keyClick(&pop, Qt::Key_Down);
    EXPECT_EQ(pop.currentIndex(), 4);
    QTest::keyClick(&pop, Qt::Key_Down);   // the last row: nothing to step to
    EXPECT_EQ(pop.currentIndex(), 4);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(steps, QList<bool>({true, true}));
    // Outside the delivery of a step's Change the flag reads false again.
    EXPECT_FALSE(pop.changeIsStep());
}

TEST_F(SafePopupTest, EveryUserChoiceRaisesOneChange)
{
    QSignalSpy spy(&pop, &SafePopupMenu::Change);
    QSignalSpy downs(&pop, &SafePopupMenu::MouseDown);
    // Each choose begins with a mouse press, so MouseDown counts three presses beside three
    // Changes.
    choose(2); // a new row
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(pop.currentIndex(), 2);
    EXPECT_TRUE(pop.ChangeDone);
    // Choosing the current row again still raises Change, unlike setCurrentIndex with the same
    // row.
    choose(2); // the same row again
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(pop.currentIndex(), 2);
    choose(4);
    EXPECT_EQ(spy.count(), 3);
    // Row 4 carries the data 7 given to it in SetUp.
    EXPECT_EQ(pop.currentData().toInt(), 7);
    EXPECT_EQ(downs.count(), 3);
}

TEST_F(SafePopupTest, ActivatedOnTheCurrentRowRaisesChange)
{
    pop.setCurrentIndex(2);
    QSignalSpy spy(&pop, &SafePopupMenu::Change);
    // Emitting activated for the row already current counts as a choice.
    emit pop.activated(2);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(pop.currentIndex(), 2);
}

TEST_F(SafePopupTest, PopupLeftWithoutChoiceRaisesNothing)
{
    QSignalSpy spy(&pop, &SafePopupMenu::Change);
    QTest::mousePress(&pop, Qt::LeftButton);
    ASSERT_TRUE(pop.view()->isVisible());
    // Escape closes the view with no choice, so no Change is raised and ChangeDone stays false.
    QTest::keyClick(pop.view(), Qt::Key_Escape);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(pop.ChangeDone);
}
