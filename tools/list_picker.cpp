#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command_arguments.h"
#include "tools/line_slots.h"
#include "tools/packed_words.h"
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

// Hands each line of the input, read in pieces, to a function whole: a line is what comes
// before a line end, or before the end of the input; a carriage return at its end is not part
// of it, and empty lines are skipped. A line within one piece is handed over where it lies;
// one that runs across pieces is gathered first.
template <typename TakeLine>
class LineSplitter {
  public:
    explicit LineSplitter(TakeLine takeLine) : takeLine_(takeLine) {}

    void take(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto* const lineEnd =
                static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
            if (lineEnd == nullptr) {
                gathered_.append(bytes);
                return;
            }
            const auto length = static_cast<std::size_t>(lineEnd - bytes.data());
            if (gathered_.empty()) {
                hand(bytes.substr(0, length));
            } else {
                gathered_.append(bytes.substr(0, length));
                hand(gathered_);
                gathered_.clear();
            }
            bytes.remove_prefix(length + 1);
        }
    }

    // At the end of the input: a last line without a line end is a line too.
    void finish() {
        hand(gathered_);
        gathered_.clear();
    }

  private:
    void hand(std::string_view line) {
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            takeLine_(line);
        }
    }

    TakeLine takeLine_;
    std::string gathered_;
};

// A uniform sample of up to wanted entries of a stream, in wanted slots: entry i below
// wanted takes slot i; entry i from wanted on draws j below i + 1 and takes slot j if j is a
// slot. Slots holds the entries (add, replace).
template <typename Slots, typename Entry>
void offer(FairRandom& random, Slots& slots, std::uint64_t& seen, std::uint64_t wanted,
           const Entry& entry) {
    const std::uint64_t index = seen++;
    if (index < wanted) {
        slots.add(entry);
    } else if (const std::uint64_t slot = random.draw(index + 1); slot < wanted) {
        slots.replace(slot, entry);
    }
}

// Prints the filled slots in random order: for i from 0, swaps slot i with slot i + a draw
// below the slots from i on, and prints slot i.
template <typename Slots, typename Print>
void printShuffled(FairRandom& random, Slots& slots, Print print) {
    const std::uint64_t filled = slots.size();
    for (std::uint64_t slot = 0; slot < filled; ++slot) {
        slots.swap(slot, slot + random.draw(filled - slot));
        print(slot);
    }
}

// The slots of a sample of the command's operands: their positions.
struct OperandSlots {
    std::vector<std::size_t> positions;

    std::uint64_t size() const { return positions.size(); }
    void add(std::size_t position) { positions.push_back(position); }
    void replace(std::uint64_t slot, std::size_t position) {
        positions[static_cast<std::size_t>(slot)] = position;
    }
    void swap(std::uint64_t a, std::uint64_t b) {
        std::swap(positions[static_cast<std::size_t>(a)], positions[static_cast<std::size_t>(b)]);
    }
};

}  // namespace

void runListPickerCommand(CommandContext& context, const CommandArguments& arguments) {
    Console& console = context.console;
    FairRandom& random = context.random;
    const std::uint64_t wanted = drawCount(arguments);
    if (wanted == 0) {
        return;
    }
    if (!arguments.operands.empty()) {
        const std::vector<std::string>& entries = arguments.operands;
        console.setColour(ConsoleColour::Result);
        if (arguments.repeat) {
            for (std::uint64_t pick = 0; pick < wanted; ++pick) {
                console.printText(entries[static_cast<std::size_t>(random.draw(entries.size()))]);
                console.printText("\n");
            }
        } else {
            OperandSlots slots;
            std::uint64_t seen = 0;
            for (std::size_t position = 0; position < entries.size(); ++position) {
                offer(random, slots, seen, wanted, position);
            }
            printShuffled(random, slots, [&](std::uint64_t slot) {
                console.printText(entries[slots.positions[static_cast<std::size_t>(slot)]]);
                console.printText("\n");
            });
        }
        console.setColour(ConsoleColour::Normal);
        return;
    }

    // With --repeat every line is kept; else a sample of the lines wanted, so memory follows
    // that number and not the input's length.
    LineSlots lines;
    std::uint64_t seen = 0;
    const auto takeLine = [&](std::string_view line) {
        if (arguments.repeat) {
            lines.add(line);
        } else {
            offer(random, lines, seen, wanted, line);
        }
    };
    LineSplitter<decltype(takeLine)> splitter(takeLine);
    console.readRest([&splitter](std::string_view bytes) { splitter.take(bytes); });
    splitter.finish();
    if (lines.size() == 0) {
        throw CommandError("nothing to pick from", exitFailure);
    }
    console.setColour(ConsoleColour::Result);
    if (arguments.repeat) {
        for (std::uint64_t pick = 0; pick < wanted; ++pick) {
            console.printText(lines.lineWithEnd(random.draw(lines.size())));
        }
    } else {
        printShuffled(random, lines,
                      [&](std::uint64_t slot) { console.printText(lines.lineWithEnd(slot)); });
    }
    console.setColour(ConsoleColour::Normal);
}
