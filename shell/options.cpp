#include "shell/options.h"

#include <getopt.h>

#include <vector>

CommandLine readCommandLine(std::span<const char* const> arguments) {
    static const option longOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {"no-music", no_argument, nullptr, 'm'},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long names the program by argv[0] in its complaints, whatever path started it.
    static char programName[] = "vql";
    std::vector<char*> argv = {programName};
    for (const char* argument : arguments) {
        // getopt_long reorders the pointers, never the strings they point to.
        argv.push_back(const_cast<char*>(argument));
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);

    CommandLine commandLine;
    optind = 0;  // a fresh scan, whatever an earlier one left behind
    opterr = 1;
    for (;;) {
        switch (getopt_long(argc, argv.data(), "", longOptions, nullptr)) {
            case -1:
                if (optind < argc) {
                    commandLine.action = CommandAction::Unrecognized;
                    commandLine.complaint =
                        std::string("vql: extra operand '") + argv[optind] + "'\n";
                }
                return commandLine;
            case 'h':
                commandLine.action = CommandAction::ShowHelp;
                return commandLine;
            case 'v':
                commandLine.action = CommandAction::ShowVersion;
                return commandLine;
            case 'm':
                commandLine.music = false;
                break;
            default:
                commandLine.action = CommandAction::Unrecognized;
                return commandLine;
        }
    }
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
        "2 for an invalid option or an operand.\n" +
        std::string(fullDescription);
    return text;
}

std::string versionText() {
    return std::string("vql ") + VQL_VERSION + "\n";
}

std::string_view tryHelpText() {
    return "Try 'vql --help' for more information.\n";
}
