#include "entries/line_slots.h"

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
    for (const std::size_t blockSize : {1, 4, 5, 64, 1 << 20}) {
        LineSlots slots(blockSize);
        std::vector<std::string> expected;
        for (const std::string& line : std::vector<std::string>{
                 "a", "bbb", "cccc", std::string(100, 'd'), std::string("e\0e", 3)}) {
            slots.add(line);
            expected.push_back(line);
        }
        for (int round = 0; round < 300; ++round) {
            const auto slot = static_cast<std::uint64_t>(round % 5);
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

// Each limit of the store from both sides: a line of a quarter block (kept among the short
// ones) and one byte more (a block of its own); lines that fill a block exactly and one byte
// past it; a length byte just below, at and past the length it can hold; and the last block
// 4-byte slots can tell apart, then one more, after which the slots are 8 bytes.
TEST(LineSlots, EachLimitHoldsOnBothSides) {
    struct Case {
        std::size_t blockSize;
        int narrowBits;
        std::vector<std::size_t> lengths;  // line lengths, without the line end
        bool wide;                         // whether the slots end up 8 bytes
    };
    const Case cases[] = {
        // A quarter of 64 is 16 bytes with the line end: length 15 is short, 16 is not.
        {64, 32, {15, 16, 15, 16, 15}, false},
        // With its end and length byte a line of 14 takes 16 bytes: four fill 64 exactly; a
        // fourth of 15 is one byte past.
        {64, 32, {14, 14, 14, 14, 14, 14}, false},
        {64, 32, {14, 14, 14, 15, 14}, false},
        // The length byte holds up to 254; at 255 and past it the line end is looked for.
        {4096, 32, {253, 254, 255, 256, 1000, 1023, 1024}, false},
        // Blocks of 16 bytes leave 4 of 8 bits for the block: 16 blocks fit, the 17th does
        // not. Five lines of 1 fill a block; a line of 5 has a block of its own.
        {16, 8, std::vector<std::size_t>(80, 1), false},
        {16, 8, std::vector<std::size_t>(81, 1), true},
        {16, 8, std::vector<std::size_t>(16, 5), false},
        {16, 8, std::vector<std::size_t>(17, 5), true},
        // 16 blocks of 4096 hold 21840 lines of 1 (3 bytes each); the next one makes the
        // slots 8 bytes when there are already more of them than their room holds at 8.
        {4096, 16, std::vector<std::size_t>(21840, 1), false},
        {4096, 16, std::vector<std::size_t>(21841, 1), true},
    };
    for (const Case& c : cases) {
        LineSlots slots(c.blockSize, c.narrowBits);
        std::vector<std::string> expected;
        for (std::size_t at = 0; at < c.lengths.size(); ++at) {
            const std::string line(c.lengths[at], static_cast<char>('a' + at % 26));
            slots.add(line);
            expected.push_back(line);
        }
        EXPECT_EQ(slots.wideSlots(), c.wide) << c.blockSize << " " << c.lengths.size();
        EXPECT_EQ(contents(slots), expected) << c.blockSize << " " << c.lengths.size();
        // Replacing each line with one of another side of the limit, and again.
        for (int round = 0; round < 3; ++round) {
            for (std::size_t at = 0; at < expected.size(); ++at) {
                const std::size_t other = c.lengths[(at + 1 + round) % c.lengths.size()];
                const std::string line(other, static_cast<char>('A' + (at + round) % 26));
                slots.replace(at, line);
                expected[at] = line;
            }
            slots.swap(0, expected.size() - 1);
            std::swap(expected[0], expected.back());
            ASSERT_EQ(contents(slots), expected) << c.blockSize << " round " << round;
        }
    }
}

// What the blocks hold follows what the slots keep: replaced short lines are won back by
// compaction, a replaced long line at once, so after many replacements of five lines the
// blocks hold a few times what is kept, not every line ever stored. A line of a quarter block
// shares a block (16 bytes in a 64-byte one), one byte more has its own (of 17 bytes).
TEST(LineSlots, MemoryFollowsWhatIsKept) {
    struct Case {
        std::size_t length;
        std::uint64_t heldByOneLine;
    };
    for (const Case c : {Case{14, 64}, Case{15, 64}, Case{16, 17}, Case{40, 41}}) {
        LineSlots slots(64);
        slots.add(std::string(c.length, 'a'));
        EXPECT_EQ(slots.bytesHeld(), c.heldByOneLine) << c.length;
        for (int line = 1; line < 5; ++line) {
            slots.add(std::string(c.length, 'a'));
        }
        const std::uint64_t kept = slots.bytesHeld();
        for (int round = 0; round < 1000; ++round) {
            slots.replace(static_cast<std::uint64_t>(round % 5), std::string(c.length, 'b'));
            ASSERT_LE(slots.bytesHeld(), 3 * kept + 64) << c.length << " round " << round;
        }
        EXPECT_EQ(contents(slots), std::vector<std::string>(5, std::string(c.length, 'b')));
    }
}

}  // namespace
