#include "dice/dice_odds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "command/command.h"
#include "dice/dice_roller.h"
#include "random/fair_random.h"

namespace {

DiceOdds oddsOf(const std::string& text) {
    return diceOdds(readDiceTree(text), text);
}

// The listed results and their counts of ways.
std::map<std::int64_t, std::uint64_t> waysOf(const DiceOdds& odds) {
    std::map<std::int64_t, std::uint64_t> ways;
    for (std::size_t index = 0; index < odds.outcomes.size(); ++index) {
        ways[odds.outcomes[index].value.integer] = static_cast<std::uint64_t>(odds.ways.at(index));
    }
    return ways;
}

// Trees as the parser makes them, built by hand.
DiceNode number(std::int64_t value) {
    DiceNode node;
    node.integer = value;
    return node;
}

DiceNode dice(std::int64_t count, std::int64_t sides, DiceModifiers modifiers = {},
              DiceFaces faces = DiceFaces::Numbered) {
    DiceNode node;
    node.kind = DiceNode::Kind::Dice;
    node.faces = faces;
    node.modifiers = std::move(modifiers);
    node.operands.push_back(number(count));
    if (faces == DiceFaces::Numbered) {
        node.operands.push_back(number(sides));
    }
    return node;
}

bool wholeOperands(const DiceNode& node) {
    return std::all_of(node.operands.begin(), node.operands.end(),
                       [](const DiceNode& operand) { return operand.whole; });
}

DiceNode apply(DiceNode::Kind kind, DiceNode a, DiceNode b) {
    DiceNode node;
    node.kind = kind;
    node.operands = {std::move(a), std::move(b)};
    node.whole = kind != DiceNode::Kind::Divide && wholeOperands(node);
    return node;
}

DiceNode call(DiceFunction function, DiceNode a) {
    DiceNode node;
    node.kind = DiceNode::Kind::Function;
    node.function = function;
    node.operands = {std::move(a)};
    node.whole = function == DiceFunction::Ceil || function == DiceFunction::Floor ||
                 function == DiceFunction::Round || function == DiceFunction::Sign ||
                 (function == DiceFunction::Abs && node.operands[0].whole);
    return node;
}

DiceNode call(DiceFunction function, DiceNode a, DiceNode b) {
    DiceNode node = apply(DiceNode::Kind::Function, std::move(a), std::move(b));
    node.function = function;
    node.whole = function != DiceFunction::Pow && wholeOperands(node);
    return node;
}

DiceNode group(std::vector<DiceNode> parts, DiceModifiers modifiers = {}) {
    DiceNode node;
    node.kind = DiceNode::Kind::Group;
    node.operands = std::move(parts);
    node.modifiers = std::move(modifiers);
    node.whole = wholeOperands(node) || node.modifiers.success || node.modifiers.failure;
    return node;
}

DiceOdds treeOdds(DiceNode root) {
    DiceTree tree;
    tree.root = std::move(root);
    return diceOdds(tree, "tree");
}

// Each listed row's result as the table prints it, with its chance.
std::vector<std::pair<std::string, long double>> rowsOf(const DiceOdds& odds) {
    const std::string table = oddsTable("t", odds, false);
    std::vector<std::pair<std::string, long double>> rows;
    std::size_t at = table.find('\n') + 1;
    for (const DiceOutcome& outcome : odds.outcomes) {
        const std::size_t from = table.find_first_not_of(' ', at);
        rows.emplace_back(table.substr(from, table.find(' ', from) - from), outcome.chance);
        at = table.find('\n', at) + 1;
    }
    return rows;
}

// The rows' results and their chances as ways out of all.
void expectRows(const DiceOdds& odds, const std::vector<std::pair<std::string, int>>& ways, int all,
                const std::string& what) {
    const auto rows = rowsOf(odds);
    ASSERT_EQ(rows.size(), ways.size()) << what;
    // The least and greatest are the first and last results that are numbers.
    const std::size_t numbers = rows.back().first == "NaN" ? rows.size() - 1 : rows.size();
    EXPECT_EQ(formatDiceValue(odds.least), rows.front().first) << what;
    EXPECT_EQ(formatDiceValue(odds.greatest), rows[numbers - 1].first) << what;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index].first, ways[index].first) << what;
        EXPECT_NEAR(static_cast<double>(rows[index].second),
                    static_cast<double>(ways[index].second) / all, 1e-15)
            << what << " " << rows[index].first;
    }
}

