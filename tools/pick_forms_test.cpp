/*
 * Runs the range, weighted and team printers on scripted input and compares the text they print,
 * or the CommandError they throw, with what is expected. The helpers range, weighted and teams
 * each build a fresh ScriptedDialogue, seed its FairRandom and return the printed text, so a
 * result depends on the arguments and the seed alone. linesOf cuts that text into records for
 * counting, and refusal turns a thrown error into a complaint and a status that can be compared.
 */
#include "tools/pick_forms.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scripted_dialogue.h"
#include "tools/tools.h"

namespace {

// The end after the last record adds no empty one: "a\nb\n" gives two lines and "" gives none, so
// the size is the number of records printed.
std::vector<std::string> linesOf(const std::string& text, char end = '\n') {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line, end);) {
        lines.push_back(line);
    }
    return lines;
}

// The text is parsed in here too, so a bad range throws out of this helper, which the refusal
// cases rely on.
std::string range(const std::string& text, std::uint64_t count, bool repeat = false,
                  std::uint64_t seed = 0, char end = '\n') {
    ScriptedDialogue dialogue("");
    dialogue.fair = FairRandom(FairRandom::keyFromSeed(seed));
    printRangeNumbers(dialogue.console, dialogue.fair, parseRange(text), count, repeat, end);
    return dialogue.text();
}

// An empty complaint with status 0 stands for a run that threw nothing.
struct Refusal {
    std::string complaint;
    int status;
};

// Catches CommandError only; an exception of another type passes through and fails the test.
template <typename Run>
Refusal refusal(Run run) {
    try {
        run();
    } catch (const CommandError& error) {
        return {error.what(), error.status};
    }
    return {"", 0};
}

// A minus can be a sign or the separator: in "-3--1" the first and third are signs and the second
// separates.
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
    // Ten is more than any of these ranges holds, so each must come out whole. The set alone would
    // hide a number printed twice, hence the size check on the lines.
    for (const auto& c : cases) {
        const std::vector<std::string> lines = linesOf(range(c.text, 10));
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), c.numbers) << c.text;
        EXPECT_EQ(lines.size(), c.numbers.size()) << c.text << ": each once, then no more";
    }
    // Among these, "3-2" has its ends the wrong way round and "0-9223372036854775808" ends one
    // past the largest signed 64-bit number.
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
        // The "--" keeps -2 and -1 from being read as options. Nine is more than the five entries,
        // so both sides print a full shuffle.
        dialogue.runCommand({"pick", "-n", "9", "--", "-2", "-1", "0", "1", "2"});
        EXPECT_EQ(range("-2-2", 9, false, seed), dialogue.text()) << seed;
    }
    const std::vector<std::string> repeated = linesOf(range("1-2", 50, true));
    EXPECT_EQ(repeated.size(), 50u);
    EXPECT_EQ(std::set<std::string>(repeated.begin(), repeated.end()).size(), 2u);
    // The length is given because a string made from the literal alone would stop at the NUL.
    // Three are asked for, but without repeat the single number comes out once.
    EXPECT_EQ(range("5-5", 3, false, 0, '\0'), std::string("5\0", 2));
    EXPECT_EQ(range("1-9", 0), "");
}

// One console serves as input and output. With no operands the entries come from input.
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
    // The weights total 10, so 30000 draws should give 3000, 9000 and 18000. The tolerances are
    // about five standard deviations or more (some 52, 79 and 85 draws).
    EXPECT_NEAR(counts["a"], 3000, 300);
    EXPECT_NEAR(counts["b"], 9000, 400);
    EXPECT_NEAR(counts["c"], 18000, 400);
}

