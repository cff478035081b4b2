#include "entries/line_slots.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "entries/list_memory.h"

namespace {

// The size of the first block of short lines.
constexpr std::size_t firstBlockSize = std::size_t{64} << 10;

// Slot bytes asked for at first; more come by doubling.
constexpr std::size_t firstSlotBytes = std::size_t{64} << 10;

}  // namespace

// The length of the line at start, up to its line end, which lies within room bytes: a word
// at a time while a whole word is left, with no call.
std::size_t LineSlots::lineLength(const char* start, std::size_t room) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highBits = 0x8080808080808080;
    constexpr std::uint64_t lineEnds = ones * '\n';
    std::size_t at = 0;
    for (; at + 8 <= room; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, start + at, 8);
        const std::uint64_t x = word ^ lineEnds;
        // The lowest byte that is zero sets its high bit here; bytes above it may too.
        const std::uint64_t zeros = (x - ones) & ~x & highBits;
        if (zeros != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return at + static_cast<std::size_t>(std::countr_zero(zeros) / 8);
            } else {
                break;
            }
        }
    }
    const auto* const end = static_cast<const char*>(std::memchr(start + at, '\n', room - at));
    return static_cast<std::size_t>(end - start);
}

LineSlots::LineSlots(std::size_t blockSize, int narrowBits)
    : blockSize_(blockSize),
      nextBlockSize_(std::min(blockSize, firstBlockSize)),
      offsetBits_(static_cast<int>(std::bit_width(blockSize - 1))),
      offsetMask_((std::uint64_t{1} << offsetBits_) - 1),
      narrowBits_(narrowBits),
      wide_(offsetBits_ >= narrowBits) {}

LineSlots::~LineSlots() {
    if (slots_ != nullptr) {
        releaseListBlock(slots_, slotCapacity_);
    }
}

void LineSlots::setSlotValue(std::uint64_t slot, std::uint64_t value) {
    if (wide_) {
        std::memcpy(slots_ + slot * 8, &value, 8);
    } else {
        const auto narrow = static_cast<std::uint32_t>(value);
        std::memcpy(slots_ + slot * 4, &narrow, 4);
    }
}

void LineSlots::growSlots() {
    const std::size_t width = wide_ ? 8 : 4;
    if ((count_ + 1) * width <= slotCapacity_) {
        return;
    }
    const std::size_t capacity = std::max(firstSlotBytes, slotCapacity_ * 2);
    slots_ = slots_ == nullptr ? allocateListBlock(capacity)
                               : resizeListBlock(slots_, slotCapacity_, capacity);
    slotCapacity_ = capacity;
}

void LineSlots::widenSlots() {
    // Only ever with slots already there: a store that fills past the narrow blocks' count
    // is a later one than the first (which gets 8-byte slots from the start).
    const std::size_t needed = std::max(firstSlotBytes, static_cast<std::size_t>(count_ + 1) * 8);
    if (needed > slotCapacity_) {
        slots_ = resizeListBlock(slots_, slotCapacity_, needed);
        slotCapacity_ = needed;
    }
    // From the last down, so that no 4-byte value is overwritten before it is read.
    for (std::uint64_t slot = count_; slot-- > 0;) {
        std::uint32_t narrow = 0;
        std::memcpy(&narrow, slots_ + slot * 4, 4);
        const std::uint64_t value = narrow;
        std::memcpy(slots_ + slot * 8, &value, 8);
    }
    wide_ = true;
}

std::uint64_t LineSlots::newBlockIndex() {
    if (!freeBlocks_.empty()) {
        const std::uint64_t index = freeBlocks_.back();
        freeBlocks_.pop_back();
        return index;
    }
    const std::uint64_t index = blocks_.size();
    if (!wide_ && (index + 1) > (std::uint64_t{1} << (narrowBits_ - offsetBits_))) {
        widenSlots();
    }
    blocks_.emplace_back();
    return index;
}

