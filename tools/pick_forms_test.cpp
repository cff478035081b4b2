/*
 * Checks the range and weighted forms of pick on a scripted console with a generator keyed by a
 * seed, so that each run draws the same. The helpers range and weighted turn one call into the
 * text it printed, linesOf cuts that into results, and refusal turns a thrown CommandError into a
 * value to compare. Results that depend on chance are held to a band around the expected count,
 * the others to exact values.
 */
#include "tools/pick_forms.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command/command.h"
#include "testing/scripted_dialogue.h"

namespace {

// Each end is dropped and a last piece without one still counts as a line, so the lines alone do
// not show that the final end was printed.
std::vector<std::string> linesOf(const std::string& text, char end = '\n') {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line, end);) {
        lines.push_back(line);
    }
    return lines;
}

std::string range(const std::string& text, std::uint64_t count, bool repeat = false,
                  std::uint64_t seed = 0, char end = '\n') {
    ScriptedDialogue dialogue("");
    dialogue.fair = FairRandom(FairRandom::keyFromSeed(seed));
    printRangeNumbers(dialogue.console, dialogue.fair, parseRange(text), count, repeat, end);
    return dialogue.text();
}

struct Refusal {
    std::string complaint;
    int status;
};

// A run that throws nothing gives an empty complaint and status 0; an exception of another type
// passes through and fails the test.
template <typename Run>
Refusal refusal(Run run) {
    try {
        run();
    } catch (const CommandError& error) {
        return {error.what(), error.status};
    }
    return {"", 0};
}

TEST(PickRange, ReadsLoAndHiEachWithItsSign) {
    const struct {
        std::string text;
        std::set<std::string> numbers;
    } cases[] = {
        {"1-3", {"1", "2", "3"}},
        {"-3--1", {"-3", "-2", "-1"}},
        {"-1-1", {"-1", "0", "1"}},
        {"+7-7", {"7"}},
        {"9223372036854775806-9223372036854775807", {"9223372036854775806", "9223372036854775807"}},
        {"-9223372036854775808--9223372036854775807",
         {"-9223372036854775808", "-9223372036854775807"}},
    };
    for (const auto& c : cases) {
        // Ten is more than any case holds, so the whole range must come out. The set ignores the
        // order, and the size compared below would show a number given twice.
        const std::vector<std::string> lines = linesOf(range(c.text, 10));
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), c.numbers) << c.text;
        EXPECT_EQ(lines.size(), c.numbers.size()) << c.text << ": each once, then no more";
    }
    // No dash follows a digit in "-5", "1-2-3" leaves "2-3" as the upper limit, and
    // 9223372036854775808 is one past the largest signed 64-bit value.
    for (const std::string bad :
         {"", "5", "5-", "-5", "3-2", "1-2-3", "a-b", "1 - 2x", "0-9223372036854775808", "1..5"}) {
        const Refusal refused = refusal([&] { range(bad, 1); });
        EXPECT_EQ(refused.complaint, "invalid input range '" + bad + "'");
        EXPECT_EQ(refused.status, exitUsage) << bad;
    }
}

// The full shuffle of a range is that of the same numbers given as entries (the manual says
// so), with the 64-bit range's 2^64 numbers too; -r repeats, and prints all it is asked for.
TEST(PickRange, AFullShuffleIsThatOfTheSameEntries) {
    for (std::uint64_t seed = 0; seed < 5; ++seed) {
        ScriptedDialogue dialogue("");
        dialogue.fair = FairRandom(FairRandom::keyFromSeed(seed));
        // The "--" keeps "-2" from being taken for an option, and 9 is more than the five entries,
        // so both sides print all of them.
        dialogue.runCommand({"pick", "-n", "9", "--", "-2", "-1", "0", "1", "2"});
        EXPECT_EQ(range("-2-2", 9, false, seed), dialogue.text()) << seed;
    }
    const std::vector<std::string> repeated = linesOf(range("1-2", 50, true));
    EXPECT_EQ(repeated.size(), 50u);
    EXPECT_EQ(std::set<std::string>(repeated.begin(), repeated.end()).size(), 2u);
    // The length is given because the text holds a NUL. One number comes out though three are
    // asked for.
    EXPECT_EQ(range("5-5", 3, false, 0, '\0'), std::string("5\0", 2));
    EXPECT_EQ(range("1-9", 0), "");
}

