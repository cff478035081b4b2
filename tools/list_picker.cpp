#include "tools/list_picker.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/command_arguments.h"
#include "tools/list_memory.h"
#include "tools/tools.h"

namespace {

// How many bytes findWords counts line ends in at a time.
constexpr std::size_t countedStretch = 4096;

// The line ends in [from, from + size), eight bytes at a time.
std::uint64_t countLineEnds(const char* from, std::size_t size) {
    constexpr std::uint64_t lineEnds = 0x0A0A0A0A0A0A0A0A;
    constexpr std::uint64_t lowBits = 0x7F7F7F7F7F7F7F7F;
    std::uint64_t count = 0;
    for (; size >= 8; from += 8, size -= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, from, sizeof bytes);
        // A zero byte where a line end was; its high bit alone is set in zeros, exactly. The
        // multiplication adds up the eight bits in the top byte (a popcount instruction is
        // not there on every x86-64).
        const std::uint64_t other = bytes ^ lineEnds;
        const std::uint64_t zeros = ~(((other & lowBits) + lowBits) | other | lowBits);
        count += ((zeros >> 7) * 0x0101010101010101) >> 56;
    }
    return count + static_cast<std::uint64_t>(std::count(from, from + size, '\n'));
}

}  // namespace

void PackedWords::Release::operator()(char* bytes) const {
    releaseListBlock(bytes, size);
}

void PackedWords::put(const char* bytes, std::size_t size) {
    for (;;) {
        const std::size_t chunk = std::min(size, room_);
        if (chunk > 0) {
            std::memcpy(end_, bytes, chunk);
            end_ += chunk;
            room_ -= chunk;
            bytes += chunk;
            size -= chunk;
        }
        if (size == 0) {
            return;
        }
        blocks_.push_back(Block{{allocateListBlock(blockSize_), Release{blockSize_}}, count_});
        end_ = blocks_.back().bytes.get();
        room_ = blockSize_;
    }
}

std::size_t PackedWords::used(std::size_t block) const {
    return block + 1 == blocks_.size() ? static_cast<std::size_t>(end_ - blocks_[block].bytes.get())
                                       : blockSize_;
}

bool PackedWords::unfinishedWordIs(std::string_view word) const {
    if (finished_.blocks == blocks_.size()) {
        return std::string_view(finished_.end, static_cast<std::size_t>(end_ - finished_.end)) ==
               word;
    }
    // The word has run on into new blocks: compare it piece by piece.
    std::size_t block = finished_.blocks;
    if (block > 0) {
        const char* const blockEnd = blocks_[block - 1].bytes.get() + blockSize_;
        const std::string_view tail(finished_.end,
                                    static_cast<std::size_t>(blockEnd - finished_.end));
        if (!word.starts_with(tail)) {
            return false;
        }
        word.remove_prefix(tail.size());
    }
    for (; block < blocks_.size(); ++block) {
        const std::string_view piece(blocks_[block].bytes.get(), used(block));
        if (!word.starts_with(piece)) {
            return false;
        }
        word.remove_prefix(piece.size());
    }
    return word.empty();
}

void PackedWords::abandonWord() {
    blocks_.resize(finished_.blocks);
    end_ = finished_.end;
    room_ = blocks_.empty() ? 0 : blockSize_ - used(blocks_.size() - 1);
}

void PackedWords::forEachPiece(std::uint64_t index,
                               const std::function<void(std::string_view)>& take) const {
    Place place;
    findWords(std::span(&index, 1), std::span(&place, 1));
    forEachPieceAt(place, take);
}

