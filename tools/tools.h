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
};

// One command option given on the command line: its long name and, for one that takes a
// value, the value as typed (a number already checked by the rule for numbers).
struct GivenOption {
    std::string name;
    std::string value;
};

// What a one-shot command is asked for on the command line.
struct CommandArguments {
    std::string name;                   // the command's name, as typed
    std::vector<std::string> operands;  // what follows the name, options taken out
    std::vector<GivenOption> options;   // the command's options given, in order
    std::string_view operandNames;      // the operands as the command's usage names them

    // Whether the option of that long name was given.
    bool flag(std::string_view option) const;
    // The last value given to a number option, if it was given.
    std::optional<std::uint64_t> number(std::string_view option) const;
    // The last value given to the option, if it was given.
    std::optional<std::string_view> text(std::string_view option) const;
    // Every value given to the option, in order.
    std::vector<std::string_view> texts(std::string_view option) const;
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
