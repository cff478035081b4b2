#include "dice/dice_odds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "command/command.h"
#include "dice/dice_roller.h"
#include "random/fair_random.h"

namespace {

DiceOdds oddsOf(const std::string& text) {
    return diceOdds(readDiceExpression(text), text);
}

// The listed results and their counts of ways.
std::map<std::int64_t, std::uint64_t> waysOf(const DiceOdds& odds) {
    std::map<std::int64_t, std::uint64_t> ways;
    for (std::size_t index = 0; index < odds.outcomes.size(); ++index) {
        ways[odds.outcomes[index].value.integer] = static_cast<std::uint64_t>(odds.ways.at(index));
    }
    return ways;
}

// Tables worked out by hand (or from the usual tables players use): the ways to each
// result out of all equally likely rolls.
TEST(DiceOdds, AgreeWithTablesWorkedOutByHand) {
    const struct {
        const char* dice;
        std::uint64_t all;
        std::map<std::int64_t, std::uint64_t> ways;
    } cases[] = {
        {"2d6",
         36,
         {{2, 1},
          {3, 2},
          {4, 3},
          {5, 4},
          {6, 5},
          {7, 6},
          {8, 5},
          {9, 4},
          {10, 3},
          {11, 2},
          {12, 1}}},
        {"4d6kh3",
         1296,
         {{3, 1},
          {4, 4},
          {5, 10},
          {6, 21},
          {7, 38},
          {8, 62},
          {9, 91},
          {10, 122},
          {11, 148},
          {12, 167},
          {13, 172},
          {14, 160},
          {15, 131},
          {16, 94},
          {17, 54},
          {18, 21}}},
        // rolldice's way of writing the same.
        {"4d6s1",
         1296,
         {{3, 1},
          {4, 4},
          {5, 10},
          {6, 21},
          {7, 38},
          {8, 62},
          {9, 91},
          {10, 122},
          {11, 148},
          {12, 167},
          {13, 172},
          {14, 160},
          {15, 131},
          {16, 94},
          {17, 54},
          {18, 21}}},
        {"3dF", 27, {{-3, 1}, {-2, 3}, {-1, 6}, {0, 7}, {1, 6}, {2, 3}, {3, 1}}},
        {"4dF",
         81,
         {{-4, 1}, {-3, 4}, {-2, 10}, {-1, 16}, {0, 19}, {1, 16}, {2, 10}, {3, 4}, {4, 1}}},
        // Disadvantage: the lower of two d20 is k in 41 - 2k of 400 ways.
        {"2d20kl1", 400, {{1, 39},  {2, 37}, {3, 35},  {4, 33},  {5, 31},  {6, 29},  {7, 27},
                          {8, 25},  {9, 23}, {10, 21}, {11, 19}, {12, 17}, {13, 15}, {14, 13},
                          {15, 11}, {16, 9}, {17, 7},  {18, 5},  {19, 3},  {20, 1}}},
        {"2d20dh1", 400, {{1, 39},  {2, 37}, {3, 35},  {4, 33},  {5, 31},  {6, 29},  {7, 27},
                          {8, 25},  {9, 23}, {10, 21}, {11, 19}, {12, 17}, {13, 15}, {14, 13},
                          {15, 11}, {16, 9}, {17, 7},  {18, 5},  {19, 3},  {20, 1}}},
        // Successes on 5 and 6, a failure on 1: each die +1 in 2 ways, 0 in 3, -1 in 1.
        {"2d6>=5f1", 36, {{-2, 1}, {-1, 6}, {0, 13}, {1, 12}, {2, 4}}},
        {"3d2=2", 8, {{0, 1}, {1, 3}, {2, 3}, {3, 1}}},
        {"2d4*10-3", 16, {{17, 1}, {27, 2}, {37, 3}, {47, 4}, {57, 3}, {67, 2}, {77, 1}}},
        {"d4-1d2+1", 8, {{0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 1}}},
        // Groups on different steps: tens of 2d4 and the ones of a d2.
        {"2d4*10+1d2",
         32,
         {{21, 1},
          {22, 1},
          {31, 2},
          {32, 2},
          {41, 3},
          {42, 3},
          {51, 4},
          {52, 4},
          {61, 3},
          {62, 3},
          {71, 2},
          {72, 2},
          {81, 1},
          {82, 1}}},
        {"6x1d3", 3, {{1, 1}, {2, 1}, {3, 1}}},
        {"d%", 100, {}},
        {"3d6k0", 216, {{0, 216}}},
        {"3d6kh5", 216, {}},
    };
    for (const auto& test : cases) {
        const DiceOdds odds = oddsOf(test.dice);
        EXPECT_EQ(static_cast<std::uint64_t>(odds.allWays), test.all) << test.dice;
        if (!test.ways.empty()) {
            EXPECT_EQ(waysOf(odds), test.ways) << test.dice;
            EXPECT_EQ(odds.least.integer, test.ways.begin()->first) << test.dice;
            EXPECT_EQ(odds.greatest.integer, test.ways.rbegin()->first) << test.dice;
        }
        long double sum = 0;
        for (const DiceOutcome& outcome : odds.outcomes) {
            sum += outcome.chance;
        }
        EXPECT_NEAR(static_cast<double>(sum), 1.0, 1e-15) << test.dice;
    }
    EXPECT_EQ(oddsOf("d%").outcomes.size(), 100u);
    EXPECT_EQ(waysOf(oddsOf("3d6kh5")), waysOf(oddsOf("3d6")));
    // 4d6kh3: 15869 of 1296 in all.
    EXPECT_NEAR(static_cast<double>(oddsOf("4d6kh3").mean), 15869.0 / 1296, 1e-12);
    EXPECT_NEAR(static_cast<double>(oddsOf("2d6").deviation), std::sqrt(35.0 / 6), 1e-12);
}

// Every way to roll a few small dice, counted one by one, against the keep and drop
// rules' order statistics.
TEST(DiceOdds, KeepAndDropAgreeWithEveryRollCounted) {
    for (const std::string rule : {"kh2", "kl2", "dh1", "dl3", "k4", "d", "kh1", "kl5"}) {
        std::map<std::int64_t, std::uint64_t> counted;
        for (int roll = 0; roll < 4 * 4 * 4 * 4 * 4; ++roll) {
            std::vector<int> faces;
            for (int die = 0, rest = roll; die < 5; ++die, rest /= 4) {
                faces.push_back(rest % 4 + 1);
            }
            std::sort(faces.begin(), faces.end());
            const char kind = rule[0] == 'k' ? (rule.size() > 1 && rule[1] == 'l' ? 'l' : 'h')
                                             : (rule.size() > 1 && rule[1] == 'h' ? 'L' : 'H');
            const int named =
                std::isdigit(static_cast<unsigned char>(rule.back())) ? rule.back() - '0' : 1;
            // h/H keep from the top, l/L from the bottom; a drop keeps the other dice.
            const int kept = kind == 'h' || kind == 'l' ? named : 5 - named;
            int sum = 0;
            for (int index = 0; index < kept; ++index) {
                sum += kind == 'h' || kind == 'H' ? faces[4 - index] : faces[index];
            }
            ++counted[sum];
        }
        EXPECT_EQ(waysOf(oddsOf("5d4" + rule)), counted) << rule;
    }
}

// Past 2^126 equally likely rolls the chances are computed, not counted, and still exact
// to far below 10^-12: the ends of 100d6 and its mean and spread.
TEST(DiceOdds, ComputeWhatIsTooManyToCount) {
    EXPECT_EQ(oddsOf("125d2").allWays, DiceWays{1} << 125);
    EXPECT_EQ(oddsOf("125d2").ways.size(), 126u);
    EXPECT_EQ(oddsOf("126d2").allWays, 0u);
    EXPECT_TRUE(oddsOf("126d2").ways.empty());
    const DiceOdds many = oddsOf("100d6");
    ASSERT_EQ(many.outcomes.size(), 501u);
    EXPECT_NEAR(static_cast<double>(many.outcomes.front().chance / std::pow(6.0L, -100)), 1.0,
                1e-12);
    // 100 ways to roll 101: one die shows 2.
    EXPECT_NEAR(static_cast<double>(many.outcomes[1].chance / (100 * std::pow(6.0L, -100))), 1.0,
                1e-12);
    EXPECT_NEAR(static_cast<double>(many.mean), 350, 1e-9);
    EXPECT_NEAR(static_cast<double>(many.deviation), std::sqrt(100 * 35.0 / 12), 1e-9);
    long double sum = 0;
    for (const DiceOutcome& outcome : many.outcomes) {
        sum += outcome.chance;
    }
    EXPECT_NEAR(static_cast<double>(sum), 1.0, 1e-13);
}

// Chances of rerolls and explosions, worked out by hand, and the limits' ends.
TEST(DiceOdds, RerollsAndExplosionsFollowTheirChances) {
    const DiceOdds once = oddsOf("d6ro1");
    ASSERT_EQ(once.outcomes.size(), 6u);
    EXPECT_NEAR(static_cast<double>(once.outcomes[0].chance), 1.0 / 36, 1e-15);
    EXPECT_NEAR(static_cast<double>(once.outcomes[1].chance), 7.0 / 36, 1e-15);
    EXPECT_TRUE(once.ways.empty());
    // 1 and 2 rolled again once: each stays in half of its quarter; 3 and 4 gain those.
    const DiceOdds low = oddsOf("d4ro<3");
    ASSERT_EQ(low.outcomes.size(), 4u);
    for (const std::size_t face : {0u, 1u, 2u, 3u}) {
        EXPECT_NEAR(static_cast<double>(low.outcomes[face].chance), face < 2 ? 0.125 : 0.375,
                    1e-15);
    }

    // A 1 stands only after a hundred rerolls that showed 1.
    const DiceOdds again = oddsOf("d6r1");
    ASSERT_EQ(again.outcomes.size(), 6u);
    EXPECT_NEAR(static_cast<double>(again.outcomes[0].chance / std::pow(6.0L, -101)), 1.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(again.outcomes[5].chance), 0.2, 1e-15);

    for (const std::string dice : {"d6!", "d6!!"}) {
        const DiceOdds exploding = oddsOf(dice);
        std::map<std::int64_t, long double> chance;
        for (const DiceOutcome& outcome : exploding.outcomes) {
            chance[outcome.value.integer] = outcome.chance;
        }
        EXPECT_NEAR(static_cast<double>(chance[5]), 1.0 / 6, 1e-15) << dice;
        EXPECT_EQ(chance.count(6), 0u) << dice;
        EXPECT_NEAR(static_cast<double>(chance[9]), 1.0 / 36, 1e-15) << dice;
        EXPECT_NEAR(static_cast<double>(chance[6 * 3 + 4]), std::pow(6.0, -4), 1e-15) << dice;
        EXPECT_EQ(exploding.least.integer, 1) << dice;
        EXPECT_EQ(exploding.greatest.integer, 606) << dice;
        EXPECT_NEAR(static_cast<double>(exploding.mean), 4.2, 1e-12) << dice;
        EXPECT_GT(exploding.above, 0) << dice;
        EXPECT_LT(exploding.above, oddsTail) << dice;
        EXPECT_EQ(exploding.below, 0) << dice;
        EXPECT_LT(exploding.outcomes.back().value.integer, 100) << dice;
    }
    // Subtracted, the long end is the low one.
    const DiceOdds subtracted = oddsOf("20-d6!");
    EXPECT_GT(subtracted.below, 0);
    EXPECT_EQ(subtracted.above, 0);
    EXPECT_EQ(subtracted.least.integer, 20 - 606);
    EXPECT_EQ(subtracted.greatest.integer, 19);
    // Exploding downwards: -k after k explosions of -1 and a 0, or k - 1 of them and a +1.
    const DiceOdds down = oddsOf("dF!<0");
    std::map<std::int64_t, long double> downward;
    for (const DiceOutcome& outcome : down.outcomes) {
        downward[outcome.value.integer] = outcome.chance;
    }
    EXPECT_NEAR(static_cast<double>(downward[1]), 1.0 / 3, 1e-15);
    EXPECT_NEAR(static_cast<double>(downward[0]), 4.0 / 9, 1e-15);
    EXPECT_NEAR(static_cast<double>(downward[-5] / (std::pow(3.0L, -6) + std::pow(3.0L, -7))), 1.0,
                1e-12);
    EXPECT_EQ(down.least.integer, -101);
    EXPECT_EQ(down.greatest.integer, 1);
    EXPECT_GT(down.below, 0);
    // Successes on exploding tens: a 10 scores and rolls again.
    const DiceOdds pool = oddsOf("d10!10>=8");
    ASSERT_GE(pool.outcomes.size(), 3u);
    EXPECT_NEAR(static_cast<double>(pool.outcomes[0].chance), 0.7, 1e-15);
    EXPECT_NEAR(static_cast<double>(pool.outcomes[1].chance), 0.2 + 0.1 * 0.7, 1e-15);
    EXPECT_EQ(pool.greatest.integer, 101);
}

// The end that explosions do not reach is followed to its last result, however unlikely:
// two rerolled ones, or one and a two, are the "<4" of 2d6r1!, as the 1 is d6r1!'s "<2".
TEST(DiceOdds, ExplodingDiceKeepTheirShortEnd) {
    const long double one = std::pow(6.0L, -101);
    const DiceOdds single = oddsOf("d6r1!");
    EXPECT_EQ(single.outcomes.front().value.integer, 2);
    EXPECT_NEAR(static_cast<double>(single.below / one), 1.0, 1e-9);
    const DiceOdds two = oddsOf("2d6r1!");
    EXPECT_EQ(two.least.integer, 2);
    ASSERT_FALSE(two.outcomes.empty());
    EXPECT_EQ(two.outcomes.front().value.integer, 4);
    EXPECT_NEAR(static_cast<double>(two.below / (2 * one * 0.2L)), 1.0, 1e-9);
    const std::string table = oddsTable("2d6r1!", two, false);
    EXPECT_TRUE(table.starts_with("2d6r1!:\n  <4  1.0204e-77%\n   4      4.0000% ##########\n"))
        << table;
    // Downwards, the other way round: fudge dice that explode on -1 keep every +2.
    const DiceOdds down = oddsOf("2dF!<0");
    EXPECT_EQ(down.outcomes.back().value.integer, 2);
    EXPECT_NEAR(static_cast<double>(down.outcomes.back().chance), 1.0 / 9, 1e-15);
    EXPECT_EQ(down.above, 0);
    EXPECT_GT(down.below, 0);
}

// The table's small print: chances below 0.0001% in scientific notation, the chance beyond
// the listed results of exploding dice on a line of its own, and no "-0.0000".
TEST(DiceOdds, TablesShowTinyChancesAndTheRest) {
    const std::string exploding = oddsTable("d6!", oddsOf("d6!"), false);
    // 43 is seven sixes and a one, 6^-8; above 94 are a 95 and sixteen sixes, 2 * 6^-16.
    EXPECT_NE(exploding.find("\n 43  5.9537e-05%\n"), std::string::npos) << exploding;
    EXPECT_NE(exploding.find("\n 94  3.5447e-11%\n>94  7.0894e-11%\nmean 4.2000, "),
              std::string::npos)
        << exploding;
    EXPECT_TRUE(oddsTable("d6-d6", oddsOf("d6-d6"), false)
                    .ends_with("\nmean 0.0000, standard deviation 2.4152, least -5, greatest 5\n"));
}

// Too much to work out is refused, and what is within reach is not.
TEST(DiceOdds, RefusesOnlyWhatIsTooMuch) {
    for (const std::string dice : {"d4294967296", "1000000d6", "3000d100kh5", "10001d2kh1"}) {
        try {
            oddsOf(dice);
            ADD_FAILURE() << dice;
        } catch (const CommandError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "too much to work out for the odds of '" + dice + "'");
            EXPECT_EQ(error.status, exitUsage);
        }
    }
    EXPECT_EQ(oddsOf("1000d6").outcomes.size(), 5001u);
    // A million dice with one result each: one result.
    for (const auto& [dice, value] : {std::pair<std::string, std::int64_t>{"1000000d1", 1'000'000},
                                      {"1000000d1*3-1", 2'999'999}}) {
        const DiceOdds one = oddsOf(dice);
        ASSERT_EQ(one.outcomes.size(), 1u) << dice;
        EXPECT_EQ(one.outcomes[0].value.integer, value) << dice;
        EXPECT_EQ(one.allWays, 1u) << dice;
    }
    EXPECT_EQ(oddsOf("d1000000").outcomes.size(), 1000000u);
    // Keeps among up to ten thousand dice: the lowest result has 2^-10000 of a chance.
    const DiceOdds many = oddsOf("10000d2kh1");
    ASSERT_EQ(many.outcomes.size(), 2u);
    EXPECT_NEAR(static_cast<double>(std::log2(many.outcomes[0].chance)), -10000, 1e-6);
}

