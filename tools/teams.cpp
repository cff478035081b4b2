#include "tools/teams.h"

std::vector<std::uint64_t> teamSizes(std::uint64_t entries, std::uint64_t teams) {
    std::vector<std::uint64_t> sizes(teams, entries / teams);
    for (std::uint64_t team = 0; team < entries % teams; ++team) {
        ++sizes[team];
    }
    return sizes;
}

std::uint64_t teamsOfAtMost(std::uint64_t entries, std::uint64_t size) {
    return entries / size + (entries % size != 0 ? 1 : 0);
}
