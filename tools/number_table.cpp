#include <cstdint>

#include "tools/tools.h"

void runNumberTable(ToolContext& context) {
    Console& console = context.console;
    RandomSource& random = context.random;
    random.seed(context.clocks.calendarSeconds());

    std::int32_t minimum = 0;
    std::int32_t maximum = 100;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    const auto notNegative = [](std::int32_t count) { return count >= 0; };
    console.printText("What is the minimum number for this table? (zero is default)\n");
    console.readNumber(minimum);
    console.printText("What is the maximum number for this table? (100 is default)\n");
    console.readNumber(maximum, [minimum](std::int32_t value) { return minimum < value; });
    console.printText("How many colums should the table have?\n");
    console.readNumber(columns, notNegative);
    console.printText("How many rows should the table have?\n");
    console.readNumber(rows, notNegative);
    console.printText("\n\n");

    // The first value after seeding is thrown away; the table starts with the second.
    random.next();
    // In 64 bits, so that the widest bounds span 2^32 values without overflow.
    const std::int64_t span = std::int64_t{maximum} - minimum + 1;
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
            const auto value = minimum + static_cast<std::int64_t>(random.draw(span));
            console.setColour(ConsoleColour::Result);
            console.printText(value);
            console.printText(" ");
            console.setColour(ConsoleColour::Normal);
        }
        console.printText("\n");
    }
    console.printText("\n");
}
