#pragma once

#include <span>
#include <string>
#include <string_view>

// What the command line asks for.
enum class CommandAction {
    RunDialogue,
    ShowHelp,
    ShowVersion,
    Unrecognized,
};

// The command line read: the action, whether the song plays, and for Unrecognized the
// complaint for standard error, one line.
struct CommandLine {
    CommandAction action = CommandAction::RunDialogue;
    bool music = true;
    std::string complaint;
};

// Reads the arguments after the program name with getopt_long: the long options --help,
// --version and --no-music, each also by an unambiguous abbreviation, with options and
// operands in any order and "--" to end the options. --help and --version act as soon as
// they are met, so no option after them is looked at. Anything else is Unrecognized, with
// the complaint in GNU's words: "vql: invalid option -- 'x'", "vql: unrecognized option
// '--bogus'", "vql: option '--help' doesn't allow an argument", or for an operand "vql:
// extra operand 'foo'". Writes nothing.
CommandLine readCommandLine(std::span<const char* const> arguments);

// The usage text --help prints, ending with a line end.
std::string_view helpText();

// The one line --version prints: "vql" and the version this program was built as.
std::string versionText();

// The line of standard error that follows the complaint about a refused command line.
std::string_view tryHelpText();
