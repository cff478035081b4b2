#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "entries/list_memory.h"

// Lines kept in numbered slots, as a sample of a stream of lines is: a slot's line can be
// replaced and two slots swapped. Short lines are copied into large blocks, each after a
// byte of its length and followed by a line end; the space of replaced ones is won back by copying
// the kept ones into new blocks once it outgrows them. A line longer than a quarter of a block gets
// a block of its own, given back as soon as the line is replaced. So memory follows what is kept. A
// slot costs 4 bytes (8 once the lines fill more blocks than 4 bytes can tell apart), and the slots
// grow in place, never needing two copies at once.
class LineSlots {
  public:
    // The size of each block; tests make it small so that lines fill blocks, and narrowBits
    // small so that slots outgrow 4 bytes early.
    explicit LineSlots(std::size_t blockSize = std::size_t{2} << 20, int narrowBits = 32);
    ~LineSlots();
    LineSlots(const LineSlots&) = delete;
    LineSlots& operator=(const LineSlots&) = delete;

    // How many slots there are.
    std::uint64_t size() const { return count_; }
    // Adds a slot holding line, which has no line end, after the last.
    void add(std::string_view line);
    // Puts line (no line end) in the slot (below size()) in place of its line.
    void replace(std::uint64_t slot, std::string_view line);
    // Swaps the lines of two slots.
    void swap(std::uint64_t a, std::uint64_t b);
    // The slot's line with the line end after it. Inline and short: printing a shuffle waits
    // on memory here, and the fewer instructions a slot takes, the more slots' memory is
    // fetched at once.
    std::string_view lineWithEnd(std::uint64_t slot) const {
        const std::uint64_t value = slotValue(slot);
        const std::string_view line = lineIn(blocks_[value >> offsetBits_], value & offsetMask_);
        return std::string_view(line.data(), line.size() + 1);
    }
    // The bytes the blocks of lines take now (the slots aside).
    std::uint64_t bytesHeld() const;
    // Whether the slots take 8 bytes each by now.
    bool wideSlots() const { return wide_; }

  private:
    struct Block {
        ListBlock bytes;
        bool ownLine = false;  // holds one long line and nothing else
    };

    // The length byte of a short line at least this long says only that.
    static constexpr std::size_t longLength = 255;

    // The line (without its end) at offset in block.
    static std::string_view lineIn(const Block& block, std::uint64_t offset) {
        if (block.ownLine) {
            return std::string_view(block.bytes.get(), block.bytes.get_deleter().size - 1);
        }
        const char* const start = block.bytes.get() + offset;
        const auto length = static_cast<unsigned char>(start[-1]);
        if (length < longLength) [[likely]] {
            return std::string_view(start, length);
        }
        const std::size_t room =
            block.bytes.get_deleter().size - static_cast<std::size_t>(start - block.bytes.get());
        return std::string_view(start, lineLength(start, room));
    }
    // The length of the line at start, whose line end lies within room bytes.
    static std::size_t lineLength(const char* start, std::size_t room);
    // Copies line and a line end into the blocks; returns the slot value: the block's index
    // above offsetBits_ bits of the line's offset in it.
    std::uint64_t store(std::string_view line);
    // An index for a new block, a freed one first.
    std::uint64_t newBlockIndex();
    // Copies every short line into new blocks and drops the old ones.
    void compact();
    std::uint64_t slotValue(std::uint64_t slot) const {
        if (wide_) {
            std::uint64_t value = 0;
            std::memcpy(&value, slots_ + slot * 8, 8);
            return value;
        }
        std::uint32_t value = 0;
        std::memcpy(&value, slots_ + slot * 4, 4);
        return value;
    }
    void setSlotValue(std::uint64_t slot, std::uint64_t value);
    // Makes room for at least one more slot.
    void growSlots();
    // From 4 bytes a slot to 8.
    void widenSlots();

    std::size_t blockSize_;
    std::size_t nextBlockSize_;  // the size of the next block of short lines
    int offsetBits_;             // bits of a slot value for the offset in its block
    std::uint64_t offsetMask_;   // those bits
    int narrowBits_;             // bits a 4-byte slot value has
    std::vector<Block> blocks_;
    std::vector<std::uint64_t> freeBlocks_;  // indices of blocks given back
    std::uint64_t open_ = 0;                 // the index of the block short lines go into
    std::size_t end_ = 0;                    // where the bytes in the open block end
    std::size_t room_ = 0;                   // what is left after end_ in the open block
    char* slots_ = nullptr;                  // count_ slot values, 4 or 8 bytes each
    std::size_t slotCapacity_ = 0;           // bytes at slots_
    bool wide_ = false;
    std::uint64_t count_ = 0;
    std::uint64_t kept_ = 0;      // bytes of the short lines in slots, ends and lengths included
    std::uint64_t replaced_ = 0;  // bytes of short lines no slot holds any more
};
