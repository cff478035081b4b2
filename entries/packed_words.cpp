#include "entries/packed_words.h"

#include <algorithm>
#include <cstring>

#include "entries/list_memory.h"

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
        blocks_.push_back(Block{newListBlock(blockSize_), count_});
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
