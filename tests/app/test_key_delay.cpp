// The delay before the keys of a window the program opened by itself act: counted from the moment
// it got the keyboard, anew each time it gets it, never while it has not the keyboard.
#include "app/KeyDelay.h"

#include <gtest/gtest.h>

TEST(KeyDelay, ActsOnlyAfterHoldingTheKeyboardForTheDelayCountedAnewEachTime)
{
    constexpr qint64 d = KeyDelay::kDelayMs;
    EXPECT_GE(d, 800);
    EXPECT_LE(d, 1500);
    enum class Step { In, Out };
    const struct
    {
        const char* what;
        std::vector<std::pair<Step, qint64>> steps; // what happened, at when
        qint64 at;
        bool acts;
        qint64 left;
    } cases[] = {
        {"never had the keyboard", {}, 5 * d, false, -1},
        {"just got it", {{Step::In, 100}}, 100, false, d},
        {"a moment short of the delay", {{Step::In, 100}}, 100 + d - 1, false, 1},
        {"held for the delay", {{Step::In, 100}}, 100 + d, true, 0},
        {"held long", {{Step::In, 100}}, 100 + 10 * d, true, 0},
        {"lost it after acting", {{Step::In, 100}, {Step::Out, 100 + 2 * d}}, 100 + 3 * d, false, -1},
        {"got it again: counted anew", {{Step::In, 100}, {Step::Out, 100 + 2 * d}, {Step::In, 100 + 3 * d}},
         100 + 3 * d + d / 2, false, d / 2},
        {"got it again, held for the delay", {{Step::In, 100}, {Step::Out, 100 + 2 * d}, {Step::In, 100 + 3 * d}},
         100 + 4 * d, true, 0},
        {"lost it within the delay, back at once", {{Step::In, 0}, {Step::Out, d - 10}, {Step::In, d - 5}}, d + 10,
         false, d - 15},
        {"told again that it has it: the count goes on", {{Step::In, 0}, {Step::In, d / 2}}, d, true, 0},
    };
    for (const auto& c : cases) {
        KeyDelay delay;
        for (const auto& [step, when] : c.steps) {
            if (step == Step::In)
                delay.keyboardIn(when);
            else
                delay.keyboardOut();
        }
        EXPECT_EQ(delay.acts(c.at), c.acts) << c.what;
        EXPECT_EQ(delay.left(c.at), c.left) << c.what;
        EXPECT_EQ(delay.hasKeyboard(), c.left >= 0) << c.what;
    }
}
