#pragma once

#include <cstdint>
#include <vector>

// How entries are split into teams: sizes that differ by at most one, the larger first.

// The sizes of teams teams (at least 1, at most entries) that share entries between them.
std::vector<std::uint64_t> teamSizes(std::uint64_t entries, std::uint64_t teams);
// How many teams it takes so that none has more than size (at least 1) of entries.
std::uint64_t teamsOfAtMost(std::uint64_t entries, std::uint64_t size);
