/*
 * Rolls dice from short notation and prints one total for each roll. readDice turns all the
 * operands into Dice before the first draw, so one bad operand refuses the whole command with
 * nothing drawn or printed. runDiceRollCommand then takes them in turn, drawing a face for each
 * die from context.random. The order of the draws does not depend on the separate flag, so a seed
 * gives the same totals either way.
 */
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/command_arguments.h"
#include "tools/tools.h"

namespace {

constexpr std::uint64_t mostDice = 1'000'000;
constexpr std::uint64_t mostSides = std::uint64_t{1} << 32;
// With at most 10^6 dice of 2^32 sides (below 2^53 in all), a total stays inside 64 bits.
constexpr std::uint64_t largestModifier = 1'000'000'000'000'000'000;

// Dice as rolldice writes them: [N]dS[+M|-M].
struct Dice {
    // The count of 1 stands when nothing comes before the d. The 0 in sides is no valid die, and
    // readDice replaces it or throws.
    std::uint64_t count = 1;
    std::uint64_t sides = 0;
    std::int64_t modifier = 0;
};

// text as decimal digits alone, a number up to most; empty for anything else.
std::optional<std::uint64_t> digits(std::string_view text, std::uint64_t most) {
    std::uint64_t value = 0;
    const char* const end = text.data() + text.size();
    // from_chars skips no spaces and takes no plus sign, nor a minus for an unsigned value, so "
    // 3" and "+3" fail here. It stops at the first other character, which leaves stop short of end
    // for "1x", and it reports a number too big for 64 bits as an error.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value > most) {
        return std::nullopt;
    }
    return value;
}

// The dice text names, or "invalid dice 'TEXT'".
Dice readDice(std::string_view text) {
    const auto invalid = [text] {
        return CommandError("invalid dice '" + std::string(text) + "'");
    };
    // The first d splits the text. A second one ends up in the sides or the modifier, where digits
    // refuses it, as in "d6+1d6".
    const std::size_t d = text.find('d');
    if (d == std::string_view::npos) {
        throw invalid();
    }
    Dice dice;
    if (d > 0) {
        const auto count = digits(text.substr(0, d), mostDice);
        if (!count || *count == 0) {
            throw invalid();
        }
        dice.count = *count;
    }
    const std::string_view rest = text.substr(d + 1);
    // For "2d8+3" rest is "8+3" and sign is 1. Without a sign it is npos, and substr then takes
    // the whole rest as sides. Only the first sign splits, so "d6+-1" leaves "-1" as the modifier,
    // which digits refuses.
    const std::size_t sign = rest.find_first_of("+-");
    const auto sides = digits(rest.substr(0, sign), mostSides);
    if (!sides || *sides == 0) {
        throw invalid();
    }
    dice.sides = *sides;
    if (sign != std::string_view::npos) {
        const auto modifier = digits(rest.substr(sign + 1), largestModifier);
        if (!modifier) {
            throw invalid();
        }
        // largestModifier is below the int64 limit, so neither the cast nor the negation can
        // overflow.
        dice.modifier = rest[sign] == '-' ? -static_cast<std::int64_t>(*modifier)
                                          : static_cast<std::int64_t>(*modifier);
    }
    return dice;
}

}  // namespace

void runDiceRollCommand(CommandContext& context, const CommandArguments& arguments) {
    // These are views into the operands, kept beside allDice under the same index so that a line
    // can repeat the notation as it was typed.
    std::vector<std::string_view> names(arguments.operands.begin(), arguments.operands.end());
    if (names.empty()) {
        names.push_back("d6");
    }
    std::vector<Dice> allDice;
    for (const std::string_view name : names) {
        allDice.push_back(readDice(name));
    }
    const bool separate = arguments.flag("separate");
    Console& console = context.console;
    console.setColour(ConsoleColour::Result);
    std::string line;
    // An int64 needs at most 20 characters, sign included, so to_chars cannot run out of room and
    // its error is not looked at.
    char number[24];
    for (std::size_t which = 0; which < allDice.size(); ++which) {
        const Dice& dice = allDice[which];
        for (std::uint64_t roll = drawCount(arguments); roll > 0; --roll) {
            line.clear();
            if (separate) {
                line.append(names[which]).append(":");
            }
            // The total starts from the modifier, which is not shown among the faces: "2d8+3" with
            // faces 4 and 7 prints "2d8+3: 4 7 = 14".
            std::int64_t total = dice.modifier;
            for (std::uint64_t die = 0; die < dice.count; ++die) {
                const auto face = static_cast<std::int64_t>(1 + context.random.draw(dice.sides));
                total += face;
                if (separate) {
                    line.append(" ").append(
                        number, std::to_chars(number, number + sizeof number, face).ptr);
                }
            }
            if (separate) {
                line.append(" = ");
            }
            line.append(number, std::to_chars(number, number + sizeof number, total).ptr)
                .append("\n");
            console.printText(line);
        }
    }
    console.setColour(ConsoleColour::Normal);
}
