#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tools.h"

// One tool: its line in the menu, the command that runs it once from the command line, or
// both.
struct Tool {
    std::string_view menuLabel = {};           // the menu line after "N) "; empty: no menu line
    void (*dialogue)(ToolContext&) = nullptr;  // what the menu choice runs
    std::string_view command = {};             // the command's name; empty: no command
    std::string_view operands = {};            // the command's operands, as --help shows them
    std::string_view summary = {};             // what the command prints, as --help says it
    void (*oneShot)(CommandContext&, const CommandArguments&) = nullptr;
    bool takesCount = false;     // whether --count applies to the command
    bool takesRepeat = false;    // whether --repeat applies to the command
    bool takesSeparate = false;  // whether --separate applies to the command
};

// The menu's choice that leaves; the tools with a menu line are choices 1 to 8.
constexpr std::int32_t exitMenuChoice = 9;

// Every tool: first those with a menu line, in menu order (choice N is the N-th), then those
// with a command only.
std::span<const Tool> toolTable();

// The menu: "Please select", a numbered line per menu tool, then "9) Exit".
std::string_view menuText();

// The tool behind menu choice (1 to 8), or null for any other number.
const Tool* menuTool(std::int32_t choice);

// The tool whose command is name exactly, or null.
const Tool* findCommand(std::string_view name);

// The commands name may have been meant as: those it is a prefix of, or one letter away
// from (one changed, added or dropped, or two neighbours swapped), in table order.
std::vector<std::string_view> similarCommands(std::string_view name);

// --help's list of commands: one line each, operands and summary, in table order.
std::string commandListText();
