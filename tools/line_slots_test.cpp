/*
 * Checks LineSlots against a plain vector of strings that receives the same adds, replacements and
 * swaps, comparing the whole contents after each round.
 */
#include "tools/line_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> contents(const LineSlots& slots) {
    std::vector<std::string> lines;
    for (std::uint64_t slot = 0; slot < slots.size(); ++slot) {
        const std::string_view line = slots.lineWithEnd(slot);
        EXPECT_TRUE(line.ends_with('\n'));
        lines.emplace_back(line.substr(0, line.size() - 1));
    }
    return lines;
}

// Lines longer than a block, lines that fill one exactly, and many replacements that make
// the slots copy their lines into new blocks: every slot keeps its line.
TEST(LineSlots, EverySlotKeepsItsLineThroughReplacementsAndSwaps) {
    // At size 1 each line needs a block of its own; "bbb" and "cccc" with their line ends fill 4
    // and 5 exactly; at 1 << 20 the replaced bytes stay too few to compact.
    for (const std::size_t blockSize : {1, 4, 5, 64, 1 << 20}) {
        LineSlots slots(blockSize);
        std::vector<std::string> expected;
        // The explicit length 3 keeps the NUL inside the last line, which would otherwise end at
        // "e".
        for (const std::string& line : std::vector<std::string>{
                 "a", "bbb", "cccc", std::string(100, 'd'), std::string("e\0e", 3)}) {
            slots.add(line);
            expected.push_back(line);
        }
        for (int round = 0; round < 300; ++round) {
            const auto slot = static_cast<std::uint64_t>(round % 5);
            // Slots cycle by 5 and lengths by 7, so each slot meets every length of x's.
            const std::string line =
                std::string(static_cast<std::size_t>(round % 7 + 1), 'x') + std::to_string(round);
            slots.replace(slot, line);
            expected[slot] = line;
            if (round % 11 == 0) {
                slots.swap(0, 4);
                std::swap(expected[0], expected[4]);
            }
            ASSERT_EQ(contents(slots), expected)
                << "block size " << blockSize << ", round " << round;
        }
    }
}

}  // namespace
