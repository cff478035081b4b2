/*
 * Draws random directions, from relative words or from four or eight compass points, for a
 * question-and-answer tool and for a command. Both entry points choose one of the shared text
 * tables and hand it to pick with their own random source. The dialogue asks for the kind and, for
 * cardinal directions, whether to include the diagonals; the command takes the kind as an operand
 * and repeats the draw.
 */
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "command/command_arguments.h"
#include "tools/tools.h"

namespace {

// Each text carries its own line end, so a pick is printed as it is.
constexpr std::array<std::string_view, 6> relativeDirections = {
    "Forward\n", "Backward\n", "Left\n", "Right\n", "Up\n", "Down\n"};
constexpr std::array<std::string_view, 8> compassPointsWithDiagonals = {
    "North\n", "North-East\n", "East\n", "South-East\n",
    "South\n", "South-West\n", "West\n", "North-West\n"};
constexpr std::array<std::string_view, 4> compassPoints = {"North\n", "East\n", "South\n",
                                                           "West\n"};

// One of texts, by a draw below their number from the dialogue's or the commands' source.
template <typename Random, std::size_t size>
std::string_view pick(Random& random, const std::array<std::string_view, size>& texts) {
    // The draw is from 0 to size - 1, so its bound follows the table's length: 6, 8 or 4 here.
    return texts[random.draw(size)];
}

}  // namespace

void runDirectionPicker(ToolContext& context) {
    Console& console = context.console;
    console.printText(
        "Do you want a relative (left, up, down, ect) or cardinal (north, south, ect) "
        "direction?\n");
    console.printText("1) Relative\n");
    console.printText("2) Cardinal\n");
    std::int32_t kind = 0;
    // This question answers every attempt with a line end, good or bad.
    for (;;) {
        const bool read = console.extractNumber(kind);
        console.printText("\n");
        if (read) {
            break;
        }
        console.reportBadInput();
    }

    // A number other than 1 or 2 draws nothing and goes straight to the closing line end.
    if (kind == 1) {
        console.setColour(ConsoleColour::Result);
        console.printText(pick(context.random, relativeDirections));
        console.setColour(ConsoleColour::Normal);
    } else if (kind == 2) {
        console.printText("Include subdirections (south-west, north-east)?\n");
        console.printText("1) Yes\n");
        console.printText("2) No\n");
        std::int32_t diagonals = 0;
        console.readNumber(diagonals);
        if (diagonals == 1) {
            console.setColour(ConsoleColour::Result);
            console.printText(pick(context.random, compassPointsWithDiagonals));
            console.setColour(ConsoleColour::Normal);
        } else if (diagonals == 2) {
            // The four-point answer has always come out uncoloured.
            console.printText(pick(context.random, compassPoints));
        }
    }
    console.printText("\n");
}

void runDirectionPickerCommand(CommandContext& context, const CommandArguments& arguments) {
    expectOperands(arguments, 0, 1);
    const std::string_view kind =
        arguments.operands.empty() ? std::string_view("relative") : arguments.operands[0];
    // The tables differ in array type, so pick is a separate function for each; lambdas without
    // captures bring them to one pointer type, and the kind is compared once rather than at each
    // draw.
    std::string_view (*draw)(FairRandom&) = nullptr;
    if (kind == "relative") {
        draw = [](FairRandom& random) { return pick(random, relativeDirections); };
    } else if (kind == "compass") {
        draw = [](FairRandom& random) { return pick(random, compassPoints); };
    } else if (kind == "compass8") {
        draw = [](FairRandom& random) { return pick(random, compassPointsWithDiagonals); };
    } else {
        // Thrown before the colour is set, so a wrong kind leaves the console's colour alone.
        throw CommandError(invalidText("direction", kind) + " (relative, compass or compass8)");
    }
    Console& console = context.console;
    // Every kind is a result here, the four points included.
    console.setColour(ConsoleColour::Result);
    for (std::uint64_t count = drawCount(arguments); count > 0; --count) {
        console.printText(draw(context.random));
    }
    console.setColour(ConsoleColour::Normal);
}