DiceTest test(DiceTest::Kind kind, std::int64_t value) {
    DiceTest made;
    made.kind = kind;
    made.value = value;
    return made;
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

// Tables worked out by hand for the language's forms: arithmetic, functions, results that
// are not whole as a roll prints them, min and max, fudge dice of both kinds.
TEST(DiceOdds, TheLanguageAgreesWithTablesWorkedOutByHand) {
    using Kind = DiceNode::Kind;
    using F = DiceFunction;
    DiceModifiers least3, most3;
    least3.least = 3;
    most3.most = 3;
    const struct {
        const char* what;
        DiceNode tree;
        int all;
        std::vector<std::pair<std::string, int>> ways;
    } cases[] = {
        {"d6/2",
         apply(Kind::Divide, dice(1, 6), number(2)),
         6,
         {{"0.5", 1}, {"1", 1}, {"1.5", 1}, {"2", 1}, {"2.5", 1}, {"3", 1}}},
        // Exact halves of hundredths round away from zero, by the binary value.
        {"d8/8",
         apply(Kind::Divide, dice(1, 8), number(8)),
         8,
         {{"0.13", 1},
          {"0.25", 1},
          {"0.38", 1},
          {"0.5", 1},
          {"0.63", 1},
          {"0.75", 1},
          {"0.88", 1},
          {"1", 1}}},
        {"-d8/8",
         apply(Kind::Divide, apply(Kind::Subtract, number(0), dice(1, 8)), number(8)),
         8,
         {{"-1", 1},
          {"-0.88", 1},
          {"-0.75", 1},
          {"-0.63", 1},
          {"-0.5", 1},
          {"-0.38", 1},
          {"-0.25", 1},
          {"-0.13", 1}}},
        // Results that print alike are one row: 1/300 to 4/300 print 0.
        {"d300/300", apply(Kind::Divide, dice(1, 300), number(300)), 300, {}},
        // A sum of a value that is not whole and a whole one.
        {"d2/2+d2",
         apply(Kind::Add, apply(Kind::Divide, dice(1, 2), number(2)), dice(1, 2)),
         4,
         {{"1.5", 1}, {"2", 1}, {"2.5", 1}, {"3", 1}}},
        {"d2-d2/2",
         apply(Kind::Subtract, dice(1, 2), apply(Kind::Divide, dice(1, 2), number(2))),
         4,
         {{"0", 1}, {"0.5", 1}, {"1", 1}, {"1.5", 1}}},
        {"d3/3",
         apply(Kind::Divide, dice(1, 3), number(3)),
         3,
         {{"0.33", 1}, {"0.67", 1}, {"1", 1}}},
        {"d15%2", apply(Kind::Modulo, dice(1, 15), number(2)), 15, {{"0", 7}, {"1", 8}}},
        {"d6%-4",
         apply(Kind::Modulo, dice(1, 6), number(-4)),
         6,
         {{"-3", 2}, {"-2", 2}, {"-1", 1}, {"0", 1}}},
        // A base of -1 to an odd power is -1.
        {"(d3-2)^3",
         apply(Kind::Power, apply(Kind::Subtract, dice(1, 3), number(2)), number(3)),
         3,
         {{"-1", 1}, {"0", 1}, {"1", 1}}},
        {"(d3-2)^2",
         apply(Kind::Power, apply(Kind::Subtract, dice(1, 3), number(2)), number(2)),
         3,
         {{"0", 1}, {"1", 2}}},
        // Values far apart are held one by one, not on a lattice.
        {"d3^20",
         apply(Kind::Power, dice(1, 3), number(20)),
         3,
         {{"1", 1}, {"1048576", 1}, {"3486784401", 1}}},
        {"d4^2",
         apply(Kind::Power, dice(1, 4), number(2)),
         4,
         {{"1", 1}, {"4", 1}, {"9", 1}, {"16", 1}}},
        {"(2d2+3)*2",
         apply(Kind::Multiply, apply(Kind::Add, dice(2, 2), number(3)), number(2)),
         4,
         {{"10", 1}, {"12", 2}, {"14", 1}}},
        {"d2*(5+d3)",
         apply(Kind::Multiply, dice(1, 2), apply(Kind::Add, number(5), dice(1, 3))),
         6,
         {{"6", 1}, {"7", 1}, {"8", 1}, {"12", 1}, {"14", 1}, {"16", 1}}},
        {"abs(d6-4)",
         call(F::Abs, apply(Kind::Subtract, dice(1, 6), number(4))),
         6,
         {{"0", 1}, {"1", 2}, {"2", 2}, {"3", 1}}},
        {"round(d4/2)",
         call(F::Round, apply(Kind::Divide, dice(1, 4), number(2))),
         4,
         {{"1", 2}, {"2", 2}}},
        {"round(-d4/2)",
         call(F::Round,
              apply(Kind::Divide, apply(Kind::Subtract, number(0), dice(1, 4)), number(2))),
         4,
         {{"-2", 2}, {"-1", 2}}},
        {"floor(d6/4)",
         call(F::Floor, apply(Kind::Divide, dice(1, 6), number(4))),
         6,
         {{"0", 3}, {"1", 3}}},
        {"ceil(d6/4)",
         call(F::Ceil, apply(Kind::Divide, dice(1, 6), number(4))),
         6,
         {{"1", 4}, {"2", 2}}},
        {"sign(d3-2)",
         call(F::Sign, apply(Kind::Subtract, dice(1, 3), number(2))),
         3,
         {{"-1", 1}, {"0", 1}, {"1", 1}}},
        {"sqrt(d4)", call(F::Sqrt, dice(1, 4)), 4, {{"1", 1}, {"1.41", 1}, {"1.73", 1}, {"2", 1}}},
        // Roots of negative numbers are NaN, listed last.
        {"sqrt(d6-4)",
         call(F::Sqrt, apply(Kind::Subtract, dice(1, 6), number(4))),
         6,
         {{"0", 1}, {"1", 1}, {"1.41", 1}, {"NaN", 3}}},
        {"1/(d3-1)",
         apply(Kind::Divide, number(1), apply(Kind::Subtract, dice(1, 3), number(1))),
         3,
         {{"0.5", 1}, {"1", 1}, {"Infinity", 1}}},
        {"max(d4,d6)",
         call(F::Max, dice(1, 4), dice(1, 6)),
         24,
         {{"1", 1}, {"2", 3}, {"3", 5}, {"4", 7}, {"5", 4}, {"6", 4}}},
        {"min(d2,d3)", call(F::Min, dice(1, 2), dice(1, 3)), 6, {{"1", 4}, {"2", 2}}},
        {"pow(d2,3)", call(F::Pow, dice(1, 2), number(3)), 2, {{"1", 1}, {"8", 1}}},
        // What is no number ranks lowest in a roll group's keeps.
        {"{sqrt(d4-3), d2}kh1",
         group({call(F::Sqrt, apply(Kind::Subtract, dice(1, 4), number(3))), dice(1, 2)},
               [] {
                   DiceModifiers best;
                   best.keeps = {{DiceKeep::Rule::KeepHighest, 1}};
                   return best;
               }()),
         8,
         {{"1", 4}, {"2", 4}}},
        {"d6min3", dice(1, 6, least3), 6, {{"3", 3}, {"4", 1}, {"5", 1}, {"6", 1}}},
        {"2d4max3", dice(2, 4, most3), 16, {{"2", 1}, {"3", 2}, {"4", 5}, {"5", 4}, {"6", 4}}},
        {"dF.1", dice(1, 0, {}, DiceFaces::FudgeOne), 6, {{"-1", 1}, {"0", 4}, {"1", 1}}},
        {"2dF.1",
         dice(2, 0, {}, DiceFaces::FudgeOne),
         36,
         {{"-2", 1}, {"-1", 8}, {"0", 18}, {"1", 8}, {"2", 1}}},
        {"dF.2", dice(1, 0, {}, DiceFaces::Fudge), 3, {{"-1", 1}, {"0", 1}, {"1", 1}}},
        // Dice of a rolled number: a d4 of d6 (each of 1 to 4 dice a quarter).
        {"(1d2)d2",
         apply(Kind::Add, number(0),
               [] {
                   DiceNode node = dice(1, 2);
                   node.operands[0] = dice(1, 2);
                   return node;
               }()),
         8,
         {{"1", 2}, {"2", 3}, {"3", 2}, {"4", 1}}},
    };
    for (const auto& test : cases) {
        const DiceOdds odds = treeOdds(test.tree);
        if (test.ways.empty()) {
            continue;
        }
        std::vector<std::pair<std::string, int>> listed;
        for (const auto& row : test.ways) {
            if (row.second != 0) {
                listed.push_back(row);
            }
        }
        expectRows(odds, listed, test.all, test.what);
    }
    // d300/300: 1 to 4 print 0, 5 (0.01666...) to 7 print 0.02 ... and 300 prints 1.
    const auto rows = rowsOf(treeOdds(apply(Kind::Divide, dice(1, 300), number(300))));
    ASSERT_EQ(rows.size(), 101u);
    EXPECT_EQ(rows.front().first, "0");
    EXPECT_NEAR(static_cast<double>(rows.front().second), 1.0 / 300, 1e-15);
    EXPECT_EQ(rows[1].first, "0.01");
    EXPECT_NEAR(static_cast<double>(rows[1].second), 3.0 / 300, 1e-15);
    EXPECT_EQ(rows.back().first, "1");
    // Over a million products, merged as they come: 12 is 1x12, 2x6, 3x4, 4x3, 6x2, 12x1.
    const DiceOdds products = treeOdds(apply(Kind::Multiply, dice(1, 1200), dice(1, 1000)));
    EXPECT_EQ(products.allWays, DiceWays{1'200'000});
    const auto productWays = waysOf(products);
    EXPECT_EQ(productWays.at(12), 6u);
    EXPECT_EQ(productWays.at(1'200'000), 1u);
    EXPECT_EQ(productWays.at(997 * 2), 2u);  // 2x997 and 997x2 only
    std::uint64_t all = 0;
    for (const auto& [value, ways] : productWays) {
        all += ways;
    }
    EXPECT_EQ(all, 1'200'000u);
    // The table's last line for results that are not whole.
    const DiceOdds half = treeOdds(apply(Kind::Divide, dice(1, 6), number(2)));
    EXPECT_TRUE(oddsTable("d6/2", half, false)
                    .ends_with("\nmean 1.7500, standard deviation 0.8539, least 0.5, greatest 3\n"))
        << oddsTable("d6/2", half, false);
    EXPECT_EQ(static_cast<std::uint64_t>(half.allWays), 6u);
    // Endless and undefined results: the mean of those that are numbers, or none.
    const std::string endless = oddsTable(
        "t", treeOdds(apply(Kind::Divide, number(1), apply(Kind::Subtract, dice(1, 3), number(1)))),
        false);
    EXPECT_TRUE(endless.ends_with(
        "\nmean Infinity, standard deviation NaN, least 0.5, greatest Infinity\n"))
        << endless;
    const std::string undefined = oddsTable(
        "t", treeOdds(call(F::Sqrt, apply(Kind::Subtract, number(0), dice(1, 4)))), false);
    EXPECT_TRUE(
        undefined.ends_with("\nmean NaN, standard deviation NaN, least NaN, greatest NaN\n"))
        << undefined;
}

// Every roll of independent dice of these sides, counted by the value it gives.
std::map<std::int64_t, std::uint64_t> everyRoll(
    const std::vector<int>& sides,
    const std::function<std::int64_t(const std::vector<int>&)>& value) {
    std::map<std::int64_t, std::uint64_t> counted;
    std::vector<int> faces(sides.size(), 1);
    for (;;) {
        ++counted[value(faces)];
        std::size_t die = 0;
        while (die < faces.size() && faces[die] == sides[die]) {
            faces[die++] = 1;
        }
        if (die == faces.size()) {
            return counted;
        }
        ++faces[die];
    }
}

DiceModifiers keeping(std::vector<DiceKeep> keeps) {
    DiceModifiers modifiers;
    modifiers.keeps = std::move(keeps);
    return modifiers;
}

// The faces from the highest, the earlier of equal ones first, as --separate ranks them.
std::vector<std::pair<int, int>> ranked(const std::vector<int>& faces,
                                        const std::vector<int>& signs) {
    std::vector<std::pair<int, int>> order;
    for (std::size_t die = 0; die < faces.size(); ++die) {
        order.emplace_back(faces[die], signs[die]);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    return order;
}

// Roll groups, keeps of two rules and success counts of kept dice against every roll
// counted one by one.
TEST(DiceOdds, GroupsAndKeepsAgreeWithEveryRollCounted) {
    using Kind = DiceNode::Kind;
    using Rule = DiceKeep::Rule;
    DiceModifiers aboveThree;
    aboveThree.success = test(DiceTest::Kind::Above, 3);
    DiceModifiers nineOrMore;
    nineOrMore.success = test(DiceTest::Kind::AtLeast, 9);
    DiceModifiers bestThreeFivesUp = keeping({{Rule::KeepHighest, 3}});
    bestThreeFivesUp.success = test(DiceTest::Kind::AtLeast, 5);
    bestThreeFivesUp.failure = test(DiceTest::Kind::Equal, 1);
    const auto sumOf = [](const std::vector<std::pair<int, int>>& order, std::size_t first,
                          std::size_t end) {
        std::int64_t sum = 0;
        for (std::size_t rank = first; rank < end && rank < order.size(); ++rank) {
            sum += order[rank].first * order[rank].second;
        }
        return sum;
    };
    const struct {
        const char* what;
        DiceNode tree;
        std::vector<int> sides;
        std::function<std::int64_t(const std::vector<int>&)> value;
    } cases[] = {
        {"{d4, d6}k1",
         group({dice(1, 4), dice(1, 6)}, keeping({{Rule::KeepHighest, 1}})),
         {4, 6},
         [](const std::vector<int>& f) { return std::max(f[0], f[1]); }},
        // The middle part of three: kl2 and dl1 together.
        {"{d4, 2d3, d6}kl2dl1",
         group({dice(1, 4), dice(2, 3), dice(1, 6)},
               keeping({{Rule::KeepLowest, 2}, {Rule::DropLowest, 1}})),
         {4, 3, 3, 6},
         [](const std::vector<int>& f) {
             std::vector<int> parts{f[0], f[1] + f[2], f[3]};
             std::sort(parts.begin(), parts.end());
             return parts[1];
         }},
        {"{d4, d6}>3",
         group({dice(1, 4), dice(1, 6)}, aboveThree),
         {4, 6},
         [](const std::vector<int>& f) { return (f[0] > 3 ? 1 : 0) + (f[1] > 3 ? 1 : 0); }},
        {"{d4, d6}k1>3",
         [&] {
             DiceModifiers both = aboveThree;
             both.keeps = {{Rule::KeepHighest, 1}};
             return group({dice(1, 4), dice(1, 6)}, both);
         }(),
         {4, 6},
         [](const std::vector<int>& f) { return std::max(f[0], f[1]) > 3 ? 1 : 0; }},
        // One part: its value is tested.
        {"{3d4+1}>=9",
         group({apply(Kind::Add, dice(3, 4), number(1))}, nineOrMore),
         {4, 4, 4},
         [](const std::vector<int>& f) { return f[0] + f[1] + f[2] + 1 >= 9 ? 1 : 0; }},
        // One part and keeps: the dice of its groups in one pool, the number aside.
        {"{2d4+d6+1}k2",
         group({apply(Kind::Add, apply(Kind::Add, dice(2, 4), dice(1, 6)), number(1))},
               keeping({{Rule::KeepHighest, 2}})),
         {4, 4, 6},
         [&](const std::vector<int>& f) {
             return sumOf(ranked(f, {1, 1, 1}), 0, 2) + 1;
         }},
        {"{2d4-d6}k2",
         group({apply(Kind::Subtract, dice(2, 4), dice(1, 6))}, keeping({{Rule::KeepHighest, 2}})),
         {4, 4, 6},
         [&](const std::vector<int>& f) {
             return sumOf(ranked(f, {1, 1, -1}), 0, 2);
         }},
        // Fudge dice in the pool: faces -1 to 1.
        {"{2dF+d4}k2",
         group({apply(Kind::Add, dice(2, 0, {}, DiceFaces::Fudge), dice(1, 4))},
               keeping({{Rule::KeepHighest, 2}})),
         {3, 3, 4},
         [&](const std::vector<int>& f) {
             return sumOf(ranked({f[0] - 2, f[1] - 2, f[2]}, {1, 1, 1}), 0, 2);
         }},
        {"3d10k1dh1",
         dice(3, 10, keeping({{Rule::KeepHighest, 1}, {Rule::DropHighest, 1}})),
         {10, 10, 10},
         [](const std::vector<int>&) { return 0; }},
        {"5d4dh1dl2",
         dice(5, 4, keeping({{Rule::DropHighest, 1}, {Rule::DropLowest, 2}})),
         {4, 4, 4, 4, 4},
         [&](const std::vector<int>& f) {
             return sumOf(ranked(f, {1, 1, 1, 1, 1}), 1, 3);
         }},
        {"5d4kh3kl2",
         dice(5, 4, keeping({{Rule::KeepHighest, 3}, {Rule::KeepLowest, 3}})),
         {4, 4, 4, 4, 4},
         [&](const std::vector<int>& f) {
             return sumOf(ranked(f, {1, 1, 1, 1, 1}), 2, 3);
         }},
        // The kept dice are counted: a success for 5 or 6, a failure for a 1.
        {"4d6kh3>=5f1",
         dice(4, 6, bestThreeFivesUp),
         {6, 6, 6, 6},
         [&](const std::vector<int>& f) {
             const auto order = ranked(f, {1, 1, 1, 1});
             std::int64_t score = 0;
             for (std::size_t rank = 0; rank < 3; ++rank) {
                 score += (order[rank].first >= 5 ? 1 : 0) - (order[rank].first == 1 ? 1 : 0);
             }
             return score;
         }},
    };
    for (const auto& test : cases) {
        const DiceOdds odds = treeOdds(test.tree);
        EXPECT_EQ(waysOf(odds), everyRoll(test.sides, test.value)) << test.what;
    }
}

// Unique dice, penetrating dice and keeps over exploding dice, against their chances worked
// out by hand.
TEST(DiceOdds, UniquePenetratingAndExplodingKeepsFollowTheirChances) {
    using Rule = DiceKeep::Rule;
    const auto chances = [](const DiceOdds& odds) {
        std::map<std::int64_t, long double> by;
        for (const DiceOutcome& outcome : odds.outcomes) {
            by[outcome.value.integer] = outcome.chance;
        }
        return by;
    };
    // 4d6u: every 4 different faces in order alike, the 360 of them (a repeat only after a
    // hundred rolls again, far below 10^-12).
    DiceModifiers unique;
    unique.unique = true;
    const auto four = chances(treeOdds(dice(4, 6, unique)));
    const auto distinct = everyRoll({6, 6, 6, 6}, [](const std::vector<int>& f) -> std::int64_t {
        const std::set<int> faces(f.begin(), f.end());
        return faces.size() == 4 ? f[0] + f[1] + f[2] + f[3] : -1;
    });
    for (const auto& [sum, ways] : distinct) {
        if (sum >= 0) {
            EXPECT_NEAR(static_cast<double>(four.at(sum)), ways / 360.0, 1e-13) << sum;
        }
    }
    EXPECT_LT(static_cast<double>(four.at(4 + 0 * 1)), 1e-28);
    // 2d10uo: the second die rolled again once when it repeats the first.
    DiceModifiers once = unique;
    once.uniqueOnce = true;
    const auto two = chances(treeOdds(dice(2, 10, once)));
    for (int sum = 2; sum <= 20; ++sum) {
        long double expected = 0;
        for (int a = 1; a <= 10; ++a) {
            const int b = sum - a;
            if (b >= 1 && b <= 10) {
                expected += (a == b ? 0.01L : 0.11L) / 10;
            }
        }
        EXPECT_NEAR(static_cast<double>(two.at(sum)), static_cast<double>(expected), 1e-15) << sum;
    }
    // d6!p: 1 to 5 a sixth each; a 6 and then a roll that counts one less.
    DiceModifiers penetrating;
    penetrating.explosion = DiceModifiers::Explosion::Compounding;
    penetrating.penetrating = true;
    penetrating.explodeOn = test(DiceTest::Kind::Equal, 6);
    const auto pen = chances(treeOdds(dice(1, 6, penetrating)));
    EXPECT_NEAR(static_cast<double>(pen.at(5)), 1.0 / 6, 1e-15);
    EXPECT_NEAR(static_cast<double>(pen.at(6)), 1.0 / 36, 1e-15);
    EXPECT_NEAR(static_cast<double>(pen.at(10)), 1.0 / 36, 1e-15);
    EXPECT_NEAR(static_cast<double>(pen.at(11)), 1.0 / 216, 1e-15);
    EXPECT_NEAR(static_cast<double>(pen.at(15)), 1.0 / 216, 1e-15);
    EXPECT_NEAR(static_cast<double>(pen.at(16)), 1.0 / 1296, 1e-15);
    // Each roll a die of its own: of two d10!, the highest roll is a 10 when either first
    // roll is; the lowest is the lower of the two rolls that stopped, 1 to 9.
    DiceModifiers exploding;
    exploding.explosion = DiceModifiers::Explosion::Exploding;
    exploding.explodeOn = test(DiceTest::Kind::Equal, 10);
    DiceModifiers highest = exploding, lowest = exploding;
    highest.keeps = {{Rule::KeepHighest, 1}};
    lowest.keeps = {{Rule::KeepLowest, 1}};
    const auto high = chances(treeOdds(dice(2, 10, highest)));
    const auto low = chances(treeOdds(dice(2, 10, lowest)));
    for (int face = 1; face <= 9; ++face) {
        EXPECT_NEAR(static_cast<double>(high.at(face)), (2 * face - 1) / 100.0, 1e-13) << face;
        EXPECT_NEAR(static_cast<double>(low.at(face)), (2 * (10 - face) - 1) / 81.0, 1e-13) << face;
    }
    EXPECT_NEAR(static_cast<double>(high.at(10)), 0.19, 1e-13);
    EXPECT_EQ(low.count(10), 0u);
    // The two best rolls of 2d10!: 20 when a die shows 10 twice or both show a 10 first.
    DiceModifiers bestTwo = exploding;
    bestTwo.keeps = {{Rule::KeepHighest, 2}};
    const auto best = chances(treeOdds(dice(2, 10, bestTwo)));
    EXPECT_NEAR(static_cast<double>(best.at(20)), 1 - 0.9 * 0.9 - 2 * 0.1 * 0.9 * 0.9, 1e-13);
    EXPECT_NEAR(static_cast<double>(best.at(2)), 0.01, 1e-13);
    // Exploding on a face between others (a 2 of d4): of 2d4!=2, the best two of all rolls,
    // against every pair of chains of 2s and the rolls that stopped them, to 2s of 4^-30.
    DiceModifiers onTwo;
    onTwo.explosion = DiceModifiers::Explosion::Exploding;
    onTwo.explodeOn = test(DiceTest::Kind::Equal, 2);
    for (const auto& [rule, kept] :
         {std::pair{Rule::KeepHighest, 2}, {Rule::KeepLowest, 2}, {Rule::DropLowest, 1}}) {
        DiceModifiers modifiers = onTwo;
        modifiers.keeps = {{rule, static_cast<std::uint64_t>(kept)}};
        std::map<std::int64_t, long double> expected;
        for (int twos = 0; twos < 60; ++twos) {
            // Ways for the two dice to share twos 2s: twos + 1.
            const long double chains = (twos + 1) * std::pow(0.25L, twos + 2);
            for (const int x : {1, 3, 4}) {
                for (const int y : {1, 3, 4}) {
                    std::vector<int> rolls(static_cast<std::size_t>(twos), 2);
                    rolls.push_back(x);
                    rolls.push_back(y);
                    std::sort(rolls.rbegin(), rolls.rend());
                    const std::size_t n = rolls.size();
                    std::int64_t sum = 0;
                    for (std::size_t rank = 0; rank < n; ++rank) {
                        const bool keptHere = rule == Rule::KeepHighest  ? rank < 2
                                              : rule == Rule::KeepLowest ? rank >= n - 2
                                                                         : rank < n - 1;
                        sum += keptHere ? rolls[rank] : 0;
                    }
                    expected[sum] += chains;
                }
            }
        }
        const DiceOdds odds = treeOdds(dice(2, 4, modifiers));
        const auto got = chances(odds);
        // Those beyond the listed results are the ">" line's.
        long double beyond = 0;
        for (const auto& [sum, chance] : expected) {
            if (sum > odds.outcomes.back().value.integer) {
                beyond += chance;
            } else {
                EXPECT_NEAR(static_cast<double>(got.count(sum) ? got.at(sum) : 0),
                            static_cast<double>(chance), 1e-14)
                    << static_cast<int>(rule) << " " << sum;
            }
        }
        EXPECT_NEAR(static_cast<double>(odds.above), static_cast<double>(beyond), 1e-14);
    }
    // Two keeps of penetrating dice whose ranks meet only without explosions: the lower of
    // two dice that stopped at once, else nothing kept.
    DiceModifiers apart;
    apart.explosion = DiceModifiers::Explosion::Exploding;
    apart.penetrating = true;
    apart.explodeOn = test(DiceTest::Kind::Equal, 6);
    apart.keeps = {{Rule::KeepHighest, 2}, {Rule::KeepLowest, 1}};
    const auto lower = chances(treeOdds(dice(2, 6, apart)));
    EXPECT_NEAR(static_cast<double>(lower.at(0)), 11.0 / 36, 1e-13);
    for (int face = 1; face <= 5; ++face) {
        EXPECT_NEAR(static_cast<double>(lower.at(face)), (11 - 2 * face) / 36.0, 1e-13) << face;
    }
    // The least and greatest of kept exploding dice, at the limits of their explosions: all
    // rolls of 4d6!d1 sixes but the one dropped, 404 - 1 of them.
    for (const auto& [dice, least, greatest] :
         {std::tuple<std::string, std::int64_t, std::int64_t>{"5d10!k2", 2, 20},
          {"4d6!d1", 3, 6 * 403},
          {"4d6!!kh3", 3, 3 * 606},
          {"2d6!pk1", 1, 6}}) {
        const DiceOdds odds = oddsOf(dice);
        EXPECT_EQ(odds.least.integer, least) << dice;
        EXPECT_EQ(odds.greatest.integer, greatest) << dice;
    }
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
    for (const std::string dice :
         {"d4294967296", "1000000d6", "3000d100kh5", "10001d2kh1", "20d20*20d20*20d20", "30d6u"}) {
        try {
            oddsOf(dice);
            ADD_FAILURE() << dice;
        } catch (const CommandError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "too much to work out for the odds of '" + dice + "'");
            EXPECT_EQ(error.status, exitUsage);
        }
    }
    // A pool of a roll group's one part takes only plain groups added and subtracted.
    for (const std::string dice : {"{2d6*2}k1", "{2d6!+d4}k1", "{4d6kh3+d4}k1", "{(1d4)d6}k1"}) {
        try {
            oddsOf(dice);
            ADD_FAILURE() << dice;
        } catch (const CommandError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("no odds for '" + dice + "': "))
                << error.what();
            EXPECT_EQ(error.status, exitUsage);
        }
    }
    EXPECT_EQ(oddsOf("{2d6!!-d4+3}k1").least.integer, -4 + 3);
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
    const DiceTree tree = readDiceTree(dice);
    const DiceOdds odds = diceOdds(tree, dice);
    FairRandom random(FairRandom::keyFromSeed(1));
    FairDiceSource source(random);
    // Each roll's row: a whole result by its value (those beyond the listed ones to the
    // ends), another by how it prints.
    std::map<std::string, std::size_t> rowOf;
    for (std::size_t row = 0; row < odds.outcomes.size(); ++row) {
        rowOf[formatDiceValue(odds.outcomes[row].value)] = row;
    }
    std::vector<long> seen(odds.outcomes.size(), 0);
    for (int roll = 0; roll < rolls; ++roll) {
        const DiceValue value = rollDiceTree(tree, source, nullptr);
        if (value.whole) {
            ASSERT_TRUE(odds.least.whole && odds.greatest.whole) << dice;
            ASSERT_GE(value.integer, odds.least.integer) << dice;
            ASSERT_LE(value.integer, odds.greatest.integer) << dice;
            const auto after = std::upper_bound(
                odds.outcomes.begin(), odds.outcomes.end(), value.integer,
                [](std::int64_t v, const DiceOutcome& o) { return v < o.value.integer; });
            ++seen[after == odds.outcomes.begin()
                       ? 0
                       : static_cast<std::size_t>(after - odds.outcomes.begin() - 1)];
        } else {
            const auto row = rowOf.find(formatDiceValue(value));
            ASSERT_NE(row, rowOf.end()) << dice << ": " << formatDiceValue(value);
            ++seen[row->second];
        }
    }
    // Bins of rows: expected rolls, rolls seen.
    struct Bin {
        double expected = 0;
        long seen = 0;
    };
    std::vector<Bin> bins;
    Bin pending{static_cast<double>(odds.below) * rolls, 0};
    for (std::size_t row = 0; row < odds.outcomes.size(); ++row) {
        pending.expected += static_cast<double>(odds.outcomes[row].chance) * rolls;
        pending.seen += seen[row];
        if (pending.expected >= 20) {
            bins.push_back(pending);
            pending = {};
        }
    }
    ASSERT_FALSE(bins.empty()) << dice;
    bins.back().expected += pending.expected + static_cast<double>(odds.above) * rolls;
    bins.back().seen += pending.seen;
    double chiSquare = 0;
    for (const Bin& bin : bins) {
        const double off = static_cast<double>(bin.seen) - bin.expected;
        chiSquare += off * off / bin.expected;
    }
    const double freedom = static_cast<double>(bins.size()) - 1;
    EXPECT_LT(chiSquare, freedom + 6 * std::sqrt(2 * freedom) + 1)
        << dice << ": " << bins.size() << " bins";
}

