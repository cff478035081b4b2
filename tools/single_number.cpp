#include <cstdint>

#include "tools/tools.h"

void runSingleNumber(ToolContext& context) {
    Console& console = context.console;
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    console.printText("Random number lower limit?\n");
    // A lower limit no upper limit can exceed would leave the next question without an answer.
    console.readNumber(lower, [](std::int32_t value) { return value < INT32_MAX; });
    console.printText("Radnom number upper limit?\n");
    console.readNumber(upper, [lower](std::int32_t value) { return lower < value; });

    // The difference can reach 2^32 - 1, beyond a 32-bit int.
    const std::int64_t value =
        lower + static_cast<std::int64_t>(context.random.draw(std::int64_t{upper} - lower));
    console.setColour(ConsoleColour::Result);
    console.printText("\n");
    console.printText("Your random number is ");
    console.printText(value);
    console.printText("\n");
    console.setColour(ConsoleColour::Normal);
    console.printText("\n");
}
