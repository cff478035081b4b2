#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.h"
#include "command/command_options.h"
#include "tools/tools.h"

// An option a tool's command takes: its long name, which must be the catalogue's, and the
// tool's own help words for it where the catalogue's do not say what it does for this tool
// (empty: the catalogue's).
struct TakenOption {
    constexpr TakenOption() = default;
    consteval TakenOption(const char* name, std::string_view help = {})
        : name(OptionName(name).name), help(help) {}
    std::string_view name;
    std::string_view help;
};

// The options a tool's command takes, at most sixteen: {"count", "repeat"}, or with the tool's
// own words for one, {{"count", "N different entries"}, "repeat"}.
class TakenOptions {
  public:
    consteval TakenOptions(std::initializer_list<TakenOption> options) {
        if (options.size() > list_.size()) {
            moreOptionsThanThereIsRoomFor();
        }
        std::copy(options.begin(), options.end(), list_.begin());
        size_ = options.size();
    }
    constexpr const TakenOption* begin() const { return list_.data(); }
    constexpr const TakenOption* end() const { return list_.data() + size_; }

  private:
    static void moreOptionsThanThereIsRoomFor();  // not constexpr: reaching it stops the build
    std::array<TakenOption, 16> list_{};
    std::size_t size_ = 0;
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
    TakenOptions options = {};  // the options it takes, by long name
};

// Whether the tool names each option once, and gives its own words for one only where they
// differ from the catalogue's. (Every name a row gives is the catalogue's, or it does not
// compile.)
constexpr bool optionsWellFormed(const Tool& tool) {
    for (const TakenOption* a = tool.options.begin(); a != tool.options.end(); ++a) {
        if (a->help == findCommandOption(a->name)->help) {
            return false;
        }
        for (const TakenOption* b = a + 1; b != tool.options.end(); ++b) {
            if (a->name == b->name) {
                return false;
            }
        }
    }
    return true;
}

// The menu's choice that leaves; the tools with a menu line are choices 1 to 8.
constexpr std::int32_t exitMenuChoice = 9;

// Every tool: first those with a menu line, in menu order (choice N is the N-th), then those
// with a command only.
std::span<const Tool> toolTable();

// Every option of the commands, in the order their help lists them (the catalogue of
// command/command_options.h).
std::span<const CommandOption> commandOptions();

// Whether the tool's command takes the option of that long name.
bool takesOption(const Tool& tool, std::string_view name);

// The help of the option as the tool's own help shows it: the row's own words for it, else
// the catalogue's.
std::string_view optionHelp(const Tool& tool, const CommandOption& option);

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
// has a line of its own). For a tool's help, tool gives each option the tool's own words
// (optionHelp). For the overview, nameCommands: the help of an option that one command alone
// takes starts with "COMMAND: ", and the own words a row gives an option follow its help, a
// line "COMMAND: WORDS" each.
std::string optionLinesText(std::span<const CommandOption* const> options, std::size_t column,
                            bool nameCommands, const Tool* tool = nullptr);
