#include "dice/dice_roller.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Draws handed out in order, each checked against the bound the roller asks for; once
// they run out, always fill (below the bound).
struct ScriptedSource final : DiceSource {
    std::deque<std::uint64_t> script;
    std::uint64_t fill = 0;
    std::vector<std::uint64_t> bounds;

    ScriptedSource(std::vector<std::uint64_t> draws, std::uint64_t fillWith)
        : script(draws.begin(), draws.end()), fill(fillWith) {}

    std::uint64_t draw(std::uint64_t bound) override {
        bounds.push_back(bound);
        std::uint64_t value = fill;
        if (!script.empty()) {
            value = script.front();
            script.pop_front();
        }
        EXPECT_LT(value, bound);
        return value;
    }
};

// The dice and total of one roll as --separate writes them.
std::string shown(const std::string& dice, ScriptedSource& source) {
    std::string text;
    const DiceValue value = rollDiceTree(readDiceTree(dice), source, &text);
    return text + " = " + formatDiceValue(value);
}

// Scripted draws and what they make, worked out by hand: every die left to right, its
// rerolls and explosions right after it; keeps, tests and marks draw nothing.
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
        {"3dF", {0, 1, 2}, " -1 0 1 = 0"},
        {"d%", {99}, " 100 = 100"},
        {"3d6*10+1", {0, 1, 2}, " 1 2 3 = 61"},
        {"2d6ro<3", {1, 0, 0, 3}, " 2r 1 1r 4 = 5"},
        {"d6r>=5!<2", {5, 0, 4, 1}, " 6r 1! 5r 2 = 3"},
        // The language's own forms.
        {"(2d6+3)*2", {0, 5}, " 1 6 = 20"},
        {"1d6+2*3", {3}, " 4 = 10"},
        {"2d10/d20", {4, 3, 1}, " 5 4 | 2 = 4.5"},
        {"d15%2", {12}, " 13 = 1"},
        {"2^3^2", {}, " = 512"},
        {"-d6", {3}, " - 4 = -4"},
        {"(4-2)d10", {9, 7}, " 10 8 = 18"},
        {"3d(2*6)", {6, 11, 5}, " 7 12 6 = 25"},
        {"(1d2)d6", {1, 2, 3}, " 2 | 3 4 = 7"},
        {"{4d6, 2d10, d4}", {1, 5, 4, 3, 1, 2, 0}, " { 2 6 5 4, 2 3, 1 } = 23"},
        {"{4d6,2d10}k1", {2, 0, 3, 4, 2, 7}, " { 3 1 4 5, (3 8) } = 13"},
        {"{3d20+5}>40", {19, 19, 0}, " { 20 20 1 } = 1"},
        {"{4d6+2d8}k2", {4, 4, 5, 4, 7, 3}, " { (5) (5) 6 (5) + 8 (4) } = 14"},
        {"{4d6+5}k2", {1, 2, 5, 1}, " { (2) 3 6 (2) } = 14"},
        // Of equal parts, the earlier is kept, as of equal dice.
        {"{5,5}k1", {}, " { 5, (5) } = 5"},
        {"{5,5}kl1", {}, " { 5, (5) } = 5"},
        {"{5,5,5}dh1dl1", {}, " { (5), 5, (5) } = 5"},
        // A roll group inside one that pools its dice keeps its own.
        {"{{2d6,d6}k1+d4}k1", {0, 1, 5, 3}, " { 4 { (1 2), 6 } } = 10"},
        {"round(4d10/3)", {5, 5, 3, 7}, " 6 6 4 8 = 8"},
        {"min(4d6, 2d10)", {1, 5, 0, 0, 2, 7}, " 2 6 1 1 | 3 8 = 10"},
        {"{2d6, 3}kl1", {4, 5}, " { (5 6), 3 } = 3"},
        {"4d8*(5+2d10)", {0, 0, 0, 0, 1, 2}, " 1 1 1 1 + 2 3 = 40"},
        {"2d20cs", {19, 0}, " 20** 1 = 21"},
        {"2d20cf<3", {19, 1}, " 20 2__ = 22"},
        {"2d20cf3cs19", {2, 18}, " 3__ 19** = 22"},
        {"4d6s", {5, 1, 4, 0}, " 1 2 5 6 = 14"},
        {"4d6sd", {0, 5, 3, 3}, " 6 4 4 1 = 15"},
        {"4d6min3", {5, 5, 2, 0}, " 6 6 3 3^ = 18"},
        {"2d6max3", {5, 0}, " 3v 1 = 4"},
        {"4d10!p<=3", {8, 7, 2, 3, 1, 0, 8}, " 9 8 3!p 3 2!p 0!p 8 = 33"},
        {"2d6!!p", {5, 5, 2, 0}, " 13!!p 1 = 14"},
        {"2d10u", {5, 5, 6}, " 6 6u 7 = 13"},
        {"2d10uo", {5, 5, 5}, " 6 6u 6 = 12"},
        {"4dF.1", {0, 5, 1, 4}, " -1 1 0 0 = 0"},
        {"5d10!k2", {8, 2, 9, 2, 5, 8}, " 9 (3) 10! (3) (6) (9) = 19"},
        {"3d10k1dh1", {1, 5, 8}, " (2) (6) (9) = 0"},
        {"4d10dh1dl2", {6, 9, 9, 1}, " (7) 10 (10) (2) = 10"},
        {"2d6<>4", {5, 3}, " 6 4 = 1"},
        {"4d6kh3>=5", {2, 5, 1, 1}, " 3 6 2 (2) = 1"},
        {"d6r", {0, 0, 3}, " 1r 1r 4 = 4"},
        {"4d6+2s1", {0, 1, 2, 3}, " (1) 2 3 4 = 11"},
        {"3d6*2-3s1", {0, 1, 2}, " (1) 2 3 = 7"},
    };
    for (const auto& test : cases) {
        ScriptedSource source(test.draws, 0);
        EXPECT_EQ(shown(test.dice, source), test.shows) << test.dice;
        EXPECT_TRUE(source.script.empty()) << test.dice << ": draws left";
        EXPECT_EQ(source.bounds.size(), test.draws.size()) << test.dice;
        // Without the dice shown, the same draws and the same total.
        ScriptedSource again(test.draws, 0);
        const DiceValue value = rollDiceTree(readDiceTree(test.dice), again, nullptr);
        EXPECT_EQ(" = " + formatDiceValue(value), test.shows.substr(test.shows.rfind(" = ")))
            << test.dice;
        EXPECT_EQ(again.bounds, source.bounds) << test.dice;
    }
}

