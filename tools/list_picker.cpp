#include "tools/list_picker.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "tools/list_memory.h"
#include "tools/tools.h"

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
    // The word starts just after the index-th line end, found by going straight to the block
    // that holds it and counting line ends only there.
    std::size_t block = 0;
    std::size_t at = 0;
    if (index > 0) {
        const auto after = std::partition_point(
            blocks_.begin(), blocks_.end(),
            [index](const Block& candidate) { return candidate.wordsBefore < index; });
        block = static_cast<std::size_t>(after - blocks_.begin()) - 1;
        const char* const bytes = blocks_[block].bytes.get();
        const std::size_t size = used(block);
        for (std::uint64_t skip = index - blocks_[block].wordsBefore; skip > 0; --skip) {
            at = static_cast<std::size_t>(
                     static_cast<const char*>(std::memchr(bytes + at, '\n', size - at)) - bytes) +
                 1;
        }
    }
    for (;; ++block, at = 0) {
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
        context.random.seed(context.clocks.millisecondsSinceStart());
        items.forEachPiece(context.random.draw(items.size()),
                           [&console](std::string_view piece) { console.printText(piece); });
        console.printText("\n");
    }
    console.printText("\n");
    console.setColour(ConsoleColour::Normal);
}
