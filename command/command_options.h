#pragma once

// The one catalogue of the commands' options, known at compile time, so that a tool's lookup
// (arguments.flag("repeat")) and a row of the table of tools can only name an option that is
// here, of the kind it is.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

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

// Every option of the commands, in the order their help lists them. --seed, --no-music,
// --help and --version are the program's own (shell/options.cpp).
inline constexpr std::array commandOptionList = {
    CommandOption{.name = "count",
                  .letter = 'n',
                  .argument = "N",
                  .help = "make N draws, one a line",
                  .kind = OptionKind::Number},
    CommandOption{.name = "repeat", .letter = 'r', .help = "entries may come up more than once"},
    CommandOption{.name = "separate", .letter = 's', .help = "show each die before the total"},
    CommandOption{.name = "odds", .help = "print each result's chance instead of rolling"},
    CommandOption{.name = "file",
                  .letter = 'f',
                  .argument = "FILE",
                  .help = "read entries from the lines of FILE (-: standard input)",
                  .kind = OptionKind::Texts},
    CommandOption{.name = "zero-terminated",
                  .letter = 'z',
                  .help = "entries end with NUL, on input and output"},
    CommandOption{.name = "output",
                  .letter = 'o',
                  .argument = "FILE",
                  .help = "write the results to FILE, replaced once all is drawn",
                  .kind = OptionKind::Text},
    CommandOption{.name = "input-range",
                  .letter = 'i',
                  .argument = "LO-HI",
                  .help = "the entries are the whole numbers from LO to HI",
                  .kind = OptionKind::Text},
    CommandOption{.name = "weighted",
                  .letter = 'w',
                  .help = "each entry starts with its weight, then a space or tab"},
    CommandOption{.name = "size",
                  .argument = "S",
                  .help = "as many teams as it takes, of at most S entries",
                  .kind = OptionKind::Number},
    CommandOption{.name = "bag",
                  .argument = "NAME",
                  .help = "give every entry once before any again, across runs",
                  .kind = OptionKind::Text},
    CommandOption{.name = "left", .help = "print the entries the --bag has not given in its round"},
    CommandOption{.name = "empty", .help = "forget what the --bag has given"},
};

// The catalogue's option with that long name, or null.
constexpr const CommandOption* findCommandOption(std::string_view name) {
    for (const CommandOption& option : commandOptionList) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// Whether no two of the options share a long name or a letter.
constexpr bool namesAndLettersUnique(std::span<const CommandOption> options) {
    for (std::size_t a = 0; a < options.size(); ++a) {
        for (std::size_t b = a + 1; b < options.size(); ++b) {
            if (options[a].name == options[b].name ||
                (options[a].letter != 0 && options[a].letter == options[b].letter)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(namesAndLettersUnique(commandOptionList),
              "each option's long name and letter are its own");

namespace option_names {
// Not constexpr on purpose: reaching either stops the compilation, and the compiler's message
// names the function, so it says what is wrong.
void notAnOptionOfTheCatalogue();
void optionOfAnotherKind();
}  // namespace option_names

// An option's long name, checked at compile time: one of the catalogue's and, unless anyKind,
// of that kind. A misspelt name does not compile.
template <bool anyKind, OptionKind kind = OptionKind::Flag>
struct CheckedOptionName {
    // Implicit, so that a lookup reads arguments.flag("repeat").
    consteval CheckedOptionName(const char* name) : name(name) {
        const CommandOption* const option = findCommandOption(this->name);
        if (option == nullptr) {
            option_names::notAnOptionOfTheCatalogue();
        } else if (!anyKind && option->kind != kind) {
            option_names::optionOfAnotherKind();
        }
    }
    std::string_view name;
};

// The name of any option of the catalogue.
using OptionName = CheckedOptionName<true>;
// The name of a catalogue option of that kind, as CommandArguments looks one up.
template <OptionKind kind>
using OptionNameOf = CheckedOptionName<false, kind>;
