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
#ifdef _WIN32
    // In Windows terms: cmd's way to pipe lines, the song beside the program, and the
    // README.txt that comes with it, as there is no manual page.
    constexpr std::string_view pipedInput =
        "  (echo 2& echo 10& echo 9) | vql   flips ten coins and exits (in cmd)\n";
    constexpr std::string_view song =
        "The song is Song.mp3 in the current folder, else the one beside vql.exe.\n";
    constexpr std::string_view fullDescription =
        "See README.txt beside vql.exe for the full description.\n";
#else
    constexpr std::string_view pipedInput =
        "  printf '2\\n10\\n9\\n' | vql     flips ten coins and exits\n";
    constexpr std::string_view song =
        "The song is Song.mp3 in the current directory, else the one installed with vql.\n";
    constexpr std::string_view fullDescription = "See vql(1) for the full description.\n";
#endif
    static const std::string text =
        std::string(
            "Usage: vql [OPTION]\n"
            "Make random choices from a numbered menu while a song plays.\n"
            "\n"
            "      --no-music  run without the background song\n"
            "      --help      display this help and exit\n"
            "      --version   output version information and exit\n"
            "\n"
            "Type a menu number and Enter; 9 exits. Input can also be piped in:\n") +
        std::string(pipedInput) + "\n" + std::string(song) +
        "Exit status: 0 when the dialogue ends, 1 when output cannot be written,\n"
        "2 for an unrecognized option.\n" +
        std::string(fullDescription);
    return text;
}

std::string versionText() {
    return std::string("vql ") + VQL_VERSION + "\n";
}

std::string unrecognizedText(std::string_view argument) {
    return "vql: unrecognized option '" + std::string(argument) +
           "'\nTry 'vql --help' for more information.\n";
}
