#include "random/fair_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "random/random_source.h"
#include "testing/attention_probe.h"
#include "testing/reference_stream.h"

namespace {

// The first words of the stream of seed 0, from the plain computation of the manual's
// stream.
std::vector<std::uint32_t> firstWords(std::size_t count) {
    ReferenceStream words(0);
    std::vector<std::uint32_t> first(count);
    for (std::uint32_t& word : first) {
        word = words.word();
    }
    return first;
}

// The stream of seed 0 is RFC 8439's keystream for the all-zero key and nonce (A.1: its first
// block and, from word 16, the block of counter 1).
TEST(FairRandom, TheReferenceStreamIsTheStandardsKeystream) {
    const std::vector<std::uint32_t> words = firstWords(18);
    EXPECT_EQ(words[0], 0xade0b876u);
    EXPECT_EQ(words[1], 0x903df1a0u);
    EXPECT_EQ(words[16], 0xbee7079fu);
    EXPECT_EQ(words[17], 0x7a385155u);
}

// The seed as the key's first eight bytes, little-endian, and nothing else; the stream is the
// keystream's words in order, across every refill of the source's buffer.
TEST(FairRandom, TheSeedIsTheKeysFirstEightBytes) {
    EXPECT_EQ(FairRandom::keyFromSeed(0x0123456789ABCDEF),
              (ChaCha20Key{0x89ABCDEF, 0x01234567, 0, 0, 0, 0, 0, 0}));
    for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{0x0123456789ABCDEF}}) {
        FairRandom random(FairRandom::keyFromSeed(seed));
        ReferenceStream reference(seed);
        for (int word = 0; word < 2000; ++word) {
            ASSERT_EQ(random.nextWord(), reference.word()) << "seed " << seed << ", word " << word;
        }
    }
}

// Each draw is the high half of word times bound, drawn again while the low half is below
// (2^32 - bound) mod bound; afterwards the source stands at the word after the last one
// taken. Bounds near 2^31 reject about half the words, so rejections are taken here.
TEST(FairRandom, DrawsBelowABoundByLemiresRule) {
    const std::vector<std::uint32_t> words = firstWords(200);
    for (const std::uint64_t bound :
         {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{6}, std::uint64_t{0x80000001},
          std::uint64_t{0xC0000000}, std::uint64_t{1} << 32}) {
        FairRandom random(FairRandom::keyFromSeed(0));
        const std::uint64_t threshold = ((std::uint64_t{1} << 32) - bound) % bound;
        std::size_t next = 0;
        int rejected = 0;
        for (int draw = 0; draw < 40; ++draw) {
            std::uint64_t product = std::uint64_t{words[next++]} * bound;
            while ((product & 0xFFFFFFFF) < threshold) {
                ++rejected;
                product = std::uint64_t{words[next++]} * bound;
            }
            ASSERT_EQ(random.draw(bound), product >> 32) << "bound " << bound << ", draw " << draw;
        }
        EXPECT_EQ(random.nextWord(), words[next]) << "bound " << bound;
        if (bound == 0x80000001) {
            EXPECT_GT(rejected, 5);
        }
    }
}

// Above 2^32 two words make each value, the first the low half, and the 128-bit product's
// high half is the draw; a bound of 2^64 (drawUpTo the largest value) is the value itself.
TEST(FairRandom, DrawsBelowWideBoundsFromTwoWords) {
    const std::vector<std::uint32_t> words = firstWords(200);
    const auto wide = [&words](std::size_t at) {
        return std::uint64_t{words[at]} | (std::uint64_t{words[at + 1]} << 32);
    };
    for (const std::uint64_t bound : {(std::uint64_t{1} << 32) + 1, std::uint64_t{1} << 63,
                                      (std::uint64_t{1} << 63) + 1, ~std::uint64_t{0}}) {
        FairRandom random(FairRandom::keyFromSeed(0));
        const std::uint64_t threshold = (0 - bound) % bound;
        std::size_t next = 0;
        for (int draw = 0; draw < 30; ++draw) {
            WideProduct product = multiplyWide(wide(next), bound);
            next += 2;
            while (product.low < threshold) {
                product = multiplyWide(wide(next), bound);
                next += 2;
            }
            ASSERT_EQ(random.draw(bound), product.high) << "bound " << bound << ", draw " << draw;
        }
        EXPECT_EQ(random.nextWord(), words[next]) << "bound " << bound;
    }
    FairRandom random(FairRandom::keyFromSeed(0));
    EXPECT_EQ(random.drawUpTo(~std::uint64_t{0}), wide(0));
    EXPECT_EQ(random.drawUpTo(0), 0u);
    EXPECT_EQ(random.nextWord(), words[3]) << "a draw below 1 takes a word too";
}

