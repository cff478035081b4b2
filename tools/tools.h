#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "random/clocks.h"
#include "random/fair_random.h"
#include "random/random_source.h"

// What every tool works with: the console, the shared random source and the clocks.
struct ToolContext {
    Console& console;
    RandomSource& random;
    const Clocks& clocks;
    // Whether the number table and the list picker seed the random source from the clocks;
    // false when the user gave the seed, so that the whole run follows from it.
    bool reseed = true;
};

// Each tool runs one whole dialogue and returns to the menu. A number read that finds the
// input ended throws EndOfInput out of the tool.

// Asks for bounds and a size and prints a table of random numbers.
void runNumberTable(ToolContext& context);
// Flips a coin as often as asked, then prints the tally.
void runCoinFlip(ToolContext& context);
// Draws one number from a lower limit up to, but not including, an upper limit.
void runSingleNumber(ToolContext& context);
// Names a relative direction or a compass point.
void runDirectionPicker(ToolContext& context);
// Answers every word typed like a fortune-telling eight ball, until the word "end".
void runMagic8Ball(ToolContext& context);
// Collects words until "done" and picks one of them.
void runListPicker(ToolContext& context);
// Names one of the fifty US states.
void runStatePicker(ToolContext& context);

// What every one-shot command works with: the console and the commands' own random source,
// which draws fairly (the dialogue's generator is not theirs).
struct CommandContext {
    Console& console;
    FairRandom& random;
    // Whether standard output is a terminal that shows UTF-8 (block characters, say).
    bool utf8Terminal = false;
};

// What a one-shot command is asked for on the command line.
struct CommandArguments {
    std::string name;                    // the command's name, as typed
    std::vector<std::string> operands;   // what follows the name, options taken out
    std::optional<std::uint64_t> count;  // --count: how many draws, when given
    bool repeat = false;                 // --repeat: pick with replacement
    bool separate = false;               // --separate: show each die before the total
};

// How vql exits: it did what was asked; it could not (output that cannot be written, a read
// error, nothing to pick from, no memory); or the command line makes no sense.
enum ExitStatus : int { exitSuccess = 0, exitFailure = 1, exitUsage = 2 };

// A one-shot command that cannot do what it is asked; what() is the complaint without the
// program's name or a line end, status exitUsage for arguments that make no sense or
// exitFailure when there is nothing to draw from.
class CommandError : public std::runtime_error {
  public:
    explicit CommandError(const std::string& complaint, int status = exitUsage)
        : std::runtime_error(complaint), status(status) {}
    int status;
};

// Each command prints its results with the tool's own texts and draw rules, without prompts
// or padding, and nothing else. Its operands are checked before anything is drawn or
// printed; what is refused throws CommandError.

// MIN MAX COLUMNS ROWS: ROWS lines of COLUMNS numbers, separated by one space.
void runNumberTableCommand(CommandContext& context, const CommandArguments& arguments);
// [COUNT]: COUNT flips (default 1), one a line, then the tally.
void runCoinFlipCommand(CommandContext& context, const CommandArguments& arguments);
// LOWER UPPER: one number from LOWER up to, not including, UPPER; --count of them.
void runSingleNumberCommand(CommandContext& context, const CommandArguments& arguments);
// [relative|compass|compass8]: one direction (default relative); --count of them.
void runDirectionPickerCommand(CommandContext& context, const CommandArguments& arguments);
// [WORD...]: one eight-ball answer; --count of them.
void runMagic8BallCommand(CommandContext& context, const CommandArguments& arguments);
// [ENTRY...]: one of the entries, or with none one of the non-empty lines of the console's
// input (a carriage return before a line end is not part of the line); --count picks that
// many different ones (by position, all of them when there are fewer) as a sample kept
// while the entries are read, so memory follows --count, printed in random order; --repeat
// keeps every entry and picks with replacement. Nothing to pick from throws CommandError
// with exitFailure; a failed read throws InputError before anything is printed.
void runListPickerCommand(CommandContext& context, const CommandArguments& arguments);
// No operands: one of the fifty states, without trailing spaces; --count of them.
void runStatePickerCommand(CommandContext& context, const CommandArguments& arguments);
// [DICE...], each read by readDiceExpression ("d6" when none is given): for each DICE in
// turn, --count times its Kx repeats, a line with the total as rollDice draws it; with
// --separate the line is "DICE: DIE... = TOTAL", each die as drawn ("6!" exploded, "1r"
// rolled again, "14!!" compounded, "(2)" dropped), groups after the first after " +" or " -".
void runDiceRollCommand(CommandContext& context, const CommandArguments& arguments);
// As above; with odds, the table of each DICE's odds (oddsTable) instead, one blank line
// between them, drawing nothing.
void runDiceRollCommand(CommandContext& context, const CommandArguments& arguments, bool odds);
