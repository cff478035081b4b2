/*
 * Splits entries at random into teams of nearly equal size and prints them. The command settles
 * whether a team count or a largest size is given and where results go; printTeams then stores the
 * entries, shuffles them all and deals them out in runs as long as teamSizes says. Both refusals
 * in printTeams come before the first team is printed.
 */
#include "tools/teams.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command/command_arguments.h"
#include "entries/entries.h"
#include "entries/line_slots.h"
#include "entries/results_output.h"
#include "tools/pick_forms.h"
#include "tools/tools.h"

namespace {

void printEntry(Console& out, const LineSlots& slots, std::uint64_t slot, char end) {
    printWithEnd(out, slots.lineWithEnd(slot), end);
}

}  // namespace

std::vector<std::uint64_t> teamSizes(std::uint64_t entries, std::uint64_t teams) {
    // Teams must not be 0. For 7 in 3, each starts at 2 and the remainder of 1 goes to the first:
    // 3, 2, 2.
    std::vector<std::uint64_t> sizes(teams, entries / teams);
    for (std::uint64_t team = 0; team < entries % teams; ++team) {
        ++sizes[team];
    }
    return sizes;
}

std::uint64_t teamsOfAtMost(std::uint64_t entries, std::uint64_t size) {
    // Rounds up without adding size first, which could overflow for a huge size: 7 by 3 is 2 + 1,
    // and 1 by 5 is 0 + 1.
    return entries / size + (entries % size != 0 ? 1 : 0);
}

void printTeams(Console& in, Console& out, FairRandom& random, const EntrySources& sources,
                std::optional<std::uint64_t> teams, std::optional<std::uint64_t> size) {
    LineSlots entries;
    bool read = false;
    forEachEntry(in, sources, [&](std::string_view entry, const EntryPlace* place) {
        entries.add(entry);
        read = read || place != nullptr;
    });
    const std::uint64_t count = entries.size();
    if (count == 0) {
        throw CommandError("nothing to pick from", exitFailure);
    }
    // Teams is read only without size, so the caller must give one of the two.
    const std::uint64_t teamCount = size ? teamsOfAtMost(count, *size) : *teams;
    // Checked before teamSizes makes a number for each team, so a huge count costs no memory and
    // no team ends up empty.
    if (teamCount > count) {
        throw CommandError(std::to_string(teamCount) + " teams but only " + std::to_string(count) +
                               (count == 1 ? " entry" : " entries"),
                           read ? exitFailure : exitUsage);
    }
    // Each slot is swapped with itself or a later one; the last has only itself to draw and stays.
    for (std::uint64_t slot = 0; slot < count; ++slot) {
        entries.swap(slot, slot + random.draw(count - slot));
    }
    std::uint64_t slot = 0;
    std::uint64_t number = 0;
    for (const std::uint64_t members : teamSizes(count, teamCount)) {
        ++number;
        if (sources.end == '\0') {
            for (std::uint64_t member = 0; member < members; ++member) {
                out.printText(static_cast<std::int64_t>(number));
                out.printText("\t");
                printEntry(out, entries, slot++, '\0');
            }
            continue;
        }
        out.printText("Team ");
        out.printText(static_cast<std::int64_t>(number));
        out.printText(":");
        for (std::uint64_t member = 0; member < members; ++member) {
            out.printText(member == 0 ? " " : ", ");
            const std::string_view line = entries.lineWithEnd(slot++);
            out.printText(line.substr(0, line.size() - 1));
        }
        out.printText("\n");
    }
}

void runTeamsCommand(CommandContext& context, const CommandArguments& arguments) {
    const std::optional<std::uint64_t> size = arguments.number("size");
    std::optional<std::uint64_t> teams;
    std::span<const std::string> entries = arguments.operands;
    if (size) {
        // Zero would make teamsOfAtMost divide by zero.
        if (*size < 1) {
            throw mustBeAtLeast("--size", 1);
        }
    } else {
        // Without a size the first operand is the number of teams, cut off below so that it is not
        // shuffled in as an entry.
        expectOperands(arguments, 1, SIZE_MAX);
        const std::int64_t count = numberOperand(entries.front());
        if (count < 1) {
            throw mustBeAtLeast("N", 1);
        }
        teams = static_cast<std::uint64_t>(count);
        entries = entries.subspan(1);
    }
    ResultsOutput results(context.console, arguments.text("output"));
    Console& out = results.console();
    out.setColour(ConsoleColour::Result);
    printTeams(context.console, out, context.random, entrySources(arguments, entries), teams, size);
    out.setColour(ConsoleColour::Normal);
    // Not reached when printTeams throws, so results are finished only after the last team.
    results.finish();
}
