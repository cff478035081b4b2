#pragma once

// What every one-shot command shares: what it works with, what it is asked for, how vql
// exits and how a command refuses. The rules its arguments are read by are beside this, in
// command_arguments.h.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_options.h"
#include "console/console.h"
#include "random/fair_random.h"

// What every one-shot command works with: the console and the commands' own random source,
// which draws fairly (the dialogue's generator is not theirs).
struct CommandContext {
    Console& console;
    FairRandom& random;
    // Whether standard output is a terminal that shows UTF-8 (block characters, say).
    bool utf8Terminal = false;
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

    // Each lookup takes a long name of the catalogue (command/command_options.h) of the
    // lookup's kind; any other name does not compile.

    // Whether the flag of that long name was given.
    bool flag(OptionNameOf<OptionKind::Flag> option) const;
    // Whether the option of that long name, of any kind, was given.
    bool given(OptionName option) const;
    // The last value given to a number option, if it was given.
    std::optional<std::uint64_t> number(OptionNameOf<OptionKind::Number> option) const;
    // The last value given to a text option, if it was given.
    std::optional<std::string_view> text(OptionNameOf<OptionKind::Text> option) const;
    // Every value given to an option of texts, in order.
    std::vector<std::string_view> texts(OptionNameOf<OptionKind::Texts> option) const;

  private:
    std::optional<std::string_view> lastValue(std::string_view option) const;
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
