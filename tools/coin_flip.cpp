#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "command/command_arguments.h"
#include "tools/tools.h"

namespace {

// How many flips go to the console in one piece.
constexpr std::int32_t flipsPerBatch = 4096;

// count draws below 2 into out, in order: a fair source takes them in one pass over its
// words, without a branch per draw.
void drawBits(FairRandom& random, std::uint64_t* out, std::size_t count) {
    random.drawManyUpTo(1, out, count);
}
void drawBits(RandomSource& random, std::uint64_t* out, std::size_t count) {
    for (std::size_t at = 0; at < count; ++at) {
        out[at] = random.draw(2);
    }
}

// Prints count flips in the accent colour, one a line, then the tally in the result colour:
// a draw below 2 is Heads when 0. Random is the dialogue's or the commands' source.
template <typename Random>
void flipCoins(Console& console, Random& random, std::int32_t count) {
    constexpr std::size_t flipLength = 6;  // "Heads\n" and "Tails\n"
    // Two flips' text is picked by their draws, not by a branch on them, and copied in one
    // 16-byte piece, of which the next pair overwrites the last 4 bytes.
    constexpr char pairs[4][16] = {"Heads\nHeads\n", "Heads\nTails\n", "Tails\nHeads\n",
                                   "Tails\nTails\n"};
    constexpr std::size_t pieceSlack = sizeof pairs[0] - 2 * flipLength;
    const auto batchSize = static_cast<std::size_t>(std::min(count, flipsPerBatch));
    std::vector<char> batch(batchSize * flipLength + pieceSlack);
    std::vector<std::uint64_t> draws(batchSize);
    std::uint64_t tails = 0;
    for (std::int32_t left = count; left > 0; left -= flipsPerBatch) {
        const auto flips = static_cast<std::size_t>(std::min(left, flipsPerBatch));
        drawBits(random, draws.data(), flips);
        char* end = batch.data();
        for (std::size_t flip = 0; flip + 1 < flips; flip += 2) {
            std::memcpy(end, pairs[draws[flip] * 2 + draws[flip + 1]], sizeof pairs[0]);
            end += 2 * flipLength;
        }
        if (flips % 2 != 0) {
            std::memcpy(end, pairs[draws[flips - 1] * 3], flipLength);
            end += flipLength;
        }
        for (std::size_t flip = 0; flip < flips; ++flip) {
            tails += draws[flip];
        }
        console.setColour(ConsoleColour::Accent);
        console.printText(
            std::string_view(batch.data(), static_cast<std::size_t>(end - batch.data())));
        console.setColour(ConsoleColour::Normal);
    }
    const auto tailsCount = static_cast<std::int64_t>(tails);
    console.setColour(ConsoleColour::Result);
    console.printText("You got ");
    console.printText(count - tailsCount);
    console.printText(" heads\n");
    console.printText("You got ");
    console.printText(tailsCount);
    console.printText(" tails\n");
    console.setColour(ConsoleColour::Normal);
}

}  // namespace

void runCoinFlip(ToolContext& context) {
    Console& console = context.console;
    std::int32_t count = 0;
    console.printText("Flip the coin how many times?\n");
    console.readNumber(count, [](std::int32_t value) { return value >= 0; });
    console.printText("\n");
    flipCoins(console, context.random, count);
    console.printText("\n");
}

void runCoinFlipCommand(CommandContext& context, const CommandArguments& arguments) {
    expectOperands(arguments, 0, 1);
    const std::int32_t count =
        arguments.operands.empty() ? 1 : countOperand(arguments.operands[0], "COUNT");
    flipCoins(context.console, context.random, count);
}
