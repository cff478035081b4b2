/*
 * Checks the team sizes on their own, then whole printed results with a seeded generator. The
 * helper teams runs printTeams on a scripted console and returns its text, which the tests cut
 * back into teams and members. As the shuffle decides who lands where, they compare sizes, the
 * full collection of names or two runs with the same seed, rather than fixed teams.
 */
#include "tools/teams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scripted_dialogue.h"

namespace {

// An end that closes the text adds no empty line after it, so the number of lines is the number of
// teams or records.
std::vector<std::string> linesOf(const std::string& text, char end = '\n') {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line, end);) {
        lines.push_back(line);
    }
    return lines;
}

struct Refusal {
    std::string complaint;
    int status;
};

template <typename Run>
Refusal refusal(Run run) {
    try {
        run();
    } catch (const CommandError& error) {
        return {error.what(), error.status};
    }
    return {"", 0};
}

TEST(Teams, SizesDifferByAtMostOneTheLargerFirst) {
    // 11 in 4 leaves a remainder of 3, so three teams get one more and the last keeps 2.
    const struct {
        std::uint64_t entries, teams;
        std::vector<std::uint64_t> sizes;
    } cases[] = {
        {7, 3, {3, 2, 2}},       {8, 3, {3, 3, 2}}, {6, 3, {2, 2, 2}},     {1, 1, {1}},
        {5, 5, {1, 1, 1, 1, 1}}, {5, 1, {5}},       {11, 4, {3, 3, 3, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(teamSizes(c.entries, c.teams), c.sizes) << c.entries << " in " << c.teams;
    }
}

TEST(Teams, AsManyTeamsAsItTakesToKeepEachWithinTheSize) {
    // 6 by 3 fits exactly, and one entry more needs another team. A size above the number of
    // entries still needs one team.
    const struct {
        std::uint64_t entries, size, teams;
    } cases[] = {{6, 3, 2}, {7, 3, 3}, {5, 3, 2}, {1, 5, 1}, {5, 1, 5}, {9, 4, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(teamsOfAtMost(c.entries, c.size), c.teams) << c.entries << " by " << c.size;
    }
}

// One of count and size is given and the other left empty. The end applies both to splitting the
// input and to printing.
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
            ASSERT_EQ(lines.size(), c.sizes.size());
            // A multiset, so that a name printed twice shows as well as one left out.
            std::multiset<std::string> all;
            for (std::size_t team = 0; team < lines.size(); ++team) {
                const std::string start = "Team " + std::to_string(team + 1) + ": ";
                ASSERT_TRUE(lines[team].starts_with(start)) << lines[team];
                std::istringstream members(lines[team].substr(start.size()));
                std::size_t size = 0;
                for (std::string member; std::getline(members, member, ',');) {
                    // Members are joined by ", ", so after the cut at the comma all but the first
                    // start with a space; the names themselves hold neither.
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
        // The s suffix keeps the NULs; a plain literal would end after "a". The last entry has no
        // NUL after it and still counts.
        const std::string records = teams("a\0b\0c\0d\0e"s, {}, 2, std::nullopt, seed, '\0');
        std::string rebuilt;
        std::string team;
        for (const std::string& record : linesOf(records, '\0')) {
            const std::string number = record.substr(0, record.find('\t'));
            // A record with the same number as the one before joins its line, and a new number
            // starts the next. Entries a and c under 1, then b under 2, give "Team 1: a, c" and
            // "Team 2: b".
            if (number == team) {
                rebuilt += ", ";
            } else {
                rebuilt += team.empty() ? "Team " : "\nTeam ";
                rebuilt += number + ": ";
            }
            team = number;
            rebuilt += record.substr(record.find('\t') + 1);
        }
        // The loop puts line ends only between teams, so the last one is added here.
        EXPECT_EQ(rebuilt + "\n", lines) << seed;
    }
}

TEST(Teams, RefusesTooFewEntries) {
    // The status follows where the entries came from, and blank lines are no entries. Having none
    // is reported first, whether teams or a size is asked for.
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