// A die explodes a hundred times at most and a roll is rerolled a hundred times at most;
// the last roll then counts as it shows.
TEST(DiceRoller, StopsExplodingAndRerollingAtTheLimits) {
    const struct {
        const char* dice;
        std::uint64_t fill;
        std::size_t draws;
        std::int64_t total;
    } cases[] = {
        {"d6!", 5, 101, 606},      {"2d6!!", 5, 202, 1212},    {"d6r1", 0, 101, 1},
        {"d10!>=8", 9, 101, 1010}, {"d10!10>=8", 9, 101, 101}, {"d6!p", 5, 101, 506},
        {"2d6u", 2, 102, 6},
    };
    for (const auto& test : cases) {
        ScriptedSource source({}, test.fill);
        const DiceValue value = rollDiceTree(readDiceTree(test.dice), source, nullptr);
        EXPECT_EQ(source.bounds.size(), test.draws) << test.dice;
        EXPECT_EQ(value.integer, test.total) << test.dice;
    }
    ScriptedSource both({5, 0, 0, 3}, 0);
    EXPECT_EQ(shown("d6!r1", both), " 6! 1r 1r 4 = 10");
}

// Values that are not whole print as the package prints its totals.
TEST(DiceRoller, PrintsValuesThatAreNotWholeAsThePackage) {
    const struct {
        double value;
        const char* printed;
    } cases[] = {
        {4.5, "4.5"},
        {10.0 / 3, "3.33"},
        {0.125, "0.13"},
        {-0.125, "-0.13"},
        {0.375, "0.38"},
        {1.005, "1"},
        {2.0, "2"},
        {-0.001, "0"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {333333333333333300000.0, "333333333333333300000"},
        {0.1 + 0.2, "0.3"},
        {-2.675, "-2.67"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(formatDiceValue({false, 0, test.value}), test.printed) << test.value;
    }
    EXPECT_EQ(formatDiceValue({false, 0, 1.0 / 0.0}), "Infinity");
    EXPECT_EQ(formatDiceValue({false, 0, -1.0 / 0.0}), "-Infinity");
    EXPECT_EQ(formatDiceValue({true, -9223372036854775807 - 1, 0}), "-9223372036854775808");
}

}  // namespace
