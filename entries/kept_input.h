#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "console/signals.h"
#include "entries/list_memory.h"

// Input kept as it was read, byte for byte, in large blocks, so that it can be split into
// entries again once it is known which are wanted: that costs far less memory and time than
// a copy of every entry. The bytes are kept by source (file), as an entry never runs from one
// into the next.
class KeptInput {
  public:
    // The size of each block; tests make it small so that pieces run across blocks.
    explicit KeptInput(std::size_t blockSize = std::size_t{8} << 20) : blockSize_(blockSize) {}

    // Starts the next source.
    void startSource() { sources_.push_back(pieces_.size()); }
    // Keeps bytes at the end of the current source.
    void keep(std::string_view bytes);
    // Hands every source's bytes again, in order: start() before each source, then its
    // bytes to take in pieces.
    template <typename Start, typename Take>
    void replay(Start start, Take take) const {
        for (std::size_t source = 0; source < sources_.size(); ++source) {
            start();
            const std::size_t end =
                source + 1 < sources_.size() ? sources_[source + 1] : pieces_.size();
            for (std::size_t piece = sources_[source]; piece < end; ++piece) {
                // Gigabytes take a while to go through again.
                attendToSignals();
                take(pieces_[piece]);
            }
        }
    }

  private:
    using Block = ListBlock;

    std::size_t blockSize_;
    std::vector<Block> blocks_;
    char* end_ = nullptr;   // the end of the bytes in the last block
    std::size_t room_ = 0;  // what is left after end_ in the last block
    std::vector<std::string_view> pieces_;
    std::vector<std::size_t> sources_;  // each source's first piece
};
