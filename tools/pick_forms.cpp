#include "tools/pick_forms.h"

#include "tools/command_arguments.h"
#include "tools/entry_files.h"
#include "tools/range_shuffle.h"
#include "tools/teams.h"
#include "tools/tools.h"
#include "tools/weighted_entries.h"

namespace {

// One entry of the slots with end in place of the slots' line end.
void printEntry(Console& out, const LineSlots& slots, std::uint64_t slot, char end) {
    const std::string_view line = slots.lineWithEnd(slot);
    if (end == '\n') {
        out.printText(line);
    } else {
        out.printText(line.substr(0, line.size() - 1));
        out.printText(std::string_view(&end, 1));
    }
}

// Calls take(entry, place) for each entry; place is null for an operand.
template <typename Take>
void forEachEntry(Console& in, const EntrySources& sources, Take take) {
    for (const std::string& operand : sources.operands) {
        take(std::string_view(operand), static_cast<const EntryPlace*>(nullptr));
    }
    if (!sources.files.empty() || sources.operands.empty()) {
        forEachEntryOfFiles(in, sources.files, sources.end,
                            [&take](std::string_view entry, const EntryPlace& place) {
                                take(entry, &place);
                            });
    }
}

}  // namespace

void readAllEntries(Console& in, const EntrySources& sources, LineSlots& slots) {
    forEachEntry(in, sources, [&slots](std::string_view entry, const EntryPlace*) {
        slots.add(entry);
    });
}

void printRangeNumbers(Console& out, FairRandom& random, std::string_view range,
                       std::uint64_t count, bool repeat, char end) {
    // The '-' between the numbers is the first after a digit, as LO may have a sign.
    const std::size_t digit = range.find_first_of("0123456789");
    const std::size_t dash = range.find('-', digit == std::string_view::npos ? range.size() : digit);
    const std::optional<std::int64_t> low =
        dash == std::string_view::npos ? std::nullopt : parseSigned(range.substr(0, dash));
    const std::optional<std::int64_t> high =
        dash == std::string_view::npos ? std::nullopt : parseSigned(range.substr(dash + 1));
    if (!low || !high || *low > *high) {
        throw CommandError("invalid input range '" + std::string(range) + "'");
    }
    const std::string_view ending(&end, 1);
    if (repeat) {
        const std::uint64_t top = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
        for (std::uint64_t pick = 0; pick < count; ++pick) {
            out.printText(static_cast<std::int64_t>(static_cast<std::uint64_t>(*low) +
                                                    random.drawUpTo(top)));
            out.printText(ending);
        }
        return;
    }
    if (count == 0) {
        return;
    }
    RangeShuffle numbers(*low, *high, count);
    for (std::uint64_t pick = 0; pick < count && !numbers.done(); ++pick) {
        out.printText(numbers.next(random));
        out.printText(ending);
    }
}

void printWeightedEntries(Console& in, Console& out, FairRandom& random,
                          const EntrySources& sources, std::uint64_t count, bool repeat) {
    LineSlots texts;
    WeightTree weights;
    bool read = false;
    forEachEntry(in, sources, [&](std::string_view entry, const EntryPlace* place) {
        const int status = place != nullptr ? exitFailure : exitUsage;
        const std::string where = place != nullptr ? placeText(*place, sources.end) : "";
        const std::optional<WeightedText> weighted = splitWeight(entry);
        if (!weighted) {
            throw CommandError(where + "invalid weight '" + std::string(weightText(entry)) + "'",
                               status);
        }
        if (!weights.add(weighted->weight)) {
            throw CommandError(where + "the weights' total passes 18446744073709551615", status);
        }
        texts.add(weighted->text);
        read = read || place != nullptr;
    });
    if (weights.size() == 0) {
        throw CommandError("nothing to pick from", exitFailure);
    }
    if (weights.total() == 0) {
        throw CommandError("the weights are all 0", read ? exitFailure : exitUsage);
    }
    for (std::uint64_t pick = 0; pick < count && weights.total() > 0; ++pick) {
        const std::size_t entry = weights.find(random.draw(weights.total()));
        printEntry(out, texts, entry, sources.end);
        if (!repeat) {
            weights.remove(entry);
        }
    }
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
    const std::uint64_t teamCount = size ? teamsOfAtMost(count, *size) : *teams;
    if (teamCount > count) {
        throw CommandError(std::to_string(teamCount) + " teams but only " + std::to_string(count) +
                               (count == 1 ? " entry" : " entries"),
                           read ? exitFailure : exitUsage);
    }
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
