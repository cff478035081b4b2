#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/console.h"
#include "entries/entries.h"
#include "random/fair_random.h"

// How entries are split into teams: sizes that differ by at most one, the larger first.

// The sizes of teams teams (at least 1, at most entries) that share entries between them.
std::vector<std::uint64_t> teamSizes(std::uint64_t entries, std::uint64_t teams);
// How many teams it takes so that none has more than size (at least 1) of entries.
std::uint64_t teamsOfAtMost(std::uint64_t entries, std::uint64_t size);

// The entries in teams of sizes that differ by at most one, the larger first: teams of them,
// or with size as many as it takes for none to have more than size. Each team a line
// "Team N: A, B, C", or with end NUL each entry as "N<TAB>ENTRY". No entries is "nothing to
// pick from", more teams than entries refused; exitUsage for operands, exitFailure for input.
void printTeams(Console& in, Console& out, FairRandom& random, const EntrySources& sources,
                std::optional<std::uint64_t> teams, std::optional<std::uint64_t> size);
