#include "entries/range_shuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "testing/attention_probe.h"

namespace {

constexpr std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t maximum = std::numeric_limits<std::int64_t>::max();

std::vector<std::int64_t> take(std::int64_t low, std::int64_t high, std::uint64_t wanted,
                               std::uint64_t keptFor, std::uint64_t seed) {
    FairRandom random(FairRandom::keyFromSeed(seed));
    RangeShuffle shuffle(low, high, keptFor);
    std::vector<std::int64_t> numbers;
    // In takes of every size, so that batches end everywhere.
    for (std::uint64_t size = 1; numbers.size() < wanted && !shuffle.done(); ++size) {
        shuffle.take(random, std::min(size, wanted - numbers.size()),
                     [&numbers](std::int64_t number) { numbers.push_back(number); });
    }
    return numbers;
}

// Making the table of places for a large take is seconds of work for the largest; it
// attends to signals at every million places, whichever way they are kept.
TEST(RangeShuffle, AttendsToSignalsWhileItsTableIsMade) {
    {
        const AttentionProbe probe;
        const RangeShuffle whole(0, 3'000'000, 3'000'000);
        // Three steps of at most 2^20 places made, then two passes of 2^20 numbered.
        EXPECT_EQ(probe.calls(), 5) << "3,000,001 places kept whole";
    }
    {
        const AttentionProbe probe;
        // 4 Mi slots for the moved places of 1.5 million takes.
        const RangeShuffle mapped(0, maximum, 1'500'000);
        EXPECT_GE(probe.calls(), 4) << "a map of 4 Mi slots";
    }
}

// Whether the places are kept whole or in a map, the numbers are the same, and the whole
// range comes out once each, at both ends of the 64-bit range too.
TEST(RangeShuffle, EveryNumberOnceWhicheverWayThePlacesAreKept) {
    const struct {
        std::int64_t low, high;
    } ranges[] = {
        {1, 1},  {1, 2},        {-3, 3}, {0, 49}, {maximum - 9, maximum}, {minimum, minimum + 9},
        {-1, 0}, {-10000, 9999}};
    for (const auto& range : ranges) {
        const auto span = static_cast<std::uint64_t>(range.high - range.low) + 1;
        for (std::uint64_t seed = 0; seed < 20; ++seed) {
            const std::vector<std::int64_t> dense =
                take(range.low, range.high, span + 5, span, seed);
            const std::vector<std::int64_t> sparse = take(range.low, range.high, span + 5, 1, seed);
            ASSERT_EQ(dense, sparse) << range.low << "-" << range.high;
            ASSERT_EQ(dense.size(), span) << "all, then done";
            const std::set<std::int64_t> distinct(dense.begin(), dense.end());
            ASSERT_EQ(distinct.size(), span);
            EXPECT_EQ(*distinct.begin(), range.low);
            EXPECT_EQ(*distinct.rbegin(), range.high);
        }
    }
}

// A few out of the whole 64-bit range: all different.
TEST(RangeShuffle, AFewOfTheWholeRangeAreAllDifferent) {
    const std::vector<std::int64_t> numbers = take(minimum, maximum, 20000, 20000, 3);
    ASSERT_EQ(numbers.size(), 20000u);
    EXPECT_EQ(std::set<std::int64_t>(numbers.begin(), numbers.end()).size(), numbers.size());
}

// Every ordered pair of 2 out of 0..4 comes up about equally often: 20 pairs, 40000 runs.
TEST(RangeShuffle, EveryOrderedPairIsAsLikely) {
    std::map<std::vector<std::int64_t>, int> counts;
    for (std::uint64_t seed = 0; seed < 40000; ++seed) {
        ++counts[take(0, 4, 2, seed % 2 == 0 ? 2 : 5, seed)];
    }
    ASSERT_EQ(counts.size(), 20u);
    for (const auto& [pair, count] : counts) {
        EXPECT_NEAR(count, 2000, 200) << pair[0] << " " << pair[1];
    }
}

}  // namespace
