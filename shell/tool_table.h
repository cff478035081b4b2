#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.h"
#include "tools/tools.h"

// What a command option's value is: none, a whole number from 0 to 2^64 - 1 (read by the one
// rule for numbers, refused as "invalid NAME 'X'"), a text, or texts (the option may be given
// again, and every value is kept in order).
enum class OptionKind { Flag, Number, Text, Texts };

// One option of the commands: how it is typed, how its help line reads and what it holds.
struct CommandOption {
    std::string_view name;           // the long name, without "--"
    char letter = 0;                 // the short letter; 0: none
    std::string_view argument = {};  // the value's name in the help ("N"); empty for a flag
    std::string_view help = {};      // its one help line
    OptionKind kind = OptionKind::Flag;
};

// One tool: its line in the menu, the command that runs it once from the command line, or
// both.
struct Tool {
    std::string_view menuLabel = {};           // the menu line after "N) "; empty: no menu line
    void (*dialogue)(ToolContext&) = nullptr;  // what the menu choice runs
    std::string_view command = {};             // the command's name; empty: no command
    std::string_view operands = {};            // the command's operands, as its usage shows them
    std::string_view summary = {};             // what the command prints, as --help says it
    std::string_view description = {};         // two to four lines for its own help
    void (*oneShot)(CommandContext&, const CommandArguments&) = nullptr;
    std::array<const char*, 12> options = {};  // the options it takes, by long name; then null
};

// The menu's choice that leaves; the tools with a menu line are choices 1 to 8.
constexpr std::int32_t exitMenuChoice = 9;

// Every tool: first those with a menu line, in menu order (choice N is the N-th), then those
// with a command only.
std::span<const Tool> toolTable();

// Every option of the commands, in the order their help lists them.
std::span<const CommandOption> commandOptions();

// The command option with that long name, or null.
const CommandOption* findCommandOption(std::string_view name);

// Whether the tool's command takes the option of that long name.
bool takesOption(const Tool& tool, std::string_view name);

// The options the tool's command takes, in the catalogue's order.
std::vector<const CommandOption*> optionsOf(const Tool& tool);

// The choices an operand offers where the usage spells them out ("[relative|compass]" gives
// relative and compass), for the operand at that place (from 0); empty where it is free.
std::vector<std::string_view> operandChoices(const Tool& tool, std::size_t place);

// The menu: "Please select", a numbered line per menu tool, then "9) Exit".
std::string_view menuText();

// The tool behind menu choice (1 to 8), or null for any other number.
const Tool* menuTool(std::int32_t choice);

// The tool whose command is name exactly, or null.
const Tool* findCommand(std::string_view name);

// The commands name may have been meant as: those it is a prefix of, or one letter away
// from (one changed, added or dropped, or two neighbours swapped), in table order.
std::vector<std::string_view> similarCommands(std::string_view name);

// --help's list of commands: one line each, operands and summary, in table order, then help.
std::string commandListText();

// Help lines for these options, one an option ("  -n, --count=N  HELP", a help of several
// lines going on under its first), the help at the given column (an option too wide for it
// has a line of its own); with nameCommands, the help of an option that one command alone
// takes starts with "COMMAND: ".
std::string optionLinesText(std::span<const CommandOption* const> options, std::size_t column,
                            bool nameCommands = false);
