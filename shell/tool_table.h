#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tools.h"

// One tool: its line in the menu, and the command that runs it once from the command line.
struct Tool {
    std::string_view menuLabel;  // the menu line after "N) "
    void (*dialogue)(ToolContext&);
    std::string_view command;   // the command's name; empty for a tool that has none
    std::string_view operands;  // the command's operands, as --help shows them
    std::string_view summary;   // what the command prints, as --help says it
    void (*oneShot)(CommandContext&, const CommandArguments&);
    bool takesCount;   // whether --count applies to the command
    bool takesRepeat;  // whether --repeat applies to the command
};

// Every tool, in menu order: choice N is the N-th.
std::span<const Tool> toolTable();

// The menu choice that leaves: the one after the last tool.
std::int32_t exitChoice();

// The menu: "Please select", a numbered line per tool, then the Exit line.
std::string_view menuText();

// The tool whose command is name exactly, or null.
const Tool* findCommand(std::string_view name);

// The commands name may have been meant as: those it is a prefix of, or one letter away
// from (one changed, added or dropped, or two neighbours swapped), in table order.
std::vector<std::string_view> similarCommands(std::string_view name);

// --help's list of commands: one line each, operands and summary, in table order.
std::string commandListText();
