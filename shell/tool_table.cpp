#include "shell/tool_table.h"

#include <algorithm>
#include <array>

#include "shell/shell.h"

namespace {

// The single source of the tools: the menu, the commands and --help's list follow from it.
// The menu is fixed: eight tools, then Exit. A tool with a command only goes after them.
constexpr std::array tools = {
    Tool{.menuLabel = "Create a random number table",
         .dialogue = runNumberTable,
         .command = "table",
         .operands = "MIN MAX COLUMNS ROWS",
         .summary = "a table of numbers from MIN to MAX",
         .oneShot = runNumberTableCommand},
    Tool{.menuLabel = "Flip a coin",
         .dialogue = runCoinFlip,
         .command = "coin",
         .operands = "[COUNT]",
         .summary = "COUNT flips (default 1) and the tally",
         .oneShot = runCoinFlipCommand},
    Tool{.menuLabel = "Pick a random number",
         .dialogue = runSingleNumber,
         .command = "number",
         .operands = "LOWER UPPER",
         .summary = "one number from LOWER to below UPPER",
         .oneShot = runSingleNumberCommand,
         .takesCount = true},
    Tool{.menuLabel = "Pick a direction",
         .dialogue = runDirectionPicker,
         .command = "direction",
         .operands = "[relative|compass|compass8]",
         .summary = "one direction (default relative)",
         .oneShot = runDirectionPickerCommand,
         .takesCount = true},
    Tool{.menuLabel = "Magic 8 ball",
         .dialogue = runMagic8Ball,
         .command = "8ball",
         .operands = "[WORD...]",
         .summary = "one eight-ball answer",
         .oneShot = runMagic8BallCommand,
         .takesCount = true},
    Tool{.menuLabel = "Pick out of a list",
         .dialogue = runListPicker,
         .command = "pick",
         .operands = "[ENTRY...]",
         .summary = "one ENTRY, or a line of standard input",
         .oneShot = runListPickerCommand,
         .takesCount = true,
         .takesRepeat = true},
    Tool{.menuLabel = "Pick a state",
         .dialogue = runStatePicker,
         .command = "state",
         .summary = "one of the fifty states",
         .oneShot = runStatePickerCommand,
         .takesCount = true},
    Tool{.menuLabel = "Readme", .dialogue = showReadme},
    Tool{.command = "roll",
         .operands = "[DICE...]",
         .summary = "a total of DICE, e.g. 3d6 (default d6)",
         .oneShot = runDiceRollCommand,
         .takesCount = true,
         .takesSeparate = true},
};

// The menu rows come first and fill choices 1 to 8, and every row has a way to run it.
constexpr bool wellFormed() {
    for (std::size_t row = 0; row < tools.size(); ++row) {
        const Tool& tool = tools[row];
        const bool inMenu = row < exitMenuChoice - 1;
        if (inMenu != !tool.menuLabel.empty() || inMenu != (tool.dialogue != nullptr) ||
            tool.command.empty() != (tool.oneShot == nullptr)) {
            return false;
        }
    }
    return tools.size() >= exitMenuChoice - 1;
}
static_assert(wellFormed(), "the first eight rows are the menu's, and only they have menu lines");

// Whether a and b are one edit apart: a letter changed, added or dropped, or two neighbours
// swapped.
bool oneLetterApart(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) {
        std::swap(a, b);
    }
    if (b.size() - a.size() > 1) {
        return false;
    }
    const auto firstDifference =
        static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
    if (firstDifference == a.size()) {
        return a.size() != b.size();
    }
    if (a.size() != b.size()) {
        return a.substr(firstDifference) == b.substr(firstDifference + 1);
    }
    if (a.substr(firstDifference + 1) == b.substr(firstDifference + 1)) {
        return true;
    }
    return firstDifference + 1 < a.size() && a[firstDifference] == b[firstDifference + 1] &&
           a[firstDifference + 1] == b[firstDifference] &&
           a.substr(firstDifference + 2) == b.substr(firstDifference + 2);
}

}  // namespace

std::span<const Tool> toolTable() {
    return tools;
}

const Tool* menuTool(std::int32_t choice) {
    return choice >= 1 && choice < exitMenuChoice ? &tools[static_cast<std::size_t>(choice - 1)]
                                                  : nullptr;
}

std::string_view menuText() {
    static const std::string text = [] {
        std::string menu = "Please select\n";
        for (std::int32_t choice = 1; choice < exitMenuChoice; ++choice) {
            menu += std::to_string(choice) + ") " + std::string(menuTool(choice)->menuLabel) + "\n";
        }
        return menu + std::to_string(exitMenuChoice) + ") Exit\n";
    }();
    return text;
}

const Tool* findCommand(std::string_view name) {
    const auto found = std::find_if(tools.begin(), tools.end(), [name](const Tool& tool) {
        return !tool.command.empty() && tool.command == name;
    });
    return found == tools.end() ? nullptr : &*found;
}

std::vector<std::string_view> similarCommands(std::string_view name) {
    std::vector<std::string_view> similar;
    if (name.empty()) {
        return similar;
    }
    for (const Tool& tool : tools) {
        if (!tool.command.empty() &&
            (tool.command.starts_with(name) || oneLetterApart(name, tool.command))) {
            similar.push_back(tool.command);
        }
    }
    return similar;
}

std::string commandListText() {
    std::size_t width = 0;
    for (const Tool& tool : tools) {
        width = std::max(width, tool.command.size() + 1 + tool.operands.size());
    }
    std::string text;
    for (const Tool& tool : tools) {
        if (tool.command.empty()) {
            continue;
        }
        std::string usage(tool.command);
        if (!tool.operands.empty()) {
            usage.append(" ").append(tool.operands);
        }
        usage.resize(width, ' ');
        text.append("  ").append(usage).append("  ").append(tool.summary).append("\n");
    }
    return text;
}
