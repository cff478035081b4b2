#include "tools/weighted_entries.h"

#include <bit>

#include "tools/command_arguments.h"

std::string_view weightText(std::string_view line) {
    return line.substr(0, line.find_first_of(" \t"));
}

std::optional<WeightedText> splitWeight(std::string_view line) {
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
    total_ += weight;
    tree_.push_back(weight);
    return true;
}

void WeightTree::build() {
    // Each node passes its sum up to its parent; no sum passes the total, so none overflows.
    const std::size_t size = tree_.size();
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
    for (std::size_t step = std::bit_floor(tree_.size()); step > 0; step >>= 1) {
        if (before + step <= tree_.size() && tree_[before + step - 1] <= point) {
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
    for (std::size_t at = node; at <= tree_.size(); at += at & (0 - at)) {
        tree_[at - 1] -= weight;
    }
    total_ -= weight;
}
