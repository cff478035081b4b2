#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "random/fair_random.h"

// The whole numbers from low to high, both included, in random order, with memory that
// follows how many are taken rather than how many there are: a Fisher-Yates shuffle of the
// numbers in rising order, of which only the places moved so far are kept. Take i (from 0)
// draws j = i + a draw below (the numbers - i), swaps places i and j and gives place i. The
// numbers may span all 2^64 signed 64-bit values.
class RangeShuffle {
  public:
    // low must not be above high; wanted: how many numbers will be taken at most, which
    // picks how the moved places are kept (the numbers are the same either way).
    RangeShuffle(std::int64_t low, std::int64_t high, std::uint64_t wanted);

    // Takes the next count numbers (fewer once every number has been given), handing each to
    // give in turn.
    template <typename Give>
    void take(FairRandom& random, std::uint64_t count, Give give) {
        std::uint64_t others[batch];
        while (count > 0 && !done()) {
            // The draws come first, a batch at a time, so that the places they name can be
            // fetched from memory together; the swaps are made in order, as one by one.
            const std::uint64_t left = top_ - taken_;  // numbers left - 1
            std::size_t size = batch;
            if (count < size) {
                size = static_cast<std::size_t>(count);
            }
            if (left < size) {
                size = static_cast<std::size_t>(left) + 1;
            }
            for (std::size_t at = 0; at < size; ++at) {
                others[at] = taken_ + at + random.drawUpTo(left - at);
                prefetch(others[at]);
                prefetch(taken_ + at);
            }
            for (std::size_t at = 0; at < size; ++at) {
                give(static_cast<std::int64_t>(low_ + swapOut(taken_ + at, others[at])));
            }
            taken_ += size;
            exhausted_ = exhausted_ || taken_ == 0;
            count -= size;
        }
    }

    // Whether every number has been given.
    bool done() const { return exhausted_ || (taken_ > top_ && top_ != UINT64_MAX); }

  private:
    static constexpr std::size_t batch = 32;

    // The offset at place, which is moved there from other; place's goes to other.
    std::uint64_t swapOut(std::uint64_t place, std::uint64_t other);
    void prefetch(std::uint64_t place) const;
    // The moved places, by open addressing: the slot of each key, or of an empty one.
    std::size_t slotOf(std::uint64_t key) const;
    std::uint64_t offsetAt(std::uint64_t place) const;
    void setOffset(std::uint64_t place, std::uint64_t offset);

    std::uint64_t low_;  // as unsigned, so that low + offset wraps into the signed range
    std::uint64_t top_;  // high - low: the last place
    std::uint64_t taken_ = 0;
    bool exhausted_ = false;  // all 2^64 places given, so taken_ wrapped to 0
    // Every place when the range is not much larger than what is taken.
    std::vector<std::uint32_t> dense_;
    // Else the places moved: keys (emptyKey for none) and their offsets, and the last place
    // of all, which is emptyKey, kept apart.
    static constexpr std::uint64_t emptyKey = UINT64_MAX;
    struct Slot {
        std::uint64_t key;
        std::uint64_t offset;
    };
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    int shift_ = 64;
    bool lastMoved_ = false;
    std::uint64_t lastOffset_ = 0;
};
