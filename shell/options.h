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
// argument that was not understood.
struct CommandLine {
    CommandAction action = CommandAction::RunDialogue;
    bool music = true;
    std::string unrecognized;
};

// Reads the arguments after the program name, GNU style: the long options --help,
// --version and --no-music, each also by an unambiguous abbreviation, and "--" to end
// the options. Anything else is Unrecognized; --help and --version act as soon as they
// are met, so whatever follows them is not looked at.
CommandLine readCommandLine(std::span<const char* const> arguments);

// The usage text --help prints, ending with a line end.
std::string_view helpText();

// The one line --version prints: "vql" and the version this program was built as.
std::string versionText();

// The two lines of standard error for an argument that was not understood.
std::string unrecognizedText(std::string_view argument);
