#include "entries/weighted_entries.h"

#include <algorithm>
#include <bit>
#include <new>

#include "command/command_arguments.h"

std::string_view weightText(std::string_view line) {
    return line.substr(0, line.find_first_of(" \t"));
}

std::optional<WeightedText> splitWeight(std::string_view line) {
    // Most weights are a few digits and a space: read at once. Up to 18 digits stay below
    // 10^18, well within maxWeight; anything else is left to the command line's rule below.
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; digits < line.size() && digits < 18 && line[digits] >= '0' && line[digits] <= '9';
         ++digits) {
        value = value * 10 + static_cast<std::uint64_t>(line[digits] - '0');
    }
    if (digits > 0 && digits < line.size() && (line[digits] == ' ' || line[digits] == '\t')) {
        return WeightedText{value, line.substr(digits + 1)};
    }
    const std::size_t end = line.find_first_of(" \t");
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> weight = parseUnsigned(line.substr(0, end), maxWeight);
    if (!weight) {
        return std::nullopt;
    }
    return WeightedText{*weight, line.substr(end + 1)};
}

bool WeightTree::add(std::uint64_t weight) {
    if (weight > UINT64_MAX - total_) {
        return false;
    }
    if (size_ == capacity_) {
        const std::size_t capacity = std::max<std::size_t>(1024, capacity_ * 2);
        void* grown;
        while ((grown = std::realloc(tree_, capacity * sizeof *tree_)) == nullptr) {
            // As operator new does when memory runs out.
            const std::new_handler handler = std::get_new_handler();
            if (handler == nullptr) {
                throw std::bad_alloc();
            }
            handler();
        }
        tree_ = static_cast<std::uint64_t*>(grown);
        capacity_ = capacity;
    }
    total_ += weight;
    tree_[size_++] = weight;
    return true;
}

void WeightTree::build() {
    // Each node passes its sum up to its parent; no sum passes the total, so none overflows.
    const std::size_t size = size_;
    for (std::size_t node = 1; node <= size; ++node) {
        const std::size_t parent = node + (node & (0 - node));
        if (parent <= size) {
            tree_[parent - 1] += tree_[node - 1];
        }
    }
    built_ = true;
}

std::size_t WeightTree::find(std::uint64_t point) {
    if (!built_) {
        build();
    }
    // Down from the largest power of two: take a step whenever its sum does not pass point.
    std::size_t before = 0;
    for (std::size_t step = std::bit_floor(size_); step > 0; step >>= 1) {
        if (before + step <= size_ && tree_[before + step - 1] <= point) {
            before += step;
            point -= tree_[before - 1];
        }
    }
    return before;
}

void WeightTree::remove(std::size_t entry) {
    if (!built_) {
        build();
    }
    // The weight is the entry's node less the nodes that make up its earlier part.
    std::uint64_t weight = tree_[entry];
    const std::size_t node = entry + 1;
    for (std::size_t below = node - 1, stop = node - (node & (0 - node)); below > stop;
         below -= below & (0 - below)) {
        weight -= tree_[below - 1];
    }
    for (std::size_t at = node; at <= size_; at += at & (0 - at)) {
        tree_[at - 1] -= weight;
    }
    total_ -= weight;
}
