#include "shell/options.h"

#include <array>

namespace {

struct LongOption {
    std::string_view name;
    CommandAction action;
    bool music;
};

constexpr std::array<LongOption, 3> longOptions = {{
    {"--help", CommandAction::ShowHelp, true},
    {"--version", CommandAction::ShowVersion, true},
    {"--no-music", CommandAction::RunDialogue, false},
}};

// The option argument names, exactly or by a prefix that fits no other; null otherwise.
const LongOption* findLongOption(std::string_view argument) {
    const LongOption* found = nullptr;
    for (const LongOption& option : longOptions) {
        if (option.name == argument) {
            return &option;
        }
        if (option.name.starts_with(argument)) {
            if (found != nullptr) {
                return nullptr;
            }
            found = &option;
        }
    }
    return found;
}

}  // namespace

CommandLine readCommandLine(std::span<const char* const> arguments) {
    CommandLine commandLine;
    bool optionsEnded = false;
    for (const char* text : arguments) {
        const std::string_view argument(text);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--" alone is taken above, so a prefix of at least three characters is asked for.
        const LongOption* option =
            !optionsEnded && argument.starts_with("--") ? findLongOption(argument) : nullptr;
        if (option == nullptr) {
            commandLine.action = CommandAction::Unrecognized;
            commandLine.unrecognized = argument;
            return commandLine;
        }
        commandLine.music = commandLine.music && option->music;
        if (option->action != CommandAction::RunDialogue) {
            commandLine.action = option->action;
            return commandLine;
        }
    }
    return commandLine;
}

std::string_view helpText() {
    return "Usage: vql [OPTION]\n"
           "Make random choices from a numbered menu while a song plays.\n"
           "\n"
           "      --no-music  run without the background song\n"
           "      --help      display this help and exit\n"
           "      --version   output version information and exit\n"
           "\n"
           "Type a menu number and Enter; 9 exits. Input can also be piped in:\n"
           "  printf '2\\n10\\n9\\n' | vql     flips ten coins and exits\n"
           "\n"
           "The song is Song.mp3 in the current directory, else the one installed with vql.\n"
           "Exit status: 0 when the dialogue ends, 1 when output cannot be written,\n"
           "2 for an unrecognized option.\n"
           "See vql(1) for the full description.\n";
}

std::string versionText() {
    return std::string("vql ") + VQL_VERSION + "\n";
}

std::string unrecognizedText(std::string_view argument) {
    return "vql: unrecognized option '" + std::string(argument) +
           "'\nTry 'vql --help' for more information.\n";
}