// A million rolls of each form against its odds (chi-square, seeded): results merged into
// bins of at least 20 expected rolls, those beyond the listed ones into the end bins. The
// bound, df + 6 sqrt(2 df), is far out in the tail; a chance that is off by a few parts in
// a thousand for one result, or a face drawn one off, goes past it.
// One form a test, so that each stays within its time in the sanitizer build.
class MillionRolls : public testing::TestWithParam<const char*> {};

TEST_P(MillionRolls, HoldTheOdds) {
    constexpr int rolls = 1'000'000;
    const std::string dice = GetParam();
    const DiceExpression expression = readDiceExpression(dice);
    const DiceOdds odds = diceOdds(expression, dice);
    FairRandom random(FairRandom::keyFromSeed(1));
    const DiceDraw draw = [&random](std::uint64_t bound) { return random.draw(bound); };
    std::map<std::int64_t, int> seen;
    for (int roll = 0; roll < rolls; ++roll) {
        ++seen[rollDice(expression, draw, false).total];
    }
    // Bins: [first value, expected rolls, rolls seen].
    struct Bin {
        std::int64_t from;
        double expected;
        long seen;
    };
    std::vector<Bin> bins;
    double pending = static_cast<double>(odds.below) * rolls;
    std::int64_t from = INT64_MIN;
    for (const DiceOutcome& outcome : odds.outcomes) {
        pending += static_cast<double>(outcome.chance) * rolls;
        if (pending >= 20) {
            bins.push_back({from, pending, 0});
            pending = 0;
            from = outcome.value.integer + 1;
        }
    }
    ASSERT_FALSE(bins.empty()) << dice;
    bins.back().expected += pending + static_cast<double>(odds.above) * rolls;
    for (const auto& [value, count] : seen) {
        ASSERT_GE(value, odds.least.integer) << dice;
        ASSERT_LE(value, odds.greatest.integer) << dice;
        auto bin = std::upper_bound(bins.begin(), bins.end(), value,
                                    [](std::int64_t v, const Bin& b) { return v < b.from; });
        (bin == bins.begin() ? bin : bin - 1)->seen += count;
    }
    double chiSquare = 0;
    for (const Bin& bin : bins) {
        const double off = static_cast<double>(bin.seen) - bin.expected;
        chiSquare += off * off / bin.expected;
    }
    const double freedom = static_cast<double>(bins.size()) - 1;
    EXPECT_LT(chiSquare, freedom + 6 * std::sqrt(2 * freedom) + 1)
        << dice << ": " << bins.size() << " bins";
}

INSTANTIATE_TEST_SUITE_P(EveryForm, MillionRolls,
                         testing::Values("2d6", "4d6kh3", "2d20kl1", "5d8dh2", "4d6s1", "3d6d1",
                                         "3dF", "d%", "2d6+1d4-3", "d20-1d4", "3d6*10", "10d10>=8",
                                         "5d6>=5f1", "6d6=6", "d6!", "2d6!!", "3d10!10>=8",
                                         "d10!>=9", "4d6r1", "2d6ro<3", "4d6!!kh3", "6x2d6",
                                         "d6r1!", "dF!", "3d4!!>=7", "20-d6!", "20d20kh10"));

}  // namespace
