#include "tools/range_shuffle.h"

RangeShuffle::RangeShuffle(std::int64_t low, std::int64_t high, std::uint64_t wanted)
    : low_(static_cast<std::uint64_t>(low)),
      top_(static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low)),
      // A range not much larger than what is taken is kept whole, which is faster than a map
      // and as small.
      dense_(top_ / 2 < wanted) {
    if (dense_) {
        places_.resize(top_ + 1);
        for (std::uint64_t place = 0; place <= top_; ++place) {
            places_[place] = place;
        }
    } else {
        moved_.reserve(wanted);
    }
}

std::uint64_t RangeShuffle::offsetAt(std::uint64_t place) const {
    const auto found = moved_.find(place);
    return found == moved_.end() ? place : found->second;
}

std::int64_t RangeShuffle::next(FairRandom& random) {
    const std::uint64_t place = taken_++;
    exhausted_ = taken_ == 0;
    // A draw below top - place + 1 (2^64 for the first take of the whole 64-bit range).
    const std::uint64_t other = place + random.drawUpTo(top_ - place);
    std::uint64_t offset;
    if (dense_) {
        offset = places_[other];
        places_[other] = places_[place];
    } else {
        offset = offsetAt(other);
        if (other != place) {
            // Place is never looked at again; other now holds what place held.
            moved_[other] = offsetAt(place);
        }
    }
    return static_cast<std::int64_t>(low_ + offset);
}
