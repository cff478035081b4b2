#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "random/fair_random.h"

// The whole numbers from low to high, both included, in random order, one at a time, with
// memory that follows how many are taken rather than how many there are: a Fisher-Yates
// shuffle of the numbers in rising order, of which only the places moved so far are kept.
// Take i (from 0) draws j = i + a draw below (the numbers - i), swaps places i and j and
// gives place i. The numbers may span all 2^64 signed 64-bit values.
class RangeShuffle {
  public:
    // low must not be above high; wanted: how many numbers will be taken at most, which
    // picks how the moved places are kept (the numbers are the same either way).
    RangeShuffle(std::int64_t low, std::int64_t high, std::uint64_t wanted);

    // Whether every number has been given.
    bool done() const { return taken_ > top_ || exhausted_; }
    // The next number; not once done().
    std::int64_t next(FairRandom& random);

  private:
    std::uint64_t offsetAt(std::uint64_t place) const;

    std::uint64_t low_;  // as unsigned, so that low + offset wraps into the signed range
    std::uint64_t top_;  // high - low: the last place
    std::uint64_t taken_ = 0;
    bool exhausted_ = false;  // all 2^64 places given, so taken_ wrapped to 0
    // The offsets at places moved so far: every place when dense, else a map from place.
    bool dense_;
    std::vector<std::uint64_t> places_;
    std::unordered_map<std::uint64_t, std::uint64_t> moved_;
};
