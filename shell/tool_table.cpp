#include "shell/tool_table.h"

#include <algorithm>
#include <array>

#include "shell/shell.h"

namespace {

// The single source of the tools: the menu, the commands and --help's list follow from it.
// A new tool's row shifts the choices after it, Exit's among them.
constexpr std::array<Tool, 8> tools = {{
    {"Create a random number table", runNumberTable, "table", "MIN MAX COLUMNS ROWS",
     "a table of numbers from MIN to MAX", runNumberTableCommand, false, false},
    {"Flip a coin", runCoinFlip, "coin", "[COUNT]", "COUNT flips (default 1) and the tally",
     runCoinFlipCommand, false, false},
    {"Pick a random number", runSingleNumber, "number", "LOWER UPPER",
     "one number from LOWER to below UPPER", runSingleNumberCommand, true, false},
    {"Pick a direction", runDirectionPicker, "direction", "[relative|compass|compass8]",
     "one direction (default relative)", runDirectionPickerCommand, true, false},
    {"Magic 8 ball", runMagic8Ball, "8ball", "[WORD...]", "one eight-ball answer",
     runMagic8BallCommand, true, false},
    {"Pick out of a list", runListPicker, "pick", "[ENTRY...]",
     "one ENTRY, or a line of standard input", runListPickerCommand, true, true},
    {"Pick a state", runStatePicker, "state", "", "one of the fifty states", runStatePickerCommand,
     true, false},
    {"Readme", showReadme, "", "", "", nullptr, false, false},
}};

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

std::int32_t exitChoice() {
    return static_cast<std::int32_t>(tools.size()) + 1;
}

std::string_view menuText() {
    static const std::string text = [] {
        std::string menu = "Please select\n";
        std::int32_t choice = 0;
        for (const Tool& tool : tools) {
            menu += std::to_string(++choice) + ") " + std::string(tool.menuLabel) + "\n";
        }
        return menu + std::to_string(exitChoice()) + ") Exit\n";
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
