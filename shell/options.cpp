#include "shell/options.h"

#include <getopt.h>

#include <vector>

namespace {

// What getopt_long returns for each long option: values no short option can have, so that a
// complaint about one of them is told apart from one about a short option.
enum LongOptionValue { help = 256, version, noMusic };

const option longOptions[] = {
    {"help", no_argument, nullptr, help},
    {"version", no_argument, nullptr, version},
    {"no-music", no_argument, nullptr, noMusic},
    {nullptr, 0, nullptr, 0},
};

// GNU getopt's complaint about the argument just refused, from what getopt_long left in
// optopt: glibc and mingw-w64 set it alike, but word their own complaints differently (and
// mingw-w64 names the program by its whole path), so the complaint is made here.
std::string complaintAbout(const char* argument) {
    if (optopt >= help) {
        return std::string("vql: option '--") + longOptions[optopt - help].name +
               "' doesn't allow an argument\n";
    }
    if (optopt != 0) {
        return std::string("vql: invalid option -- '") + static_cast<char>(optopt) + "'\n";
    }
    return std::string("vql: unrecognized option '") + argument + "'\n";
}

}  // namespace

CommandLine readCommandLine(std::span<const char* const> arguments) {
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
    opterr = 0;
    for (;;) {
        switch (getopt_long(argc, argv.data(), "", longOptions, nullptr)) {
            case -1:
                if (optind < argc) {
                    commandLine.action = CommandAction::Unrecognized;
                    commandLine.complaint =
                        std::string("vql: extra operand '") + argv[optind] + "'\n";
                }
                return commandLine;
            case help:
                commandLine.action = CommandAction::ShowHelp;
                return commandLine;
            case version:
                commandLine.action = CommandAction::ShowVersion;
                return commandLine;
            case noMusic:
                commandLine.music = false;
                break;
            default:
                commandLine.action = CommandAction::Unrecognized;
                // The refused argument is the one getopt_long has just stepped past.
                commandLine.complaint = complaintAbout(argv[optind - 1]);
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
