#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.h"
#include "random/chacha20.h"
#include "tools/tools.h"

struct Tool;
struct CommandOption;

// What the command line asks for.
enum class CommandAction {
    RunDialogue,
    RunCommand,
    ShowHelp,
    ShowVersion,
    PrintCompletion,
    Unrecognized,
};

// A seed given with --seed: the key of the commands' source, and the number it was when it
// was one (the dialogue's generator takes numbers alone).
struct GivenSeed {
    ChaCha20Key key;
    std::optional<std::uint64_t> number;
    bool operator==(const GivenSeed&) const = default;
};

// The command line read: the action, whether the song plays and the song --song names (none:
// the one found), the seed if one was given, whether a command says the key it drew, for
// RunCommand the tool and what its command is asked, for ShowHelp the tool whose help is
// asked for (null: the overview), for PrintCompletion the shell, and for Unrecognized the
// complaint and the command it was about, when there is one.
struct CommandLine {
    CommandAction action = CommandAction::RunDialogue;
    bool music = true;
    std::optional<std::string> song;
    std::optional<GivenSeed> seed;
    bool printSeed = false;
    const Tool* tool = nullptr;
    bool helpOfHelp = false;  // for ShowHelp: the help of "help" itself
    CommandArguments arguments;
    std::string complaint;
    std::string shell;
};

// Reads the arguments after the program name with getopt_long: the program's own options
// (-h/--help, -V/--version, --no-music, --song=FILE, --seed=SEED, --print-seed,
// --print-completion=SHELL) and the commands' options of the table of tools, each long one also by
// an unambiguous abbreviation, with options and operands in any order and "--" to end the options.
// An argument that is a minus sign and a digit is an operand (a negative number), not an option.
// --help and --version act as soon as they are met, so no option after them is looked at; after a
// command's name (wherever it stands) --help is that command's help. The first operand names a
// command from the table of tools, and the others are its operands; "help" with a command's name
// (help's own too) is that command's help, and it takes no command option; with none it is the
// dialogue. A command's option given to another command, or to the dialogue, is refused ("option
// '--repeat' does not apply to 'coin'"). Anything else is Unrecognized, with the
// complaint in GNU's words, without the program's name or a line end ("invalid option --
// 'x'", "unrecognized option '--bogus'", "option '--=x' is ambiguous; possibilities: ...",
// "option '--help' doesn't allow an argument", "option '--seed' requires an argument"), or
// "unknown command 'flip'" with the commands it may have meant. A SEED is a number (0 to
// 2^64 - 1) or a spelling of keyFromSpelledSeed, else refused ("invalid seed 'x'"); the
// dialogue takes only a number up to 2^32 - 1. --print-seed and --song are taken, and do
// nothing, where they do not apply. Writes nothing.
CommandLine readCommandLine(std::span<const char* const> arguments);

// Whether the dialogue's song may play, given the value of the variable VQL_NO_MUSIC (null when
// it is unset): not when it is set and not empty, whatever its value, as NO_COLOR is read.
bool musicAllowed(const char* noMusic);

// The program's own options, which are not a command's: --seed, --print-seed, --no-music,
// --song, --help and --version.
std::vector<const CommandOption*> programOptions();

// The usage text --help prints, ending as GNU's do with where to report bugs (the package's
// address) and the home page, and with a line end.
std::string_view helpText();

// What `vql help CMD` and `vql CMD --help` print: the command's usage, what it does and the
// options it takes, ending with a line end.
std::string commandHelpText(const Tool& tool);

// What `vql help help` prints: help's usage, what it does and its option, ending with a line
// end.
std::string helpCommandHelpText();

// What --version prints, in GNU's lines: "vql" and the version this program was built as,
// the copyright, the licence (MIT) and that there is no warranty.
std::string versionText();

// The line of standard error that follows the complaint about a refused command line: the
// pointer to the command's own help when the complaint is about one (tool not null), else
// to --help.
std::string tryHelpText(const Tool* tool = nullptr);
