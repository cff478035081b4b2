#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_arguments.h"
#include "dice/dice_notation.h"
#include "dice/dice_odds.h"
#include "dice/dice_roller.h"
#include "tools/tools.h"

namespace {

void appendNumber(std::string& line, std::int64_t value) {
    char number[24];
    line.append(number, std::to_chars(number, number + sizeof number, value).ptr);
}

// A die as --separate shows it: 6! exploded, 1r rolled again, 14!! compounded, (2) dropped.
void appendDie(std::string& line, const ShownDie& die) {
    line.append(die.dropped ? " (" : " ");
    appendNumber(line, die.value);
    line.append(die.rerolled ? "r" : die.exploded ? "!" : die.compounded ? "!!" : "");
    line.append(die.dropped ? ")" : "");
}

void printRolls(CommandContext& context, std::string_view name, const DiceExpression& expression,
                std::uint64_t count, bool separate) {
    std::string line;
    const DiceDraw draw = [&context](std::uint64_t bound) { return context.random.draw(bound); };
    for (std::uint64_t roll = count; roll > 0; --roll) {
        for (std::uint64_t repeat = 0; repeat < expression.repeats; ++repeat) {
            const DiceRoll rolled = rollDice(expression, draw, separate);
            line.clear();
            if (separate) {
                line.append(name).append(":");
                for (std::size_t group = 0; group < rolled.groups.size(); ++group) {
                    if (group > 0 || rolled.groups[group].negative) {
                        line.append(rolled.groups[group].negative ? " -" : " +");
                    }
                    for (const ShownDie& die : rolled.groups[group].dice) {
                        appendDie(line, die);
                    }
                }
                line.append(" =");
            }
            line.append(separate ? " " : "");
            appendNumber(line, rolled.total);
            line.append("\n");
            context.console.printText(line);
        }
    }
}

}  // namespace

void runDiceRollCommand(CommandContext& context, const CommandArguments& arguments) {
    std::vector<std::string_view> names(arguments.operands.begin(), arguments.operands.end());
    if (names.empty()) {
        names.push_back("d6");
    }
    std::vector<DiceExpression> expressions;
    for (const std::string_view name : names) {
        expressions.push_back(readDiceExpression(name));
    }
    Console& console = context.console;
    if (arguments.flag("odds")) {
        std::string tables;
        for (std::size_t which = 0; which < expressions.size(); ++which) {
            tables.append(which > 0 ? "\n" : "")
                .append(oddsTable(names[which], diceOdds(expressions[which], names[which]),
                                  context.utf8Terminal));
        }
        console.setColour(ConsoleColour::Result);
        console.printText(tables);
        console.setColour(ConsoleColour::Normal);
        return;
    }
    console.setColour(ConsoleColour::Result);
    for (std::size_t which = 0; which < expressions.size(); ++which) {
        printRolls(context, names[which], expressions[which], drawCount(arguments),
                   arguments.flag("separate"));
    }
    console.setColour(ConsoleColour::Normal);
}
