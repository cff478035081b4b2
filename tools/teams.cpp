/*
 * Splits entries into teams, either into a given number of teams or into as many as a size limit
 * needs. runTeamsCommand turns the command line into exactly one of those two, then hands it to
 * printTeams with the entries; the two functions before it do the arithmetic.
 */
#include "tools/teams.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/command_arguments.h"
#include "tools/entries.h"
#include "tools/pick_forms.h"
#include "tools/results_output.h"
#include "tools/tools.h"

// The remainder is below teams, so it is dealt out one each from the front: 11 in 4 gives 2 each
// and 3 left over, so 3, 3, 3, 2.
std::vector<std::uint64_t> teamSizes(std::uint64_t entries, std::uint64_t teams) {
    std::vector<std::uint64_t> sizes(teams, entries / teams);
    for (std::uint64_t team = 0; team < entries % teams; ++team) {
        ++sizes[team];
    }
    return sizes;
}

// Rounds up from the remainder rather than by adding size - 1 first, which could overflow.
std::uint64_t teamsOfAtMost(std::uint64_t entries, std::uint64_t size) {
    return entries / size + (entries % size != 0 ? 1 : 0);
}

void runTeamsCommand(CommandContext& context, const CommandArguments& arguments) {
    const std::optional<std::uint64_t> size = arguments.number("size");
    std::optional<std::uint64_t> teams;
    std::span<const std::string> entries = arguments.operands;
    if (size) {
        if (*size < 1) {
            throw mustBeAtLeast("--size", 1);
        }
    } else {
        // Without --size the first operand is the number of teams, so one is required before
        // front() reads it.
        expectOperands(arguments, 1, SIZE_MAX);
        const std::int64_t count = numberOperand(entries.front());
        if (count < 1) {
            throw mustBeAtLeast("N", 1);
        }
        // Converted only after the check above, as a negative count would become a huge unsigned
        // one.
        teams = static_cast<std::uint64_t>(count);
        entries = entries.subspan(1);
    }
    // Created after the checks, so a bad count or size throws before any results output is set up.
    ResultsOutput results(context.console, arguments.text("output"));
    Console& out = results.console();
    out.setColour(ConsoleColour::Result);
    printTeams(context.console, out, context.random, entrySources(arguments, entries), teams, size);
    out.setColour(ConsoleColour::Normal);
    results.finish();
}
