#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

// The largest weight an entry may have: 2^63.
constexpr std::uint64_t maxWeight = std::uint64_t{1} << 63;

// An entry of weighted input, "WEIGHT ENTRY": its weight and the text after it.
struct WeightedText {
    std::uint64_t weight;
    std::string_view text;
};

// Splits line at its first space or tab into a weight (a number by the command line's rule,
// 0 to maxWeight) and the text after that one space or tab; empty when what comes before is
// no such number or there is no space or tab.
std::optional<WeightedText> splitWeight(std::string_view line);
// What comes before line's first space or tab: the weight splitWeight refused, for a
// complaint.
std::string_view weightText(std::string_view line);

// The weights of entries 0 to size() - 1, for exact weighted draws: the entry that holds a
// point below the total is the one whose share (after the weights before it) holds the
// point. A Fenwick tree, so that finding and removing take a time that follows the
// logarithm of the entries.
class WeightTree {
  public:
    WeightTree() = default;
    ~WeightTree() { std::free(tree_); }
    WeightTree(const WeightTree&) = delete;
    WeightTree& operator=(const WeightTree&) = delete;

    // Adds an entry of weight after the others; false, with nothing added, when the total
    // would pass 2^64 - 1. Only before the first find.
    bool add(std::uint64_t weight);
    // How many entries there are.
    std::size_t size() const { return size_; }
    // The weights' sum.
    std::uint64_t total() const { return total_; }
    // The entry i with weights(0..i-1) <= point < weights(0..i); point below total().
    std::size_t find(std::uint64_t point);
    // Makes the entry's weight 0, so that no later find gives it.
    void remove(std::size_t entry);

  private:
    void build();

    // Until the first find, the weights themselves; then tree_[i] holds the sum of the
    // weights of entries i + 1 - lowbit(i + 1) to i. Grown by realloc, which moves a large
    // block's pages rather than copying them.
    std::uint64_t* tree_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::uint64_t total_ = 0;
    bool built_ = false;
};
