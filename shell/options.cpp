#include "shell/options.h"

#include <getopt.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "shell/tool_table.h"
#include "tools/command_arguments.h"

namespace {

// What getopt_long returns for each option: the short option's letter, or for a long option
// without one a value no letter can have.
enum OptionValue {
    help = 'h',
    version = 'V',
    count = 'n',
    repeat = 'r',
    separate = 's',
    noMusic = 256,
    seed,
};

// In this order in the list of possibilities of an ambiguous abbreviation.
const option longOptions[] = {
    {"help", no_argument, nullptr, help},         {"version", no_argument, nullptr, version},
    {"no-music", no_argument, nullptr, noMusic},  {"count", required_argument, nullptr, count},
    {"repeat", no_argument, nullptr, repeat},     {"seed", required_argument, nullptr, seed},
    {"separate", no_argument, nullptr, separate}, {nullptr, 0, nullptr, 0},
};
constexpr const char* shortOptions = "hVn:rs";

constexpr auto longOptionCount = std::size(longOptions) - 1;

// GNU getopt's complaint about a long option it refused without a value to say why:
// unrecognized, or an abbreviation of more than one option. glibc and mingw-w64 leave both
// alike in optopt, so the two are told apart here.
std::string complaintAboutLongOption(std::string_view argument) {
    const std::string_view name = argument.substr(2, argument.find('=') - 2);
    std::string possibilities;
    for (std::size_t index = 0; index < longOptionCount; ++index) {
        if (std::string_view(longOptions[index].name).starts_with(name)) {
            possibilities += std::string(" '--") + longOptions[index].name + "'";
        }
    }
    if (std::count(possibilities.begin(), possibilities.end(), ' ') > 1) {
        return "option '" + std::string(argument) +
               "' is ambiguous; possibilities:" + possibilities;
    }
    return "unrecognized option '" + std::string(argument) + "'";
}

// GNU getopt's complaint about the argument just refused, from what getopt_long left in
// optopt: glibc and mingw-w64 set it alike, but word their own complaints differently (and
// mingw-w64 names the program by its whole path), and mingw-w64 returns ':' also for an
// argument given to an option that takes none, so the complaint is made here from the option
// itself. refused is the argument getopt_long has just stepped past, last the last one.
std::string complaintAbout(const char* refused, const char* last) {
    if (optopt == 0) {
        return complaintAboutLongOption(refused);
    }
    const auto* const known =
        std::find_if(std::begin(longOptions), std::begin(longOptions) + longOptionCount,
                     [](const option& candidate) { return candidate.val == optopt; });
    if (known == std::begin(longOptions) + longOptionCount) {
        return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
    }
    if (known->has_arg == no_argument) {
        // Only a long option can have been given an argument.
        return "option '--" + std::string(known->name) + "' doesn't allow an argument";
    }
    // Only the last argument can lack the argument that would follow it.
    if (std::string_view(last).starts_with("--")) {
        return "option '--" + std::string(known->name) + "' requires an argument";
    }
    return std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'";
}

std::string similarCommandsText(std::string_view name) {
    const std::vector<std::string_view> similar = similarCommands(name);
    std::string text;
    for (std::size_t index = 0; index < similar.size(); ++index) {
        text += index == 0 ? "; did you mean '" : index + 1 == similar.size() ? "' or '" : "', '";
        text += similar[index];
    }
    return similar.empty() ? text : text + "'?";
}

CommandLine refused(std::string complaint) {
    CommandLine commandLine;
    commandLine.action = CommandAction::Unrecognized;
    commandLine.complaint = std::move(complaint);
    return commandLine;
}

}  // namespace