void PackedWords::findWords(std::span<const std::uint64_t> indices, std::span<Place> places) const {
    // Word index starts just after the index-th line end, found by going straight to the
    // block that holds that line end and counting line ends only there, on from the last
    // word found when it is in the same block.
    std::size_t block = blocks_.size();
    std::size_t at = 0;
    std::uint64_t passed = 0;  // line ends before at
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint64_t index = indices[i];
        if (index == 0) {
            places[i] = Place{};
            continue;
        }
        const auto after = std::partition_point(
            blocks_.begin(), blocks_.end(),
            [index](const Block& candidate) { return candidate.wordsBefore < index; });
        if (const auto holder = static_cast<std::size_t>(after - blocks_.begin()) - 1;
            holder != block) {
            block = holder;
            at = 0;
            passed = blocks_[block].wordsBefore;
        }
        const char* const bytes = blocks_[block].bytes.get();
        const std::size_t size = used(block);
        while (passed < index) {
            // Stretches that hold none of the line ends still needed are only counted, which
            // goes many times as fast as finding them one by one.
            const std::size_t stretch = std::min(size - at, countedStretch);
            const std::uint64_t ends = countLineEnds(bytes + at, stretch);
            if (passed + ends < index) {
                passed += ends;
                at += stretch;
                continue;
            }
            for (; passed < index; ++passed) {
                at = static_cast<std::size_t>(
                         static_cast<const char*>(std::memchr(bytes + at, '\n', size - at)) -
                         bytes) +
                     1;
            }
        }
        places[i] = Place{block, at};
    }
}

void PackedWords::forEachPieceAt(Place place,
                                 const std::function<void(std::string_view)>& take) const {
    for (std::size_t block = place.block, at = place.offset;; ++block, at = 0) {
        const char* const start = blocks_[block].bytes.get() + at;
        const std::size_t size = used(block) - at;
        const auto* const lineEnd = static_cast<const char*>(std::memchr(start, '\n', size));
        const std::size_t length =
            lineEnd != nullptr ? static_cast<std::size_t>(lineEnd - start) : size;
        if (length > 0) {
            take(std::string_view(start, length));
        }
        if (lineEnd != nullptr) {
            return;
        }
    }
}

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

// Positions are chosen and printed this many at a time, so that memory stays bounded
// however many picks are asked for.
constexpr std::size_t picksPerBatch = std::size_t{1} << 20;

// Chooses wanted positions below size and hands them to print a batch at a time, in the
// order drawn: with replacement when repeat, else different ones (all of them, in random
// order, when fewer than wanted), by a Fisher-Yates shuffle that stops after the positions
// wanted. Either way the first position is the one draw below size that the dialogue
// makes.
void choosePositions(RandomSource& random, std::uint64_t size, std::uint64_t wanted, bool repeat,
                     const std::function<void(std::span<const std::uint64_t>)>& print) {
    std::vector<std::uint64_t> batch;
    batch.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, picksPerBatch)));
    const auto add = [&](std::uint64_t position) {
        batch.push_back(position);
        if (batch.size() == picksPerBatch) {
            print(batch);
            batch.clear();
        }
    };
    if (repeat) {
        for (std::uint64_t pick = 0; pick < wanted; ++pick) {
            add(random.draw(size));
        }
    } else if (const std::uint64_t picks = std::min(wanted, size); picks >= size / 8) {
        // Many of the positions: shuffle them all in place.
        std::vector<std::uint64_t> order(static_cast<std::size_t>(size));
        for (std::uint64_t position = 0; position < size; ++position) {
            order[static_cast<std::size_t>(position)] = position;
        }
        for (std::uint64_t pick = 0; pick < picks; ++pick) {
            const std::uint64_t other = pick + random.draw(size - pick);
            std::swap(order[static_cast<std::size_t>(pick)],
                      order[static_cast<std::size_t>(other)]);
            add(order[static_cast<std::size_t>(pick)]);
        }
    } else {
        // A few of many: the same shuffle, keeping only the places that moved.
        std::unordered_map<std::uint64_t, std::uint64_t> moved;
        const auto at = [&moved](std::uint64_t position) {
            const auto found = moved.find(position);
            return found == moved.end() ? position : found->second;
        };
        for (std::uint64_t pick = 0; pick < picks; ++pick) {
            const std::uint64_t other = pick + random.draw(size - pick);
            const std::uint64_t chosen = at(other);
            moved[other] = at(pick);
            moved.erase(pick);
            add(chosen);
        }
    }
    if (!batch.empty()) {
        print(batch);
    }
}

