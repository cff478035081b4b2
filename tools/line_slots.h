#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Lines kept in numbered slots, as a sample of a stream of lines is: a slot's line can be
// replaced and two slots swapped. The lines are copied into large blocks, each followed by a
// line end; the space of replaced lines is won back by copying the kept ones into new blocks
// once it outgrows them, so memory follows what is kept.
class LineSlots {
  public:
    // The size of each block; tests make it small so that lines fill blocks.
    explicit LineSlots(std::size_t blockSize = std::size_t{2} << 20) : blockSize_(blockSize) {}

    // How many slots there are.
    std::uint64_t size() const { return slots_.size(); }
    // Adds a slot holding line, after the last.
    void add(std::string_view line) { slots_.push_back(store(line)); }
    // Puts line in the slot (below size()) in place of its line.
    void replace(std::uint64_t slot, std::string_view line);
    // Swaps the lines of two slots.
    void swap(std::uint64_t a, std::uint64_t b) { std::swap(slots_[a], slots_[b]); }
    // The slot's line with the line end after it.
    std::string_view lineWithEnd(std::uint64_t slot) const { return slots_[slot]; }

  private:
    struct Release {
        std::size_t size;
        void operator()(char* bytes) const;
    };
    using Block = std::unique_ptr<char[], Release>;

    // Copies line and a line end into the blocks; returns the copy, line end included.
    std::string_view store(std::string_view line);
    // Copies every slot's line into new blocks and drops the old ones.
    void compact();

    std::size_t blockSize_;
    std::vector<Block> blocks_;
    char* end_ = nullptr;                  // the end of the bytes in the last block
    std::size_t room_ = 0;                 // what is left after end_ in the last block
    std::vector<std::string_view> slots_;  // each a line with its line end
    std::uint64_t kept_ = 0;               // bytes of the lines in slots, line ends included
    std::uint64_t replaced_ = 0;           // bytes of lines no slot holds any more
};
