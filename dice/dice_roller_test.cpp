#include "dice/dice_roller.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Draws handed out in order, each checked against the bound the roller asks for; once
// they run out, always fill (below the bound).
struct ScriptedDraws {
    std::deque<std::uint64_t> script;
    std::uint64_t fill = 0;
    std::vector<std::uint64_t> bounds;

    DiceDraw draw() {
        return [this](std::uint64_t bound) {
            bounds.push_back(bound);
            std::uint64_t value = fill;
            if (!script.empty()) {
                value = script.front();
                script.pop_front();
            }
            EXPECT_LT(value, bound);
            return value;
        };
    }
};

// The dice as --separate writes them: 6! exploded, 1r rerolled, 14!! compounded, (2) dropped.
std::string shown(const DiceRoll& roll) {
    std::string text;
    for (const ShownGroup& group : roll.groups) {
        text += text.empty() ? "" : group.negative ? " -" : " +";
        for (const ShownDie& die : group.dice) {
            text += std::string(" ") + (die.dropped ? "(" : "") + std::to_string(die.value) +
                    (die.rerolled     ? "r"
                     : die.exploded   ? "!"
                     : die.compounded ? "!!"
                                      : "") +
                    (die.dropped ? ")" : "");
        }
    }
    return text + " = " + std::to_string(roll.total);
}

// Scripted draws and what they make, worked out by hand: every die left to right, its
// rerolls and explosions right after it.
TEST(DiceRoller, DrawsEachDieThenItsRerollsAndExplosions) {
    const struct {
        const char* dice;
        std::vector<std::uint64_t> draws;
        std::string shows;
    } cases[] = {
        {"3d6+2", {0, 5, 2}, " 1 6 3 = 12"},
        {"2d6r1!+d4", {0, 5, 2, 3, 1}, " 1r 6! 3 4 + 2 = 15"},
        {"d20-1d4-1", {19, 3}, " 20 - 4 = 15"},
        {"4d6kh3", {2, 0, 5, 0}, " 3 1 6 (1) = 10"},
        {"4d6kl2", {2, 0, 5, 0}, " (3) 1 (6) 1 = 2"},
        {"4d6dh1", {5, 2, 5, 0}, " 6 3 (6) 1 = 10"},
        {"3d6d1", {3, 3, 3}, " 4 4 (4) = 8"},
        {"2d6!!", {5, 5, 1, 3}, " 14!! 4 = 18"},
        {"2d6!!kl1", {5, 5, 1, 3}, " (14!!) 4 = 4"},
        {"3d10!10>=8", {9, 7, 2, 6}, " 10! 8 3 7 = 2"},
        {"4d6>=5f1", {4, 0, 5, 2}, " 5 1 6 3 = 1"},
        {"5d6=6", {5, 5, 0, 5, 4}, " 6 6 1 6 5 = 3"},
        {"3dF", {0, 1, 2}, " -1 0 1 = 0"},
        {"d%", {99}, " 100 = 100"},
        {"3d6*10+1", {0, 1, 2}, " 1 2 3 = 61"},
        {"2d6ro<3", {1, 0, 0, 3}, " 2r 1 1r 4 = 5"},
        {"d6!>4", {4, 5, 3}, " 5! 6! 4 = 15"},
        {"d6r>=5!<2", {5, 0, 4, 1}, " 6r 1! 5r 2 = 3"},
    };
    for (const auto& test : cases) {
        ScriptedDraws draws{{test.draws.begin(), test.draws.end()}, 0, {}};
        const DiceRoll roll = rollDice(readDiceExpression(test.dice), draws.draw(), true);
        EXPECT_EQ(shown(roll), test.shows) << test.dice;
        EXPECT_TRUE(draws.script.empty()) << test.dice << ": draws left";
        EXPECT_EQ(draws.bounds.size(), test.draws.size()) << test.dice;
        // Without the dice kept, the same draws and the same total.
        ScriptedDraws again{{test.draws.begin(), test.draws.end()}, 0, {}};
        EXPECT_EQ(rollDice(readDiceExpression(test.dice), again.draw(), false).total, roll.total)
            << test.dice;
        EXPECT_EQ(again.bounds, draws.bounds) << test.dice;
    }
}

// A die explodes a hundred times at most and a roll is rerolled a hundred times at most;
// the last roll then counts as it shows.
TEST(DiceRoller, StopsExplodingAndRerollingAtTheLimits) {
    ScriptedDraws sixes;
    sixes.fill = 5;
    const DiceRoll exploded = rollDice(readDiceExpression("d6!"), sixes.draw(), true);
    EXPECT_EQ(sixes.bounds.size(), 101u);
    EXPECT_EQ(exploded.total, 606);
    ASSERT_EQ(exploded.groups[0].dice.size(), 101u);
    EXPECT_TRUE(exploded.groups[0].dice[99].exploded);
    EXPECT_FALSE(exploded.groups[0].dice[100].exploded);

    ScriptedDraws compounding;
    compounding.fill = 5;
    EXPECT_EQ(rollDice(readDiceExpression("2d6!!"), compounding.draw(), false).total, 1212);
    EXPECT_EQ(compounding.bounds.size(), 202u);

    ScriptedDraws ones;
    const DiceRoll rerolled = rollDice(readDiceExpression("d6r1"), ones.draw(), true);
    EXPECT_EQ(ones.bounds.size(), 101u);
    EXPECT_EQ(rerolled.total, 1);
    ASSERT_EQ(rerolled.groups[0].dice.size(), 101u);
    EXPECT_TRUE(rerolled.groups[0].dice[99].rerolled);
    EXPECT_FALSE(rerolled.groups[0].dice[100].rerolled);

    // The hundred-and-first roll of a success pool neither explodes nor stops scoring.
    ScriptedDraws tens;
    tens.fill = 9;
    EXPECT_EQ(rollDice(readDiceExpression("d10!>=8"), tens.draw(), false).total, 1010);
    ScriptedDraws pool;
    pool.fill = 9;
    EXPECT_EQ(rollDice(readDiceExpression("d10!10>=8"), pool.draw(), false).total, 101);

    // Each roll of an exploding die has rerolls of its own.
    ScriptedDraws both{{5, 0, 0, 3}, 0, {}};
    EXPECT_EQ(shown(rollDice(readDiceExpression("d6!r1"), both.draw(), true)), " 6! 1r 1r 4 = 10");
}

}  // namespace
