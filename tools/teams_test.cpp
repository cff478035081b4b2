/*
 * Checks the team arithmetic on small tables of cases, without running the command.
 */
#include "tools/teams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Covers no remainder (6 in 3), one team, and as many teams as entries, where each gets one.
TEST(Teams, SizesDifferByAtMostOneTheLargerFirst) {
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

// Exact multiples must not gain a team: 6 by 3 is 2, while 7 by 3 is 3. A size above the entries,
// 1 by 5, still takes one team.
TEST(Teams, AsManyTeamsAsItTakesToKeepEachWithinTheSize) {
    const struct {
        std::uint64_t entries, size, teams;
    } cases[] = {{6, 3, 2}, {7, 3, 3}, {5, 3, 2}, {1, 5, 1}, {5, 1, 5}, {9, 4, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(teamsOfAtMost(c.entries, c.size), c.teams) << c.entries << " by " << c.size;
    }
}

}  // namespace
