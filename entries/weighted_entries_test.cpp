/*
 * Checks how a weight is split from the text after it, and how the tree turns a point below the
 * total weight into an entry. The tree tests add all weights first, since the first find or remove
 * turns the stored weights into partial sums. Finds are then compared with shares worked out by
 * hand or with a plain running sum, in two tests again after removals.
 */
#include "entries/weighted_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(WeightedEntries, AWeightIsANumberUpTo2To63ThenOneSpaceOrTab) {
    // Eighteen digits and a space are read by splitWeight's own loop; with nineteen the loop stops
    // at a digit, so parseUnsigned decides, as it does for "+5" and the values around 2^63.
    const struct {
        std::string line;
        std::optional<std::uint64_t> weight;
        std::string text;
    } cases[] = {
        {"5 pizza", 5, "pizza"},
        {"5\tpizza", 5, "pizza"},
        {"5  two spaces", 5, " two spaces"},
        {"0 never", 0, "never"},
        {"5 ", 5, ""},
        {"999999999999999999 x", 999999999999999999u, "x"},
        {"1000000000000000000 x", 1000000000000000000u, "x"},
        {"0009223372036854775808 x", std::uint64_t{1} << 63, "x"},
        {"+5 x", 5, "x"},
        {"9223372036854775808 top", std::uint64_t{1} << 63, "top"},
        {"9223372036854775809 x", std::nullopt, ""},
        {"18446744073709551616 x", std::nullopt, ""},
        {"-1 x", std::nullopt, ""},
        {"x y", std::nullopt, ""},
        {"5x y", std::nullopt, ""},
        {"5", std::nullopt, ""},
        {" 5 x", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::optional<WeightedText> split = splitWeight(c.line);
        ASSERT_EQ(split.has_value(), c.weight.has_value()) << c.line;
        if (split) {
            EXPECT_EQ(split->weight, *c.weight) << c.line;
            EXPECT_EQ(split->text, c.text) << c.line;
        }
    }
    EXPECT_EQ(weightText("x y"), "x");
    EXPECT_EQ(weightText("5x\ty z"), "5x");
    EXPECT_EQ(weightText("12"), "12");
}

// The entry whose share holds each point, on both sides of every share's edge; a weight of
// 0 has no share.
TEST(WeightedEntries, EachPointFallsInTheShareThatHoldsIt) {
    WeightTree tree;
    for (const std::uint64_t weight : {3, 0, 5, 1, 0}) {
        ASSERT_TRUE(tree.add(weight));
    }
    EXPECT_EQ(tree.total(), 9u);
    // Entry 0 holds points 0 to 2, entry 2 holds 3 to 7 and entry 3 holds 8.
    const std::size_t expected[] = {0, 0, 0, 2, 2, 2, 2, 2, 3};
    for (std::uint64_t point = 0; point < 9; ++point) {
        EXPECT_EQ(tree.find(point), expected[point]) << point;
    }
    tree.remove(2);
    EXPECT_EQ(tree.total(), 4u);
    // With the 5 gone, entry 3's share moves down from point 8 to point 3.
    const std::size_t after[] = {0, 0, 0, 3};
    for (std::uint64_t point = 0; point < 4; ++point) {
        EXPECT_EQ(tree.find(point), after[point]) << point;
    }
}

// Many entries, removed one by one in a scattered order: every find is what a walk along the
// weights gives.
TEST(WeightedEntries, FindsAndRemovalsAgreeWithAWalkAlongTheWeights) {
    for (const std::size_t size : {1, 2, 7, 8, 9, 100}) {
        std::vector<std::uint64_t> weights;
        WeightTree tree;
        for (std::size_t entry = 0; entry < size; ++entry) {
            // The weights run 0, 4, 8, 1, 5 and so on, with a 0 at every eleventh entry. Size 1
            // thus has no point to find, and its remove is what builds the tree.
            weights.push_back(entry * 37 % 11);
            ASSERT_TRUE(tree.add(weights.back()));
        }
        for (std::size_t round = 0; round < size; ++round) {
            std::uint64_t total = 0;
            for (const std::uint64_t weight : weights) {
                total += weight;
            }
            ASSERT_EQ(tree.total(), total);
            for (std::uint64_t point = 0; point < total; ++point) {
                std::size_t walked = 0;
                // Stops at the first entry whose running sum passes point; point is below total,
                // so the walk ends within weights.
                for (std::uint64_t sum = weights[0]; sum <= point; sum += weights[++walked]) {
                }
                ASSERT_EQ(tree.find(point), walked) << size << " " << point;
            }
            // From both ends in turn, so that every entry goes once.
            const std::size_t removed = round % 2 == 0 ? round / 2 : size - 1 - round / 2;
            tree.remove(removed);
            weights[removed] = 0;
        }
        EXPECT_EQ(tree.total(), 0u);
    }
}

// The total may reach 2^64 - 1, not more: an entry that would pass it is not added.
TEST(WeightedEntries, TheTotalStaysWithin64Bits) {
    WeightTree tree;
    EXPECT_TRUE(tree.add(maxWeight));
    EXPECT_TRUE(tree.add(maxWeight - 1));
    EXPECT_EQ(tree.total(), UINT64_MAX);
    // The room left is 0 here, so even 1 is refused, while a weight of 0 still fits.
    EXPECT_FALSE(tree.add(1));
    EXPECT_EQ(tree.size(), 2u);
    EXPECT_TRUE(tree.add(0));
    EXPECT_EQ(tree.find(maxWeight - 1), 0u);
    EXPECT_EQ(tree.find(maxWeight), 1u);
    EXPECT_EQ(tree.find(UINT64_MAX - 1), 1u);
}

}  // namespace
