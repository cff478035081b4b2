#include <cstdint>

#include "command/command_arguments.h"
#include "tools/tools.h"

namespace {

// A value from lower up to, not including, upper, which must be greater.
std::int64_t drawBetween(RandomSource& random, std::int32_t lower, std::int32_t upper) {
    // The difference can reach 2^32 - 1, beyond a 32-bit int.
    return lower + static_cast<std::int64_t>(random.draw(std::int64_t{upper} - lower));
}

}  // namespace

void runSingleNumber(ToolContext& context) {
    Console& console = context.console;
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    console.printText("Random number lower limit?\n");
    // A lower limit no upper limit can exceed would leave the next question without an answer.
    console.readNumber(lower, [](std::int32_t value) { return value < INT32_MAX; });
    console.printText("Radnom number upper limit?\n");
    console.readNumber(upper, [lower](std::int32_t value) { return lower < value; });

    const std::int64_t value = drawBetween(context.random, lower, upper);
    console.setColour(ConsoleColour::Result);
    console.printText("\n");
    console.printText("Your random number is ");
    console.printText(value);
    console.printText("\n");
    console.setColour(ConsoleColour::Normal);
    console.printText("\n");
}

void runSingleNumberCommand(CommandContext& context, const CommandArguments& arguments) {
    expectOperands(arguments, 2, 2);
    const std::int64_t lower = numberOperand(arguments.operands[0]);
    const std::int64_t upper = numberOperand(arguments.operands[1]);
    if (upper <= lower) {
        throw mustBeGreater("UPPER", "LOWER");
    }
    // Unsigned, so that the widest limits span up to 2^64 - 1 values without overflow.
    const std::uint64_t span =
        static_cast<std::uint64_t>(upper) - static_cast<std::uint64_t>(lower);
    Console& console = context.console;
    console.setColour(ConsoleColour::Result);
    for (std::uint64_t draw = drawCount(arguments); draw > 0; --draw) {
        console.printText(static_cast<std::int64_t>(static_cast<std::uint64_t>(lower) +
                                                    context.random.draw(span)));
        console.printText("\n");
    }
    console.setColour(ConsoleColour::Normal);
}
