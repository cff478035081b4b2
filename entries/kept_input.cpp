/*
 * Copies input into fixed-size blocks and records each copied run as a view for replay to hand
 * out.
 */
#include "entries/kept_input.h"

#include <algorithm>
#include <cstring>

#include "entries/list_memory.h"

void KeptInput::keep(std::string_view bytes) {
    while (!bytes.empty()) {
        // A full block is left as it is, never regrown, since pieces_ points into it.
        if (room_ == 0) {
            blocks_.push_back(newListBlock(blockSize_));
            end_ = blocks_.back().get();
            room_ = blockSize_;
        }
        const std::size_t size = std::min(room_, bytes.size());
        std::memcpy(end_, bytes.data(), size);
        pieces_.emplace_back(end_, size);
        end_ += size;
        room_ -= size;
        bytes.remove_prefix(size);
    }
}
