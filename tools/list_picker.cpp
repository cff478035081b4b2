#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_arguments.h"
#include "entries/entries.h"
#include "entries/line_slots.h"
#include "entries/packed_words.h"
#include "entries/results_output.h"
#include "tools/pick_bag.h"
#include "tools/pick_forms.h"
#include "tools/tools.h"

void runListPicker(ToolContext& context) {
    Console& console = context.console;
    console.printText("Enter an object then press enter, when you are done enter the word done\n");
    PackedWords items;
    const Console::WordPieceSink take = [&items](std::string_view piece) { items.append(piece); };
    // End of input finishes the list as "done" would.
    while (console.readWordPieces(take)) {
        if (items.unfinishedWordIs("done")) {
            items.abandonWord();
            break;
        }
        items.finishWord();
    }

    console.setColour(ConsoleColour::Result);
    console.printText("\n");
    if (items.size() == 0) {
        console.printText("There is nothing to pick from\n");
    } else {
        if (context.reseed) {
            context.random.seed(context.clocks.millisecondsSinceStart());
        }
        items.forEachPiece(context.random.draw(items.size()),
                           [&console](std::string_view piece) { console.printText(piece); });
        console.printText("\n");
    }
    console.printText("\n");
    console.setColour(ConsoleColour::Normal);
}

namespace {

// A uniform sample of up to wanted entries of a stream, in wanted slots: entry i below
// wanted takes slot i; entry i from wanted on draws j below i + 1 and takes slot j if j is a
// slot.
void offer(FairRandom& random, LineSlots& slots, std::uint64_t& seen, std::uint64_t wanted,
           std::string_view entry) {
    const std::uint64_t index = seen++;
    if (index < wanted) {
        slots.add(entry);
    } else if (const std::uint64_t slot = random.draw(index + 1); slot < wanted) {
        slots.replace(slot, entry);
    }
}

}  // namespace

void runListPickerCommand(CommandContext& context, const CommandArguments& arguments) {
    if (picksFromBag(arguments)) {
        runBagPick(context, arguments);
        return;
    }
    FairRandom& random = context.random;
    const std::uint64_t wanted = drawCount(arguments);
    const bool repeat = arguments.flag("repeat");
    // Up to N entries of none are none, as shuf -n has it; one entry, or N again and again,
    // cannot be drawn from none.
    const bool noneIsRefused = repeat || !arguments.number("count");
    EntrySources sources = entrySources(arguments, arguments.operands);
    const char end = sources.end;
    std::optional<NumberRange> range;
    if (const auto text = arguments.text("input-range")) {
        expectOperands(arguments, 0, 0);
        if (!sources.files.empty() || arguments.flag("weighted")) {
            throw CommandError(std::string("--input-range takes no ") +
                               (sources.files.empty() ? "--weighted" : "--file"));
        }
        range = parseRange(*text);
    }
    ResultsOutput results(context.console, arguments.text("output"));
    // A file shuffled in place loses none of its lines: they are entries as shuf takes them.
    if (sources.readsInput() && !arguments.flag("weighted")) {
        const std::vector<std::string_view> read =
            sources.files.empty() ? std::vector<std::string_view>{"-"} : sources.files;
        sources.everyLine = std::any_of(read.begin(), read.end(), [&](std::string_view file) {
            return results.replaces(file);
        });
    }
    Console& out = results.console();
    out.setColour(ConsoleColour::Result);
    if (range) {
        printRangeNumbers(out, random, *range, wanted, repeat, end);
    } else if (arguments.flag("weighted") && wanted > 0) {
        printWeightedEntries(context.console, out, random, sources, wanted, repeat, noneIsRefused);
    } else if (wanted > 0) {
        // With --repeat every entry is kept; else a sample of the entries wanted, so memory
        // follows that number and not the input's length.
        LineSlots entries;
        std::uint64_t seen = 0;
        forEachEntry(context.console, sources, [&](std::string_view entry, const EntryPlace*) {
            if (repeat) {
                entries.add(entry);
            } else {
                offer(random, entries, seen, wanted, entry);
            }
        });
        if (entries.size() == 0 && noneIsRefused) {
            throw CommandError("nothing to pick from", exitFailure);
        }
        if (repeat) {
            for (std::uint64_t pick = 0; pick < wanted; ++pick) {
                printWithEnd(out, entries.lineWithEnd(random.draw(entries.size())), end);
            }
        } else {
            // The sample in random order: for i from 0, swaps slot i with slot i + a draw below
            // the slots from i on, and prints slot i.
            const std::uint64_t filled = entries.size();
            for (std::uint64_t slot = 0; slot < filled; ++slot) {
                entries.swap(slot, slot + random.draw(filled - slot));
                printWithEnd(out, entries.lineWithEnd(slot), end);
            }
        }
    }
    out.setColour(ConsoleColour::Normal);
    results.finish();
}
