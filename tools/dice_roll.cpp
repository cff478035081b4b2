#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "tools/command_arguments.h"
#include "tools/tools.h"

namespace {

constexpr std::uint64_t mostDice = 1'000'000;
constexpr std::uint64_t mostSides = std::uint64_t{1} << 32;
// With at most 10^6 dice of 2^32 sides (below 2^53 in all), a total stays inside 64 bits.
constexpr std::uint64_t largestModifier = 1'000'000'000'000'000'000;

// Dice as rolldice writes them: [N]dS[+M|-M].
struct Dice {
    std::uint64_t count = 1;
    std::uint64_t sides = 0;
    std::int64_t modifier = 0;
};

// Takes the decimal digits at the start of text, which must be there, as a number up to
// most; empty when they are missing or the number is larger.
std::optional<std::uint64_t> takeNumber(std::string_view& text, std::uint64_t most) {
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value > most) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
    return value;
}

// The dice text names, or "invalid dice 'TEXT'".
Dice readDice(std::string_view text) {
    const CommandError invalid("invalid dice '" + std::string(text) + "'");
    Dice dice;
    std::string_view rest = text;
    if (!rest.empty() && rest.front() != 'd') {
        const auto count = takeNumber(rest, mostDice);
        if (!count || *count == 0) {
            throw invalid;
        }
        dice.count = *count;
    }
    if (!rest.starts_with('d') || (rest.remove_prefix(1), rest.empty()) || rest.front() == '+' ||
        rest.front() == '-') {
        throw invalid;
    }
    const auto sides = takeNumber(rest, mostSides);
    if (!sides || *sides == 0) {
        throw invalid;
    }
    dice.sides = *sides;
    if (!rest.empty()) {
        const bool negative = rest.front() == '-';
        if ((rest.front() != '+' && !negative) || (rest.remove_prefix(1), rest.empty()) ||
            rest.front() == '+' || rest.front() == '-') {
            throw invalid;
        }
        const auto modifier = takeNumber(rest, largestModifier);
        if (!modifier || !rest.empty()) {
            throw invalid;
        }
        dice.modifier =
            negative ? -static_cast<std::int64_t>(*modifier) : static_cast<std::int64_t>(*modifier);
    }
    return dice;
}

}  // namespace

void runDiceRollCommand(CommandContext& context, const CommandArguments& arguments) {
    std::vector<std::string_view> names(arguments.operands.begin(), arguments.operands.end());
    if (names.empty()) {
        names.push_back("d6");
    }
    std::vector<Dice> allDice;
    for (const std::string_view name : names) {
        allDice.push_back(readDice(name));
    }
    Console& console = context.console;
    console.setColour(ConsoleColour::Result);
    std::string line;
    char number[24];
    for (std::size_t which = 0; which < allDice.size(); ++which) {
        const Dice& dice = allDice[which];
        for (std::uint64_t roll = drawCount(arguments); roll > 0; --roll) {
            line.clear();
            if (arguments.separate) {
                line.append(names[which]).append(":");
            }
            std::int64_t total = dice.modifier;
            for (std::uint64_t die = 0; die < dice.count; ++die) {
                const auto face = static_cast<std::int64_t>(1 + context.random.draw(dice.sides));
                total += face;
                if (arguments.separate) {
                    line.append(" ").append(
                        number, std::to_chars(number, number + sizeof number, face).ptr);
                }
            }
            if (arguments.separate) {
                line.append(" = ");
            }
            line.append(number, std::to_chars(number, number + sizeof number, total).ptr)
                .append("\n");
            console.printText(line);
        }
    }
    console.setColour(ConsoleColour::Normal);
}
