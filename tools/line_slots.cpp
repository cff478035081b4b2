/*
 * Appends lines to blocks and points slots at the copies, counting kept and replaced bytes to
 * decide when copying the kept lines afresh is worthwhile.
 */
#include "tools/line_slots.h"

#include <algorithm>
#include <cstring>

#include "tools/list_memory.h"

void LineSlots::Release::operator()(char* bytes) const {
    releaseListBlock(bytes, size);
}

std::string_view LineSlots::store(std::string_view line) {
    const std::size_t size = line.size() + 1;
    if (size > room_) {
        // A line longer than a block gets a block of its own size.
        const std::size_t blockSize = std::max(size, blockSize_);
        blocks_.push_back(Block(allocateListBlock(blockSize), Release{blockSize}));
        end_ = blocks_.back().get();
        room_ = blockSize;
    }
    char* const start = end_;
    std::memcpy(start, line.data(), line.size());
    start[line.size()] = '\n';
    end_ += size;
    room_ -= size;
    kept_ += size;
    return std::string_view(start, size);
}

void LineSlots::replace(std::uint64_t slot, std::string_view line) {
    const std::size_t replacedSize = slots_[slot].size();
    kept_ -= replacedSize;
    replaced_ += replacedSize;
    slots_[slot] = store(line);
    // With 100 bytes kept and blocks of 64, 101 replaced bytes bring a compaction; the second test
    // stops small contents from being copied again and again.
    if (replaced_ > kept_ && replaced_ > blockSize_) {
        compact();
    }
}

void LineSlots::compact() {
    std::vector<Block> old;
    // The slots still point into the old blocks, which must live until each line is copied.
    old.swap(blocks_);
    end_ = nullptr;
    room_ = 0;
    kept_ = 0;
    replaced_ = 0;
    for (std::string_view& slot : slots_) {
        slot = store(slot.substr(0, slot.size() - 1));
    }
}