INSTANTIATE_TEST_SUITE_P(
    EveryForm, MillionRolls,
    testing::Values("2d6", "4d6kh3", "2d20kl1", "5d8dh2", "4d6s1", "3d6d1", "3dF", "d%",
                    "2d6+1d4-3", "d20-1d4", "3d6*10", "10d10>=8", "5d6>=5f1", "6d6=6", "d6!",
                    "2d6!!", "3d10!10>=8", "d10!>=9", "4d6r1", "2d6ro<3", "4d6!!kh3", "6x2d6",
                    "d6r1!", "dF!", "3d4!!>=7", "20-d6!", "20d20kh10",
                    // The language's forms.
                    "{4d6, 2d10, d4}", "{4d6,2d10}k1", "{3d20+5}>40", "{4d6+2d8}k2",
                    "{2d6, d8, 3}kh2dl1", "{2d6, d8}>5", "(2d6+3)*2", "1d6+2*3", "4d8*(5+2d10)",
                    "2d10/d20", "d15%2", "3d20^4", "(4-2)d10", "3d(2*6)", "(1d4)d6", "1d20+-5",
                    "round(4d10/3)", "floor(2d6/4)", "abs(4d10-25)", "min(4d6, 2d10)",
                    "max(2d6, d12)", "sqrt(3d6)", "2d20cs", "4d6sd", "4d6min3", "4d6max3", "2d6!p",
                    "2d6!!p", "4d10!p<=3", "2d10u", "2d10uo", "4d6u", "dF.1", "4dF.2", "5d10!k2",
                    "4d6!d1", "3d10k1dh1", "4d10dh1dl2", "2d6<>4", "2d6!<>4", "d6r", "d6ro", "7",
                    "4d6kh3>=5", "3d6!<3kh2", "2d6!pk1", "5d10!pk2", "2d6!pd1", "4d6!u", "3d6!!u",
                    "6d6u>=4", "{5d6!, 3d10!}k1", "4d10!>=9kl2", "{2d4-d6}kl1", "{3d4-2d4}dh2",
                    "{2d6-d6}k2", "4d6r1u", "3d6min2u", "5d6uo>3", "3d6!=3dl1", "5d10!=5k2",
                    "{sqrt(d6-3), d4/2}kl1", "{sqrt(d6-3), d4/2, d4-4}kh2"));

}  // namespace

namespace {

// A sum of independent parts counts its ways as the parts' ways multiplied, pair by pair,
// whether each part reads the same from either end (2d6, d4) or not (2d6kh1, d6-d4kh1): a
// symmetric part added to one that is not makes a sum that is not.
TEST(DiceOdds, SumsOfPartsSymmetricOrNotCountTheirPairs) {
    const struct {
        const char* left;
        const char* right;
    } cases[] = {
        {"2d6", "2d6kh1"}, {"2d6kh1", "2d6"}, {"d4", "3d6kl1"}, {"2d6", "d4"}, {"2d6kh1", "2d8kl1"},
    };
    for (const auto& c : cases) {
        const auto left = waysOf(oddsOf(c.left));
        const auto right = waysOf(oddsOf(c.right));
        std::map<std::int64_t, std::uint64_t> expected;
        for (const auto& [a, waysA] : left) {
            for (const auto& [b, waysB] : right) {
                expected[a + b] += waysA * waysB;
            }
        }
        const std::string sum = std::string(c.left) + "+" + c.right;
        EXPECT_EQ(waysOf(oddsOf(sum)), expected) << sum;
    }
}

}  // namespace