// Draws one at a time and many at once are the manual's draws, across refills of the stream
// and rejections, and leave the stream at the word after the last one taken.
TEST(FairRandom, SingleAndManyDrawsAreTheManualsDraws) {
    for (const std::uint64_t bound :
         {std::uint64_t{1}, std::uint64_t{101}, std::uint64_t{0x80000001}, std::uint64_t{1} << 32,
          (std::uint64_t{1} << 32) + 1, ~std::uint64_t{0}}) {
        ReferenceStream reference(3);
        std::vector<std::uint64_t> expected(1000);
        for (std::uint64_t& value : expected) {
            value = reference.draw(bound);
        }
        const std::uint32_t after = reference.word();
        FairRandom single(FairRandom::keyFromSeed(3));
        std::vector<std::uint64_t> drawn(1000);
        for (std::uint64_t& value : drawn) {
            value = single.draw(bound);
        }
        EXPECT_EQ(drawn, expected) << "bound " << bound;
        EXPECT_EQ(single.nextWord(), after) << "bound " << bound;
        FairRandom many(FairRandom::keyFromSeed(3));
        std::fill(drawn.begin(), drawn.end(), 0);
        many.drawManyUpTo(bound - 1, drawn.data(), 1);
        many.drawManyUpTo(bound - 1, drawn.data() + 1, 999);
        EXPECT_EQ(drawn, expected) << "bound " << bound << ", many at once";
        EXPECT_EQ(many.nextWord(), after) << "bound " << bound << ", many at once";
    }
}

// Every refill of the stream (256 words) attends to signals once, whichever way the words are
// taken: a command that only draws still ends by a signal and lets its output flow.
TEST(FairRandom, AttendsToSignalsAtEveryRefill) {
    for (const std::size_t words : {std::size_t{1}, std::size_t{256}, std::size_t{257},
                                    std::size_t{1024}, std::size_t{1025}}) {
        const int refills = static_cast<int>((words + 255) / 256);
        {
            const AttentionProbe probe;
            FairRandom random(FairRandom::keyFromSeed(1));
            for (std::size_t word = 0; word < words; ++word) {
                random.nextWord();
            }
            EXPECT_EQ(probe.calls(), refills) << words << " words one at a time";
        }
        {
            const AttentionProbe probe;
            FairRandom random(FairRandom::keyFromSeed(1));
            std::vector<std::uint64_t> drawn(words);
            // Below 2^32, one word a draw and none rejected.
            random.drawManyUpTo((std::uint64_t{1} << 32) - 1, drawn.data(), words);
            EXPECT_EQ(probe.calls(), refills) << words << " words at once";
        }
    }
}

// How far from fair the draws below 20,000 are: the z-score of how many fall below 12,768,
// the values that 32768 % 20000 favours in a 15-bit generator taken modulo the bound.
double lowValuesZ(const std::function<std::uint64_t()>& draw) {
    constexpr int draws = 2'000'000;
    constexpr double share = 12768.0 / 20000.0;
    int low = 0;
    for (int i = 0; i < draws; ++i) {
        low += draw() < 12768 ? 1 : 0;
    }
    return (low - draws * share) / std::sqrt(draws * share * (1 - share));
}

// Seeded, so it cannot flake; a fair source leaves the bounds below only by a chance far
// below once in a billion seeds.
TEST(FairRandom, DrawsAreFairWhereTheMenusRuleIsNot) {
    FairRandom fair(FairRandom::keyFromSeed(24));
    EXPECT_LT(std::abs(lowValuesZ([&fair] { return fair.draw(20000); })), 7.0);
    RandomSource classic;
    classic.seed(24);
    EXPECT_GT(lowValuesZ([&classic] { return classic.draw(20000); }), 100.0);
}

}  // namespace
