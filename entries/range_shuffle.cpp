#include "entries/range_shuffle.h"

#include <algorithm>
#include <bit>

#include "console/signals.h"

namespace {

// The smallest table that keeps the moved places of the first takes at most half full.
constexpr std::size_t firstSlots = 1024;

// Makes values hold count copies of value, a million at a time: a table of gigabytes takes
// seconds to fill, and a signal that comes meanwhile is acted on between the steps.
template <typename Value>
void growInSteps(std::vector<Value>& values, std::size_t count, const Value& value) {
    constexpr std::size_t step = std::size_t{1} << 20;
    values.reserve(count);
    while (values.size() < count) {
        values.resize(std::min(count, values.size() + step), value);
        attendToSignals();
    }
}

}  // namespace

RangeShuffle::RangeShuffle(std::int64_t low, std::int64_t high, std::uint64_t wanted)
    : low_(static_cast<std::uint64_t>(low)),
      top_(static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low)) {
    // A range not much larger than what is taken is kept whole, which is faster than a map
    // and as small.
    if (top_ / 2 < wanted && top_ < UINT32_MAX) {
        growInSteps(dense_, static_cast<std::size_t>(top_) + 1, std::uint32_t{0});
        std::uint32_t place = 0;
        for (std::uint32_t& offset : dense_) {
            offset = place++;
            if ((place & 0xFFFFF) == 0) {
                attendToSignals();
            }
        }
        return;
    }
    // Room for the moved places of all the takes wanted, up to a point: beyond it the table
    // grows as they come.
    std::size_t slots = firstSlots;
    while (slots / 2 < wanted && slots < (std::size_t{1} << 24)) {
        slots *= 2;
    }
    growInSteps(slots_, slots, Slot{emptyKey, 0});
    shift_ = 64 - std::countr_zero(slots);
}

std::size_t RangeShuffle::slotOf(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> shift_);
    while (slots_[slot].key != key && slots_[slot].key != emptyKey) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

void RangeShuffle::prefetch(std::uint64_t place) const {
    if (!dense_.empty()) {
        __builtin_prefetch(&dense_[static_cast<std::size_t>(place)]);
    } else {
        __builtin_prefetch(
            &slots_[static_cast<std::size_t>((place * 0x9E3779B97F4A7C15u) >> shift_)]);
    }
}

std::uint64_t RangeShuffle::offsetAt(std::uint64_t place) const {
    if (place == emptyKey) {
        return lastMoved_ ? lastOffset_ : place;
    }
    const Slot& slot = slots_[slotOf(place)];
    return slot.key == place ? slot.offset : place;
}

void RangeShuffle::setOffset(std::uint64_t place, std::uint64_t offset) {
    if (place == emptyKey) {
        lastMoved_ = true;
        lastOffset_ = offset;
        return;
    }
    std::size_t slot = slotOf(place);
    if (slots_[slot].key != place) {
        if ((used_ + 1) * 2 > slots_.size()) {
            // Half full: twice the slots, every moved place put in again.
            std::vector<Slot> old;
            growInSteps(old, slots_.size() * 2, Slot{emptyKey, 0});
            old.swap(slots_);
            shift_ -= 1;
            for (const Slot& moved : old) {
                attendToSignals();
                if (moved.key != emptyKey) {
                    slots_[slotOf(moved.key)] = moved;
                }
            }
            slot = slotOf(place);
        }
        slots_[slot].key = place;
        ++used_;
    }
    slots_[slot].offset = offset;
}

std::uint64_t RangeShuffle::swapOut(std::uint64_t place, std::uint64_t other) {
    if (!dense_.empty()) {
        const std::uint32_t offset = dense_[static_cast<std::size_t>(other)];
        dense_[static_cast<std::size_t>(other)] = dense_[static_cast<std::size_t>(place)];
        return offset;
    }
    const std::uint64_t offset = offsetAt(other);
    if (other != place) {
        // Place is never looked at again; other now holds what place held.
        setOffset(other, offsetAt(place));
    }
    return offset;
}