std::uint64_t LineSlots::store(std::string_view line) {
    const std::size_t size = line.size() + 1;
    std::uint64_t index = 0;
    char* start = nullptr;
    if (size > blockSize_ / 4) {
        // A long line: a block of its own size, so that none of it is wasted and all of it
        // goes back at once.
        index = newBlockIndex();
        blocks_[index] = Block{newListBlock(size), true};
        start = blocks_[index].bytes.get();
    } else {
        // A short line has its length in the byte before it, so that printing it needs no
        // search whose outcome waits for the line's bytes to arrive from memory.
        if (size + 1 > room_) {
            open_ = newBlockIndex();
            // The first blocks are small, each twice the last, so that a few lines take little
            // memory (a large block is backed by a large page at its first byte).
            const std::size_t newSize = std::max(nextBlockSize_, size + 1);
            nextBlockSize_ = std::min(nextBlockSize_ * 2, blockSize_);
            blocks_[open_] = Block{newListBlock(newSize), false};
            end_ = 0;
            room_ = newSize;
        }
        index = open_;
        char* const lengthByte = blocks_[open_].bytes.get() + end_;
        *lengthByte = static_cast<char>(std::min<std::size_t>(line.size(), longLength));
        start = lengthByte + 1;
        end_ += 1;
        room_ -= 1;
        kept_ += size + 1;
    }
    std::memcpy(start, line.data(), line.size());
    start[line.size()] = '\n';
    const auto offset = static_cast<std::uint64_t>(start - blocks_[index].bytes.get());
    if (!blocks_[index].ownLine) {
        end_ += size;
        room_ -= size;
    }
    return index << offsetBits_ | offset;
}

void LineSlots::add(std::string_view line) {
    const std::uint64_t value = store(line);
    growSlots();
    setSlotValue(count_++, value);
}

std::uint64_t LineSlots::bytesHeld() const {
    std::uint64_t held = 0;
    for (const Block& block : blocks_) {
        held += block.bytes ? block.bytes.get_deleter().size : 0;
    }
    return held;
}

void LineSlots::swap(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t first = slotValue(a);
    setSlotValue(a, slotValue(b));
    setSlotValue(b, first);
}

void LineSlots::replace(std::uint64_t slot, std::string_view line) {
    const std::uint64_t index = slotValue(slot) >> offsetBits_;
    if (Block& block = blocks_[index]; block.ownLine) {
        const std::size_t size = line.size() + 1;
        ListBlockRelease& release = block.bytes.get_deleter();
        if (size > blockSize_ / 4 && listBlockCapacity(size) == listBlockCapacity(release.size)) {
            // A long line as long in pages takes the old one's place, whose pages are in
            // memory already.
            std::memcpy(block.bytes.get(), line.data(), line.size());
            block.bytes[line.size()] = '\n';
            release.size = size;
            return;
        }
        // Given back before the new line is stored: the two are never kept at once.
        block = Block{};
        freeBlocks_.push_back(index);
    } else {
        // The line, its end and its length byte.
        const std::size_t replacedSize = lineWithEnd(slot).size() + 1;
        kept_ -= replacedSize;
        replaced_ += replacedSize;
    }
    setSlotValue(slot, store(line));
    if (replaced_ > kept_ && replaced_ > blockSize_) {
        compact();
    }
}

void LineSlots::compact() {
    std::vector<Block> old;
    old.swap(blocks_);
    freeBlocks_.clear();
    end_ = 0;
    room_ = 0;
    kept_ = 0;
    replaced_ = 0;
    for (std::uint64_t slot = 0; slot < count_; ++slot) {
        const std::uint64_t value = slotValue(slot);
        Block& from = old[value >> offsetBits_];
        if (from.ownLine) {
            // A long line's block moves as it is.
            const std::uint64_t index = newBlockIndex();
            blocks_[index] = std::move(from);
            setSlotValue(slot, index << offsetBits_);
            continue;
        }
        setSlotValue(slot, store(lineIn(from, value & offsetMask_)));
    }
}