// Gathers the lines of the console's input: a line is one entry, whole; empty lines are
// skipped, and a carriage return before a line end is not part of the line.
class LineGatherer {
  public:
    explicit LineGatherer(PackedWords& lines) : lines_(lines) {}

    void take(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto* const lineEnd =
                static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
            if (lineEnd == nullptr) {
                add(bytes);
                return;
            }
            const auto length = static_cast<std::size_t>(lineEnd - bytes.data());
            add(bytes.substr(0, length));
            endLine();
            bytes.remove_prefix(length + 1);
        }
    }

    // At the end of the input: a last line without a line end is a line too.
    void endLine() {
        carriageReturn_ = false;
        if (length_ > 0) {
            lines_.finishWord();
            length_ = 0;
        }
    }

  private:
    void add(std::string_view piece) {
        if (piece.empty()) {
            return;
        }
        // Held back until it is known not to end the line.
        if (carriageReturn_) {
            lines_.append("\r");
            ++length_;
            carriageReturn_ = false;
        }
        if (piece.back() == '\r') {
            carriageReturn_ = true;
            piece.remove_suffix(1);
        }
        lines_.append(piece);
        length_ += piece.size();
    }

    PackedWords& lines_;
    std::size_t length_ = 0;
    bool carriageReturn_ = false;
};

}  // namespace

void runListPickerCommand(ToolContext& context, const CommandArguments& arguments) {
    Console& console = context.console;
    const std::uint64_t wanted = drawCount(arguments);
    if (wanted == 0) {
        return;
    }
    const auto printEntry = [&console](std::string_view entry) { console.printText(entry); };
    if (!arguments.operands.empty()) {
        const std::vector<std::string>& entries = arguments.operands;
        console.setColour(ConsoleColour::Result);
        choosePositions(context.random, entries.size(), wanted, arguments.repeat,
                        [&](std::span<const std::uint64_t> positions) {
                            for (const std::uint64_t position : positions) {
                                printEntry(entries[static_cast<std::size_t>(position)]);
                                console.printText("\n");
                            }
                        });
        console.setColour(ConsoleColour::Normal);
        return;
    }

    PackedWords lines;
    LineGatherer gatherer(lines);
    console.readRest([&gatherer](std::string_view bytes) { gatherer.take(bytes); });
    gatherer.endLine();
    if (lines.size() == 0) {
        throw CommandError("nothing to pick from", 1);
    }
    console.setColour(ConsoleColour::Result);
    std::vector<std::uint64_t> ascending;
    std::vector<std::size_t> order;
    std::vector<PackedWords::Place> places;
    choosePositions(context.random, lines.size(), wanted, arguments.repeat,
                    [&](std::span<const std::uint64_t> positions) {
                        // Found in the order of their positions, in one pass; printed in the order
                        // drawn.
                        order.resize(positions.size());
                        for (std::size_t i = 0; i < order.size(); ++i) {
                            order[i] = i;
                        }
                        std::sort(order.begin(), order.end(),
                                  [positions](std::size_t a, std::size_t b) {
                                      return positions[a] < positions[b];
                                  });
                        ascending.resize(positions.size());
                        for (std::size_t i = 0; i < order.size(); ++i) {
                            ascending[i] = positions[order[i]];
                        }
                        places.resize(positions.size());
                        lines.findWords(ascending, places);
                        std::vector<PackedWords::Place> drawn(positions.size());
                        for (std::size_t i = 0; i < order.size(); ++i) {
                            drawn[order[i]] = places[i];
                        }
                        for (const PackedWords::Place place : drawn) {
                            lines.forEachPieceAt(place, printEntry);
                            console.printText("\n");
                        }
                    });
    console.setColour(ConsoleColour::Normal);
}
