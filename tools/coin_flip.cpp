#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "tools/command_arguments.h"
#include "tools/tools.h"

namespace {

// How many flips go to the console in one piece.
constexpr std::int32_t flipsPerBatch = 4096;

// Prints count flips in the accent colour, one a line, then the tally in the result colour:
// a draw below 2 is Heads when 0. Random is the dialogue's or the commands' source.
template <typename Random>
void flipCoins(Console& console, Random& random, std::int32_t count) {
    constexpr std::size_t flipLength = 6;  // "Heads\n" and "Tails\n"
    std::vector<char> batch(static_cast<std::size_t>(std::min(count, flipsPerBatch)) * flipLength);
    std::int32_t heads = 0;
    for (std::int32_t left = count; left > 0; left -= flipsPerBatch) {
        char* end = batch.data();
        for (std::int32_t flip = std::min(left, flipsPerBatch); flip > 0; --flip) {
            const bool isHeads = random.draw(2) == 0;
            std::memcpy(end, isHeads ? "Heads\n" : "Tails\n", flipLength);
            end += flipLength;
            heads += isHeads ? 1 : 0;
        }
        console.setColour(ConsoleColour::Accent);
        console.printText(
            std::string_view(batch.data(), static_cast<std::size_t>(end - batch.data())));
        console.setColour(ConsoleColour::Normal);
    }
    console.setColour(ConsoleColour::Result);
    console.printText("You got ");
    console.printText(heads);
    console.printText(" heads\n");
    console.printText("You got ");
    console.printText(count - heads);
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
