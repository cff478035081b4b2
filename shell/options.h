#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/tools.h"

struct Tool;

// What the command line asks for.
enum class CommandAction {
    RunDialogue,
    RunCommand,
    ShowHelp,
    ShowVersion,
    Unrecognized,
};

// The command line read: the action, whether the song plays, the seed if one was given, for
// RunCommand the tool and what its command is asked, and for Unrecognized the complaint.
struct CommandLine {
    CommandAction action = CommandAction::RunDialogue;
    bool music = true;
    std::optional<std::uint64_t> seed;
    const Tool* tool = nullptr;
    CommandArguments arguments;
    std::string complaint;
};

// Reads the arguments after the program name with getopt_long: -h/--help, -V/--version,
// --no-music, -n/--count=N, -r/--repeat, -s/--separate and --seed=N, each long one also by an
// unambiguous abbreviation, with options and operands in any order and "--" to end the options. An
// argument that is a minus sign and a digit is an operand (a negative number), not an
// option. --help and --version act as soon as they are met, so no option after them is
// looked at. The first operand names a command from the table of tools, and the others are
// its operands; with none it is the dialogue. Anything else is Unrecognized, with the
// complaint in GNU's words, without the program's name or a line end ("invalid option --
// 'x'", "unrecognized option '--bogus'", "option '--=x' is ambiguous; possibilities: ...",
// "option '--help' doesn't allow an argument", "option '--seed' requires an argument"), or
// "unknown command 'flip'" with the commands it may have meant. Writes nothing.
CommandLine readCommandLine(std::span<const char* const> arguments);

// The usage text --help prints, ending with a line end.
std::string_view helpText();

// What --version prints, in GNU's lines: "vql" and the version this program was built as,
// the copyright, the licence (MIT) and that there is no warranty.
std::string versionText();

// The line of standard error that follows the complaint about a refused command line.
std::string_view tryHelpText();
