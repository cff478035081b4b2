/*
 * Pins the generator's exact output and checks the multiplying shortcut against it. The opening
 * values from the default state, 41, 18467, 6334 and 26500, serve the later cases twice: as inputs
 * to draws worked by hand, and as a probe of how many values a draw used up. No generator is
 * shared between tests, so they can run in any order.
 */
#include "random/random_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(RandomSource, StartsFromStateOneAndFollowsTheKnownSequence) {
    RandomSource random;
    const std::array<std::uint32_t, 6> expected = {41, 18467, 6334, 26500, 19169, 15724};
    for (const std::uint32_t value : expected) {
        EXPECT_EQ(random.next(), value);
    }
}

TEST(RandomSource, SeedRestartsTheSequence) {
    RandomSource random;
    for (int i = 0; i < 1000; ++i) {
        random.next();
    }
    random.seed(1);
    EXPECT_EQ(random.next(), 41u);
    // From state 0 the next state is the increment alone, and 2531011 >> 16 is 38.
    random.seed(0);
    EXPECT_EQ(random.next(), 38u);
}

TEST(RandomSource, ValuesStayWithinFifteenBitsAcrossTheWholeStateSpace) {
    RandomSource random;
    random.seed(0xFFFFFFFFu);
    std::uint32_t highest = 0;
    for (int i = 0; i < 200000; ++i) {
        highest = std::max(highest, random.next());
    }
    EXPECT_EQ(highest, 32767u);
}

TEST(RandomSource, SmallBoundsTakeOneValueModuloTheBound) {
    struct Case {
        std::uint64_t bound;
        std::uint64_t expected;  // 41 modulo bound
    };
    for (const Case c :
         {Case{1, 0}, Case{2, 1}, Case{6, 5}, Case{9, 5}, Case{50, 41}, Case{32768, 41}}) {
        RandomSource random;
        EXPECT_EQ(random.draw(c.bound), c.expected) << c.bound;
        EXPECT_EQ(random.next(), 18467u) << "exactly one value drawn for bound " << c.bound;
    }
}

TEST(RandomSource, WideBoundsCombineThreeValuesFirstHighest) {
    // The opening values in separate 15-bit fields, 41 in the top one.
    const std::uint64_t wide = (std::uint64_t{41} << 30) | (std::uint64_t{18467} << 15) | 6334;
    for (const std::uint64_t bound :
         {std::uint64_t{32769}, std::uint64_t{1000001}, std::uint64_t{1} << 32}) {
        RandomSource random;
        EXPECT_EQ(random.draw(bound), wide % bound) << bound;
        EXPECT_EQ(random.next(), 26500u) << "three values drawn for bound " << bound;
    }
}

TEST(RandomSource, WideBoundsReachBeyondFifteenBits) {
    RandomSource random;
    std::uint64_t highest = 0;
    for (int i = 0; i < 1000; ++i) {
        highest = std::max(highest, random.draw(1000001));
    }
    // A single value ends at 32767, so passing 900000 takes the combined draw; the fixed start
    // state makes the outcome repeatable.
    EXPECT_GT(highest, 900000u);
}

}  // namespace

namespace {

TEST(RepeatedDraw, GivesExactlyWhatDrawGives) {
    for (const std::uint64_t bound :
         {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{7},
          std::uint64_t{101}, std::uint64_t{16385}, std::uint64_t{32767}, std::uint64_t{32768},
          std::uint64_t{32769}, std::uint64_t{1} << 32}) {
        RandomSource viaDraw;
        RandomSource viaRepeated;
        const RepeatedDraw repeated(bound);
        for (int i = 0; i < 100000; ++i) {
            // Both generators advance in step, so a draw using up a different number of values
            // would upset later rounds. Bound 32768 still multiplies; 32769 falls back to draw().
            ASSERT_EQ(repeated(viaRepeated), viaDraw.draw(bound)) << "bound " << bound;
        }
    }
}

TEST(RepeatedDraw, RemainderIsExactForEveryValueAndNarrowBound) {
    for (std::uint64_t bound = 1; bound <= 32768; bound += bound < 300 ? 1 : 61) {
        const RepeatedDraw draw(bound);
        for (std::uint64_t value = 0; value <= RandomSource::maxValue; ++value) {
            ASSERT_EQ(draw.remainder(value), value % bound) << value << " " << bound;
        }
    }
    // Steps of 61 from 300 end at 32752, so the loop above misses 32768, the largest bound that
    // multiplies.
    const RepeatedDraw largest(32768);
    for (std::uint64_t value = 0; value <= RandomSource::maxValue; ++value) {
        ASSERT_EQ(largest.remainder(value), value);
    }
}

}  // namespace