// Without -r each entry comes up once at most, and the draws stop with the last weight.
TEST(PickWeighted, AnEntryPickedLeavesTheLaterDraws) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        // Ten draws are asked for, but only three entries have a weight above 0. "2 c d" shows
        // that the text runs on past its own spaces.
        const std::vector<std::string> lines = linesOf(
            weighted("", {"1 a", "0 z", "9223372036854775808 b", "2 c d"}, 10, false, seed));
        ASSERT_EQ(lines.size(), 3u) << seed;
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
                  (std::set<std::string>{"a", "b", "c d"}));
        // b weighs 2^63 out of 2^63 + 3, so another entry comes first with a chance of 3 in 2^63 +
        // 3.
        EXPECT_EQ(lines[0], "b") << "all but certain first";
    }
    // The order of first picks follows the weights: the heavy one first far more often.
    int heavyFirst = 0;
    for (std::uint64_t seed = 0; seed < 2000; ++seed) {
        // The comparison adds 1 or 0. Heavy has 3 of the 4 shares, so about 1500 of the 2000 runs
        // start with it.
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

// The cases set either count or size and leave the other empty. The end character separates the
// entries read and also selects the printed form, so NUL changes both.
std::string teams(const std::string& input, std::vector<std::string> operands,
                  std::optional<std::uint64_t> count, std::optional<std::uint64_t> size,
                  std::uint64_t seed = 0, char end = '\n') {
    ScriptedDialogue dialogue(input);
    dialogue.fair = FairRandom(FairRandom::keyFromSeed(seed));
    printTeams(dialogue.console, dialogue.console, dialogue.fair,
               EntrySources{.operands = operands, .end = end}, count, size);
    return dialogue.text();
}

// Every entry in one team, the team sizes as they must be, whichever way they are asked for.
TEST(Teams, EveryEntryInOneTeamOfTheRightSize) {
    const std::vector<std::string> names = {"Ana", "Bo", "Cy", "Di", "Ed", "Flo", "Gus"};
    // Seven entries in 3 teams are 2 each with 1 left over, which goes to the first: 3, 2, 2. A
    // size of 4 needs two teams, 4 and 3, and a size above 7 still gives one team.
    const struct {
        std::optional<std::uint64_t> teams, size;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {3, std::nullopt, {3, 2, 2}},
        {1, std::nullopt, {7}},
        {7, std::nullopt, {1, 1, 1, 1, 1, 1, 1}},
        {std::nullopt, 3, {3, 2, 2}},
        {std::nullopt, 4, {4, 3}},
        {std::nullopt, 7, {7}},
        {std::nullopt, 100, {7}},
    };
    for (const auto& c : cases) {
        for (std::uint64_t seed = 0; seed < 5; ++seed) {
            const std::vector<std::string> lines = linesOf(teams("", names, c.teams, c.size, seed));
            // Must stop the test when it fails, since the loop below indexes c.sizes by line.
            ASSERT_EQ(lines.size(), c.sizes.size());
            // A multiset, so that a name printed twice is not hidden; the order is random and not
            // compared.
            std::multiset<std::string> all;
            for (std::size_t team = 0; team < lines.size(); ++team) {
                const std::string start = "Team " + std::to_string(team + 1) + ": ";
                ASSERT_TRUE(lines[team].starts_with(start)) << lines[team];
                std::istringstream members(lines[team].substr(start.size()));
                std::size_t size = 0;
                for (std::string member; std::getline(members, member, ',');) {
                    // Cutting at the comma leaves the space of ", " in front of each member but
                    // the first.
                    all.insert(member.starts_with(' ') ? member.substr(1) : member);
                    ++size;
                }
                EXPECT_EQ(size, c.sizes[team]) << lines[team];
            }
            EXPECT_EQ(all, std::multiset<std::string>(names.begin(), names.end()));
        }
    }
}

// For scripts, each entry as its team's number, a tab and the entry, ended by NUL; the
// teams in the order of the lines.
TEST(Teams, TheScriptFormIsTheLinesFormOneEntryARecord) {
    using namespace std::string_literals;
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
        const std::string lines = teams("", {"a", "b", "c", "d", "e"}, 2, std::nullopt, seed);
        // The s suffix keeps the NULs inside the literal. The entries and the seed match the call
        // above, so the same teams are expected from input as from operands.
        const std::string records = teams("a\0b\0c\0d\0e"s, {}, 2, std::nullopt, seed, '\0');
        std::string rebuilt;
        std::string team;
        for (const std::string& record : linesOf(records, '\0')) {
            const std::string number = record.substr(0, record.find('\t'));
            // A record with the number before it continues that team's line; a changed number
            // starts a new one. team is empty only before the first record, which therefore gets
            // no line end in front.
            if (number == team) {
                rebuilt += ", ";
            } else {
                rebuilt += team.empty() ? "Team " : "\nTeam ";
                rebuilt += number + ": ";
            }
            team = number;
            rebuilt += record.substr(record.find('\t') + 1);
        }
        EXPECT_EQ(rebuilt + "\n", lines) << seed;
    }
}

TEST(Teams, RefusesTooFewEntries) {
    // Operands give exitUsage and input gives exitFailure for the same kind of complaint. Blank
    // lines are no entries, so "\n\n" counts as nothing to pick from.
    const struct {
        std::string input;
        std::vector<std::string> operands;
        std::optional<std::uint64_t> teams, size;
        Refusal refused;
    } cases[] = {
        {"", {"a", "b"}, 3, std::nullopt, {"3 teams but only 2 entries", exitUsage}},
        {"a\n", {}, 2, std::nullopt, {"2 teams but only 1 entry", exitFailure}},
        {"", {}, 1, std::nullopt, {"nothing to pick from", exitFailure}},
        {"\n\n", {}, std::nullopt, 2, {"nothing to pick from", exitFailure}},
    };
    for (const auto& c : cases) {
        const Refusal refused = refusal([&] { teams(c.input, c.operands, c.teams, c.size); });
        EXPECT_EQ(refused.complaint, c.refused.complaint);
        EXPECT_EQ(refused.status, c.refused.status) << c.refused.complaint;
    }
    EXPECT_EQ(linesOf(teams("", {"a", "b"}, 2, std::nullopt)).size(), 2u) << "as many as entries";
}

}  // namespace
