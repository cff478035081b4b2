#include <cstdint>

#include "tools/tools.h"

void runCoinFlip(ToolContext& context) {
    Console& console = context.console;
    std::int32_t count = 0;
    console.printText("Flip the coin how many times?\n");
    console.readNumber(count, [](std::int32_t value) { return value >= 0; });
    console.printText("\n");

    std::int32_t heads = 0;
    std::int32_t tails = 0;
    for (std::int32_t flip = 0; flip < count; ++flip) {
        const bool isHeads = context.random.draw(2) == 0;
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
    console.printText("\n");
}
