#include <cstdint>

#include "tools/command_arguments.h"
#include "tools/tools.h"

namespace {

// Prints count flips in the accent colour, one a line, then the tally in the result colour.
void flipCoins(Console& console, RandomSource& random, std::int32_t count) {
    std::int32_t heads = 0;
    std::int32_t tails = 0;
    for (std::int32_t flip = 0; flip < count; ++flip) {
        const bool isHeads = random.draw(2) == 0;
        console.setColour(ConsoleColour::Accent);
        console.printText(isHeads ? "Heads\n" : "Tails\n");
        console.setColour(ConsoleColour::Normal);
        ++(isHeads ? heads : tails);
    }
    console.setColour(ConsoleColour::Result);
    console.printText("You got ");
    console.printText(heads);
    console.printText(" heads\n");
    console.printText("You got ");
    console.printText(tails);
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

void runCoinFlipCommand(ToolContext& context, const CommandArguments& arguments) {
    expectOperands(arguments, 0, 1);
    const std::int32_t count =
        arguments.operands.empty() ? 1 : countOperand(arguments.operands[0], "COUNT");
    flipCoins(context.console, context.random, count);
}