CommandLine readCommandLine(std::span<const char* const> arguments) {
    static char programName[] = "vql";
    // getopt_long would take "-5" for options; a negative number is an operand, so it is
    // handed over as a stand-in that is none, and swapped back afterwards.
    std::deque<std::string> standIns;
    std::vector<std::pair<const char*, const char*>> standingFor;
    const auto original = [&standingFor](const char* argument) {
        for (const auto& [standIn, replaced] : standingFor) {
            if (argument == standIn) {
                return replaced;
            }
        }
        return argument;
    };
    std::vector<char*> argv = {programName};
    for (const char* argument : arguments) {
        if (argument[0] == '-' && argument[1] >= '0' && argument[1] <= '9') {
            standingFor.emplace_back(standIns.emplace_back("number").c_str(), argument);
            argument = standingFor.back().first;
        }
        // getopt_long reorders the pointers, never the strings they point to.
        argv.push_back(const_cast<char*>(argument));
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);

    CommandLine commandLine;
    std::string seedText;  // the seed as typed
    optind = 0;            // a fresh scan, whatever an earlier one left behind
    opterr = 0;
    for (int returned;
         (returned = getopt_long(argc, argv.data(), shortOptions, longOptions, nullptr)) != -1;) {
        switch (returned) {
            case help:
                commandLine.action = CommandAction::ShowHelp;
                return commandLine;
            case version:
                commandLine.action = CommandAction::ShowVersion;
                return commandLine;
            case noMusic:
                commandLine.music = false;
                break;
            case count: {
                const char* const value = original(optarg);
                commandLine.arguments.count =
                    parseUnsigned(value, std::numeric_limits<std::uint64_t>::max());
                if (!commandLine.arguments.count) {
                    return refused(std::string("invalid count '") + value + "'");
                }
                break;
            }
            case repeat:
                commandLine.arguments.repeat = true;
                break;
            case separate:
                commandLine.arguments.separate = true;
                break;
            case seed: {
                const char* const value = original(optarg);
                seedText = value;
                commandLine.seed = parseUnsigned(value, std::numeric_limits<std::uint64_t>::max());
                if (!commandLine.seed) {
                    return refused(std::string("invalid seed '") + value + "'");
                }
                break;
            }
            default:
                // The refused argument is the one getopt_long has just stepped past.
                return refused(complaintAbout(argv[optind - 1], argv[argc - 1]));
        }
    }

    std::string target = "the dialogue";
    if (optind < argc) {
        const std::string name = original(argv[optind]);
        // "vql help", as git, cargo and go take it.
        if (name == "help") {
            if (optind + 1 < argc) {
                return refused("extra operand '" + std::string(original(argv[optind + 1])) + "'");
            }
            commandLine.action = CommandAction::ShowHelp;
            return commandLine;
        }
        commandLine.tool = findCommand(name);
        if (commandLine.tool == nullptr) {
            return refused("unknown command '" + name + "'" + similarCommandsText(name));
        }
        commandLine.action = CommandAction::RunCommand;
        commandLine.arguments.name = name;
        for (int index = optind + 1; index < argc; ++index) {
            commandLine.arguments.operands.emplace_back(original(argv[index]));
        }
        target = "'" + name + "'";
    }
    // The dialogue's generator has 32 bits of state; a larger seed is never folded into it.
    if (commandLine.action == CommandAction::RunDialogue && commandLine.seed &&
        *commandLine.seed > std::numeric_limits<std::uint32_t>::max()) {
        return refused("seed '" + seedText + "' is too large for the menu (0 to 4294967295)");
    }
    const Tool* const tool = commandLine.tool;
    for (const auto& [given, applies, name] :
         {std::tuple{commandLine.arguments.count.has_value(), tool && tool->takesCount, "--count"},
          std::tuple{commandLine.arguments.repeat, tool && tool->takesRepeat, "--repeat"},
          std::tuple{commandLine.arguments.separate, tool && tool->takesSeparate, "--separate"}}) {
        if (given && !applies) {
            return refused(std::string("option '") + name + "' does not apply to " + target);
        }
    }
    return commandLine;
}

std::string_view helpText() {
    const std::string exit = std::to_string(exitMenuChoice);
#ifdef _WIN32
    // In Windows terms: cmd's way to pipe lines, the song beside the program, and the
    // README.txt that comes with it, as there is no manual page.
    const std::string pipedInput =
        "  (echo 2& echo 10& echo " + exit + ") | vql   flips ten coins and exits (in cmd)\n";
    constexpr std::string_view song =
        "The song is Song.mp3 in the current folder, else the one beside vql.exe.\n";
    constexpr std::string_view fullDescription =
        "See README.txt beside vql.exe for the full description.\n";
#else
    const std::string pipedInput =
        "  printf '2\\n10\\n" + exit + "\\n' | vql     flips ten coins and exits\n";
    constexpr std::string_view song =
        "The song is Song.mp3 in the current directory, else the one installed with vql.\n";
    constexpr std::string_view fullDescription = "See vql(1) for the full description.\n";
#endif
    static const std::string text =
        "Usage: vql [OPTION]... [COMMAND [ARGUMENT]...]\n"
        "Make random choices from a numbered menu while a song plays; with a COMMAND,\n"
        "print one choice and exit.\n"
        "\n"
        "Commands:\n" +
        commandListText() +
        "\n"
        "Options:\n"
        "  -n, --count=N   make N draws, one a line (pick: N different entries)\n"
        "  -r, --repeat    pick: entries may come up more than once\n"
        "  -s, --separate  roll: show each die before the total\n"
        "      --seed=N    make the choices repeatable: the same N, the same choices\n"
        "                  (0 to 18446744073709551615; the menu takes 0 to 4294967295)\n"
        "      --no-music  run the dialogue without the background song\n"
        "  -h, --help      display this help and exit\n"
        "  -V, --version   output version information and exit\n"
        "\n"
        "With no COMMAND: type a menu number and Enter; " +
        exit + " exits. Or pipe the input:\n" + pipedInput + "\n" + std::string(song) +
        "Exit status: 0 on success, 1 when output cannot be written, input cannot be\n"
        "read, memory runs out or there is nothing to pick from, 2 for an invalid\n"
        "option, command or argument.\n" +
        std::string(fullDescription);
    return text;
}

std::string versionText() {
    return std::string("vql ") + VQL_VERSION +
           "\n"
           "Copyright (C) 2026 The vql developers.\n"
           "License: MIT <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string_view tryHelpText() {
    return "Try 'vql --help' for more information.\n";
}
