#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "entries/list_memory.h"

// An ordered list of words packed into large blocks: each word followed by a line end, which
// no word contains, and a word may run on from one block into the next. Memory grows one
// block at a time, never by copying what is already stored, and a word is found through the
// count of words that end in the blocks before its own.
class PackedWords {
  public:
    // The size of each block; tests make it small so that words cross block edges.
    explicit PackedWords(std::size_t blockSize = std::size_t{2} << 20) : blockSize_(blockSize) {}

    // Adds bytes to the end of the word being built; the first call after finishWord starts
    // a new one.
    void append(std::string_view piece) {
        if (!piece.empty() && piece.size() <= room_) {
            std::memcpy(end_, piece.data(), piece.size());
            end_ += piece.size();
            room_ -= piece.size();
        } else {
            put(piece.data(), piece.size());
        }
    }
    // Ends the word being built: it becomes the last word of the list.
    void finishWord() {
        append("\n");
        ++count_;
        finished_ = {blocks_.size(), end_};
    }
    // Whether the word being built so far is exactly word.
    bool unfinishedWordIs(std::string_view word) const;
    // Throws away the word being built, leaving the list as the last finishWord left it.
    void abandonWord();

    // How many finished words the list holds.
    std::uint64_t size() const { return count_; }
    // Hands word index (below size()) to take in pieces that joined in order make the word.
    void forEachPiece(std::uint64_t index, const std::function<void(std::string_view)>& take) const;

    // Where a word starts: its block and the offset in it, which may be the block's end.
    struct Place {
        std::size_t block = 0;
        std::size_t offset = 0;
    };
    // The places of the words at indices, which must be ascending and below size(), into
    // places (as many): one pass over the blocks that hold them, however many there are.
    void findWords(std::span<const std::uint64_t> indices, std::span<Place> places) const;
    // Hands the word that starts at place to take, as forEachPiece does.
    void forEachPieceAt(Place place, const std::function<void(std::string_view)>& take) const;

  private:
    struct Block {
        ListBlock bytes;
        std::uint64_t wordsBefore;  // words that end in earlier blocks
    };
    // Where the list ends: the number of blocks and the end of the bytes in the last one.
    struct Mark {
        std::size_t blocks = 0;
        char* end = nullptr;
    };

    void put(const char* bytes, std::size_t size);
    std::size_t used(std::size_t block) const;

    std::size_t blockSize_;
    std::vector<Block> blocks_;
    char* end_ = nullptr;   // the end of the bytes in the last block
    std::size_t room_ = 0;  // what is left after end_ in the last block
    std::uint64_t count_ = 0;
    Mark finished_;  // where the last finished word ends
};