std::string weighted(const std::string& input, std::vector<std::string> operands,
                     std::uint64_t count, bool repeat = false, std::uint64_t seed = 0) {
    ScriptedDialogue dialogue(input);
    dialogue.fair = FairRandom(FairRandom::keyFromSeed(seed));
    printWeightedEntries(dialogue.console, dialogue.console, dialogue.fair,
                         EntrySources{.operands = operands}, count, repeat);
    return dialogue.text();
}

// Seeded, so it cannot flake: 30000 draws come up about as often as their weights say, and
// an entry of weight 0 never.
TEST(PickWeighted, EachEntryComesUpWithItsWeightsShare) {
    std::map<std::string, int> counts;
    for (const std::string& line :
         linesOf(weighted("1 a\n0 never\n3 b\n6 c\n", {}, 30000, true, 5))) {
        ++counts[line];
    }
    EXPECT_EQ(counts.count("never"), 0u);
    // The total is 10, so 30000 draws should give 3000, 9000 and 18000. Each margin is more than
    // four standard deviations, which are about 52, 79 and 85.
    EXPECT_NEAR(counts["a"], 3000, 300);
    EXPECT_NEAR(counts["b"], 9000, 400);
    EXPECT_NEAR(counts["c"], 18000, 400);
}

// Without -r each entry comes up once at most, and the draws stop with the last weight.
TEST(PickWeighted, AnEntryPickedLeavesTheLaterDraws) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        // Ten draws are asked for but only three weights are above 0. "2 c d" shows that the text
        // after the weight may hold a space.
        const std::vector<std::string> lines = linesOf(
            weighted("", {"1 a", "0 z", "9223372036854775808 b", "2 c d"}, 10, false, seed));
        ASSERT_EQ(lines.size(), 3u) << seed;
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
                  (std::set<std::string>{"a", "b", "c d"}));
        EXPECT_EQ(lines[0], "b") << "all but certain first";
    }
    // The order of first picks follows the weights: the heavy one first far more often.
    int heavyFirst = 0;
    for (std::uint64_t seed = 0; seed < 2000; ++seed) {
        // Heavy comes first with chance 3/4, so 1500 times in 2000; each match adds 1.
        heavyFirst += weighted("", {"1 light", "3 heavy"}, 2, false, seed) == "heavy\nlight\n";
    }
    EXPECT_NEAR(heavyFirst, 1500, 100);
}

TEST(PickWeighted, RefusesWhatIsNoWeightWhereItStands) {
    const struct {
        std::string input;
        std::vector<std::string> operands;
        Refusal refused;
    } cases[] = {
        {"1 a\n\n2 b\nx c\n", {}, {"line 4: invalid weight 'x'", exitFailure}},
        {"1 a\r\n5\n", {}, {"line 2: invalid weight '5'", exitFailure}},
        {"9223372036854775809 a\n", {}, {"line 1: invalid weight '9223372036854775809'", 1}},
        {"-1 a\n", {}, {"line 1: invalid weight '-1'", exitFailure}},
        {"", {"1 a", "pizza"}, {"invalid weight 'pizza'", exitUsage}},
        {"9223372036854775808 a\n9223372036854775807 b\n1 c\n",
         {},
         {"line 3: the weights' total passes 18446744073709551615", exitFailure}},
        {"",
         {"9223372036854775808 a", "9223372036854775808 b"},
         {"the weights' total passes 18446744073709551615", exitUsage}},
        {"0 a\n0 b\n", {}, {"the weights are all 0", exitFailure}},
        {"", {"0 a"}, {"the weights are all 0", exitUsage}},
        {"\n\r\n", {}, {"nothing to pick from", exitFailure}},
    };
    for (const auto& c : cases) {
        const Refusal refused = refusal([&] { weighted(c.input, c.operands, 1); });
        EXPECT_EQ(refused.complaint, c.refused.complaint) << c.input;
        EXPECT_EQ(refused.status, c.refused.status) << c.input;
    }
    // The largest total there is, exactly: still drawn from.
    EXPECT_EQ(linesOf(weighted("9223372036854775808 a\n9223372036854775807 b\n", {}, 2)).size(),
              2u);
}

}  // namespace
