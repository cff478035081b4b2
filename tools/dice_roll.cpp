/*
 * Reads each operand as a dice expression, d6 when there are none, and prints either odds tables
 * or rolled values. Every expression is read before the first output, so one that throws while
 * being read leaves nothing half printed. Rolls then go operand by operand: a few plain dice are
 * summed directly from the random source, and anything else is evaluated through its tree. Both
 * ways draw from the context's one random source.
 */
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_arguments.h"
#include "dice/dice_expression.h"
#include "dice/dice_odds.h"
#include "dice/dice_roller.h"
#include "tools/tools.h"

namespace {

// Prints count times tree.repeats lines, so a count of 2 with 3 repeats gives six; if either is 0
// nothing is printed.
void printRolls(CommandContext& context, std::string_view name, const DiceTree& tree,
                std::uint64_t count, bool separate) {
    std::string line;
    FairDiceSource source(context.random);
    const std::optional<PlainDice> plain = plainDiceOf(tree);
    if (plain && !separate && plain->count <= 16) {
        // The most common roll, a few plain dice, straight from the draws.
        char number[24];
        for (std::uint64_t roll = count; roll > 0; --roll) {
            for (std::uint64_t repeat = 0; repeat < tree.repeats; ++repeat) {
                // Draws start at 0, so starting from the number of dice adds the missing 1 for
                // each: two six-sided dice drawing 0 and 4 give 2 + 0 + 4 = 6.
                auto total = static_cast<std::int64_t>(plain->count);
                for (std::uint64_t die = 0; die < plain->count; ++die) {
                    total += static_cast<std::int64_t>(context.random.draw(plain->sides));
                }
                // A 64-bit total takes at most 20 characters, so it fits; to_chars writes no
                // terminator, and ptr marks the end.
                line.assign(number, std::to_chars(number, number + sizeof number, total).ptr);
                line.push_back('\n');
                context.console.printText(line);
            }
        }
        return;
    }
    for (std::uint64_t roll = count; roll > 0; --roll) {
        for (std::uint64_t repeat = 0; repeat < tree.repeats; ++repeat) {
            line.clear();
            if (separate) {
                line.append(name).append(":");
            }
            // Only with separate does the tree get the line to write into, between the name and
            // the " = "; otherwise the line holds just the value.
            const DiceValue value = rollDiceTree(tree, source, separate ? &line : nullptr);
            if (separate) {
                line.append(" = ");
            }
            if (value.whole) {
                char number[24];
                line.append(number,
                            std::to_chars(number, number + sizeof number, value.integer).ptr);
            } else {
                line.append(formatDiceValue(value));
            }
            line.push_back('\n');
            context.console.printText(line);
        }
    }
}

}  // namespace

void runDiceRollCommand(CommandContext& context, const CommandArguments& arguments) {
    // These views point into arguments.operands, which must outlive them.
    std::vector<std::string_view> names(arguments.operands.begin(), arguments.operands.end());
    if (names.empty()) {
        names.push_back("d6");
    }
    Console& console = context.console;
    std::vector<DiceTree> trees;
    for (const std::string_view name : names) {
        trees.push_back(readDiceTree(name));
    }
    // Odds return before any roll, so the draw count and separate have no effect here.
    if (arguments.flag("odds")) {
        std::string tables;
        for (std::size_t which = 0; which < trees.size(); ++which) {
            tables.append(which > 0 ? "\n" : "")
                .append(oddsTable(names[which], diceOdds(trees[which], names[which]),
                                  context.utf8Terminal));
        }
        console.setColour(ConsoleColour::Result);
        console.printText(tables);
        console.setColour(ConsoleColour::Normal);
        return;
    }
    console.setColour(ConsoleColour::Result);
    for (std::size_t which = 0; which < trees.size(); ++which) {
        printRolls(context, names[which], trees[which], drawCount(arguments),
                   arguments.flag("separate"));
    }
    console.setColour(ConsoleColour::Normal);
}
