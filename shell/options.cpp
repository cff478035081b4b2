#include "shell/options.h"

#include <getopt.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "command/command_arguments.h"
#include "random/fair_random.h"
#include "random/seed.h"
#include "shell/tool_table.h"

namespace {

// What getopt_long returns for the program's own options; a command option returns its short
// letter, or without one firstCommandOption plus its place in the catalogue.
enum OptionValue {
    help = 'h',
    version = 'V',
    noMusic = 256,
    seed,
    printCompletion,
    printSeed,
    song,
    firstCommandOption = 512,
};

// The program's own options, with their help lines; --seed and --no-music are listed among
// the commands' options in the help, --help and --version after them.
constexpr CommandOption seedOption{
    .name = "seed",
    .argument = "SEED",
    .help =
        "make the choices repeatable: the same SEED, the same choices;\n"
        "SEED is a number (0 to 18446744073709551615; the menu takes\n"
        "0 to 4294967295), phrase:TEXT or key:HEX (64 hex digits)",
    .kind = OptionKind::Text};
// The same for a command's own help, where the menu's limit does not matter.
constexpr CommandOption commandSeedOption = [] {
    CommandOption option = seedOption;
    option.help =
        "make the choices repeatable: the same SEED, the same choices;\n"
        "SEED is a number (0 to 18446744073709551615), phrase:TEXT\n"
        "or key:HEX (64 hex digits)";
    return option;
}();
constexpr CommandOption printSeedOption{
    .name = "print-seed", .help = "without --seed, print the seed drawn on standard error"};
constexpr CommandOption songOption{.name = "song",
                                   .argument = "FILE",
                                   .help = "play FILE as the dialogue's song",
                                   .kind = OptionKind::Text};
constexpr CommandOption noMusicOption{.name = "no-music",
                                      .help = "run the dialogue without the background song"};
constexpr CommandOption helpOption{
    .name = "help", .letter = 'h', .help = "display this help and exit"};
constexpr CommandOption versionOption{
    .name = "version", .letter = 'V', .help = "output version information and exit"};

// getopt_long's tables, made once from the program's options and the catalogue: --help,
// --version and --no-music first, then the others in alphabetical order, which is the order of
// the possibilities of an ambiguous abbreviation.
struct OptionTables {
    std::vector<option> longOptions;
    std::string shortOptions;
};

const OptionTables& optionTables() {
    static const OptionTables tables = [] {
        OptionTables made;
        std::vector<option> rest = {
            {"seed", required_argument, nullptr, seed},
            {"print-completion", required_argument, nullptr, printCompletion},
            {"print-seed", no_argument, nullptr, printSeed},
            {"song", required_argument, nullptr, song}};
        const auto catalogue = commandOptions();
        for (std::size_t index = 0; index < catalogue.size(); ++index) {
            const CommandOption& each = catalogue[index];
            rest.push_back(
                {each.name.data(), each.kind == OptionKind::Flag ? no_argument : required_argument,
                 nullptr,
                 each.letter != 0 ? each.letter : firstCommandOption + static_cast<int>(index)});
        }
        std::sort(rest.begin(), rest.end(), [](const option& a, const option& b) {
            return std::string_view(a.name) < std::string_view(b.name);
        });
        made.longOptions = {{"help", no_argument, nullptr, help},
                            {"version", no_argument, nullptr, version},
                            {"no-music", no_argument, nullptr, noMusic}};
        made.longOptions.insert(made.longOptions.end(), rest.begin(), rest.end());
        made.shortOptions = "hV";
        for (const CommandOption& each : catalogue) {
            if (each.letter != 0) {
                made.shortOptions += each.letter;
                if (each.kind != OptionKind::Flag) {
                    made.shortOptions += ':';
                }
            }
        }
        made.longOptions.push_back({nullptr, 0, nullptr, 0});
        return made;
    }();
    return tables;
}

// The command option getopt_long returned value for, or null for the program's own.
const CommandOption* commandOptionFor(int value) {
    const auto catalogue = commandOptions();
    if (value >= firstCommandOption &&
        static_cast<std::size_t>(value - firstCommandOption) < catalogue.size()) {
        return &catalogue[static_cast<std::size_t>(value - firstCommandOption)];
    }
    const auto found =
        std::find_if(catalogue.begin(), catalogue.end(),
                     [value](const CommandOption& each) { return each.letter == value; });
    return found == catalogue.end() ? nullptr : &*found;
}

// The long options of getopt_long's table, without its closing row.
std::span<const option> longOptionList() {
    const std::vector<option>& all = optionTables().longOptions;
    return std::span<const option>(all.data(), all.size() - 1);
}

// GNU getopt's complaint about a long option it refused without a value to say why:
// unrecognized, or an abbreviation of more than one option. glibc and mingw-w64 leave both
// alike in optopt, so the two are told apart here.
std::string complaintAboutLongOption(std::string_view argument) {
    const std::string_view name = argument.substr(2, argument.find('=') - 2);
    std::string possibilities;
    for (const option& each : longOptionList()) {
        if (std::string_view(each.name).starts_with(name)) {
            possibilities += std::string(" '--") + each.name + "'";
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
    const auto options = longOptionList();
    const auto known = std::find_if(options.begin(), options.end(),
                                    [](const option& each) { return each.val == optopt; });
    if (known == options.end()) {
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

// Where the first operand stands among the arguments, as getopt_long will find it (after
// "--", or the first word that is neither an option nor an option's value); npos for none.
// Only for telling which command a --help or a refusal is about, before getopt_long has read
// the whole line.
std::size_t firstOperandPlace(std::span<const char* const> arguments) {
    const auto takesValue = [](std::string_view name) {
        const option* match = nullptr;
        for (const option& each : longOptionList()) {
            if (std::string_view(each.name) == name) {
                return each.has_arg != no_argument;
            }
            if (std::string_view(each.name).starts_with(name)) {
                match = match == nullptr ? &each : nullptr;
            }
        }
        return match != nullptr && match->has_arg != no_argument;
    };
    const std::string& shortOptions = optionTables().shortOptions;
    for (std::size_t place = 0; place < arguments.size(); ++place) {
        const std::string_view argument = arguments[place];
        if (argument == "--") {
            return place + 1 < arguments.size() ? place + 1 : std::string_view::npos;
        }
        if (argument.size() < 2 || argument[0] != '-' ||
            (argument[1] >= '0' && argument[1] <= '9')) {
            return place;
        }
        if (argument.starts_with("--")) {
            if (argument.find('=') == std::string_view::npos && takesValue(argument.substr(2))) {
                ++place;
            }
            continue;
        }
        for (std::size_t letter = 1; letter < argument.size(); ++letter) {
            const std::size_t found = shortOptions.find(argument[letter]);
            if (found != std::string::npos && found + 1 < shortOptions.size() &&
                shortOptions[found + 1] == ':') {
                place += letter + 1 == argument.size() ? 1 : 0;
                break;
            }
        }
    }
    return std::string_view::npos;
}

// The command options that may not be given twice, as shuf has them: never, or not with
// another value; and the complaint about a second one.
struct OnceOnly {
    std::string_view option;
    bool sameAgain;  // whether the same value may be given again
    std::string_view complaint;
};
constexpr OnceOnly onceOnlyOptions[] = {
    {"input-range", false, "multiple -i options specified"},
    {"output", true, "multiple output files specified"},
};

// The complaint about the option given with value when it may not come again, else empty.
std::string_view secondOfOnceOnly(const CommandArguments& arguments, std::string_view given,
                                  std::string_view value) {
    for (const OnceOnly& each : onceOnlyOptions) {
        if (each.option != given) {
            continue;
        }
        for (const GivenOption& earlier : arguments.options) {
            if (earlier.name == given && !(each.sameAgain && earlier.value == value)) {
                return each.complaint;
            }
        }
    }
    return {};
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

std::string unknownCommand(const std::string& name) {
    return "unknown command " + quoted(name) + similarCommandsText(name);
}

// The seed --seed spells: a number as every number is read, else a phrase or a key.
std::optional<GivenSeed> seedFrom(std::string_view text) {
    if (const auto number = parseUnsigned(text, std::numeric_limits<std::uint64_t>::max())) {
        return GivenSeed{FairRandom::keyFromSeed(*number), number};
    }
    if (const auto key = keyFromSpelledSeed(text)) {
        return GivenSeed{*key, std::nullopt};
    }
    return std::nullopt;
}

// Why --seed refuses text, which seedFrom refused.
std::string seedComplaint(std::string_view text) {
    std::string complaint = invalidText("seed", text);
    if (text == phraseSeedPrefix) {
        complaint += ": the phrase is empty";
    } else if (text.starts_with(phraseSeedPrefix)) {
        complaint += ": the phrase is not UTF-8 text";
    } else if (text.starts_with(keySeedPrefix)) {
        complaint += ": a key is 64 hexadecimal digits";
    }
    return complaint;
}

CommandLine refused(std::string complaint, const Tool* tool = nullptr) {
    CommandLine commandLine;
    commandLine.action = CommandAction::Unrecognized;
    commandLine.complaint = std::move(complaint);
    commandLine.tool = tool;
    return commandLine;
}

// The help lines of the options in the overview: the commands', then the program's own.
std::string allOptionLines() {
    std::vector<const CommandOption*> options;
    for (const CommandOption& each : commandOptions()) {
        options.push_back(&each);
    }
    options.insert(options.end(), {&seedOption, &printSeedOption, &noMusicOption, &songOption,
                                   &helpOption, &versionOption});
    return optionLinesText(options, 18, true);
}

}  // namespace

CommandLine readCommandLine(std::span<const char* const> arguments) {
    static char programName[] = "vql";
    // The command the line is about, if its first operand names one: a --help then is its
    // help, and a refusal points to it.
    const std::size_t commandPlace = firstOperandPlace(arguments);
    const Tool* const named =
        commandPlace < arguments.size() ? findCommand(arguments[commandPlace]) : nullptr;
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
    const OptionTables& tables = optionTables();
    optind = 0;  // a fresh scan, whatever an earlier one left behind
    opterr = 0;
    for (int returned; (returned = getopt_long(argc, argv.data(), tables.shortOptions.c_str(),
                                               tables.longOptions.data(), nullptr)) != -1;) {
        switch (returned) {
            case help:
                commandLine.action = CommandAction::ShowHelp;
                commandLine.tool = named;
                commandLine.helpOfHelp = named == nullptr && commandPlace < arguments.size() &&
                                         std::string_view(arguments[commandPlace]) == "help";
                return commandLine;
            case version:
                commandLine.action = CommandAction::ShowVersion;
                return commandLine;
            case noMusic:
                commandLine.music = false;
                break;
            case seed: {
                const char* const value = original(optarg);
                const std::optional<GivenSeed> given = seedFrom(value);
                if (!given) {
                    return refused(seedComplaint(value), named);
                }
                // As shuf takes a second --random-source: the same again is no other.
                if (commandLine.seed && *commandLine.seed != *given) {
                    return refused("multiple seeds specified", named);
                }
                seedText = value;
                commandLine.seed = given;
                break;
            }
            case printSeed:
                commandLine.printSeed = true;
                break;
            case song:
                commandLine.song = original(optarg);
                break;
            case printCompletion:
                commandLine.action = CommandAction::PrintCompletion;
                commandLine.shell = optarg;
                break;
            default: {
                const CommandOption* const given = commandOptionFor(returned);
                if (given == nullptr) {
                    // The refused argument is the one getopt_long has just stepped past.
                    return refused(complaintAbout(argv[optind - 1], argv[argc - 1]), named);
                }
                std::string value = given->kind == OptionKind::Flag ? "" : original(optarg);
                if (given->kind == OptionKind::Number &&
                    !parseUnsigned(value, std::numeric_limits<std::uint64_t>::max())) {
                    return refused(invalidText(given->name, value), named);
                }
                if (const std::string_view second =
                        secondOfOnceOnly(commandLine.arguments, given->name, value);
                    !second.empty()) {
                    return refused(std::string(second), named);
                }
                commandLine.arguments.options.push_back(
                    {std::string(given->name), std::move(value)});
                break;
            }
        }
    }

    if (commandLine.action == CommandAction::PrintCompletion) {
        if (commandLine.shell != "bash" && commandLine.shell != "zsh" &&
            commandLine.shell != "fish") {
            return refused("invalid shell " + quoted(commandLine.shell) + " (bash, zsh or fish)");
        }
        if (optind < argc) {
            return refused("extra operand " + quoted(original(argv[optind])));
        }
        return commandLine;
    }

    std::string target = "the dialogue";
    if (optind < argc) {
        const std::string name = original(argv[optind]);
        // "vql help" and "vql help CMD", as git, cargo and go take them.
        if (name == "help") {
            if (!commandLine.arguments.options.empty()) {
                return refused("option '--" + commandLine.arguments.options.front().name +
                               "' does not apply to 'help'");
            }
            if (optind + 1 < argc) {
                const std::string asked = original(argv[optind + 1]);
                commandLine.tool = findCommand(asked);
                commandLine.helpOfHelp = asked == "help";
                if (commandLine.tool == nullptr && !commandLine.helpOfHelp) {
                    return refused(unknownCommand(asked));
                }
                if (optind + 2 < argc) {
                    return refused("extra operand " + quoted(original(argv[optind + 2])),
                                   commandLine.tool);
                }
            }
            commandLine.action = CommandAction::ShowHelp;
            return commandLine;
        }
        commandLine.tool = findCommand(name);
        if (commandLine.tool == nullptr) {
            return refused(unknownCommand(name));
        }
        commandLine.action = CommandAction::RunCommand;
        commandLine.arguments.name = name;
        commandLine.arguments.operandNames = commandLine.tool->operands;
        for (int index = optind + 1; index < argc; ++index) {
            commandLine.arguments.operands.emplace_back(original(argv[index]));
        }
        target = quoted(name);
    }
    // The dialogue's generator has 32 bits of state; a larger seed, or a phrase's 256 bits,
    // is never folded into it.
    if (commandLine.action == CommandAction::RunDialogue && commandLine.seed &&
        !commandLine.seed->number) {
        return refused("seed '" + seedText +
                       "' is for the commands; the menu takes a number "
                       "(0 to 4294967295)");
    }
    if (commandLine.action == CommandAction::RunDialogue && commandLine.seed &&
        *commandLine.seed->number > std::numeric_limits<std::uint32_t>::max()) {
        return refused("seed '" + seedText + "' is too large for the menu (0 to 4294967295)");
    }
    for (const GivenOption& given : commandLine.arguments.options) {
        if (commandLine.tool == nullptr || !takesOption(*commandLine.tool, given.name)) {
            return refused("option '--" + given.name + "' does not apply to " + target,
                           commandLine.tool);
        }
    }
    return commandLine;
}

bool musicAllowed(const char* noMusic) {
    return noMusic == nullptr || *noMusic == '\0';
}

std::vector<const CommandOption*> programOptions() {
    return {&seedOption, &printSeedOption, &noMusicOption,
            &songOption, &helpOption,      &versionOption};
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
        "Options:\n" +
        allOptionLines() +
        "\n"
        "With no COMMAND: type a menu number and Enter; " +
        exit + " exits. Or pipe the input:\n" + pipedInput + "\n" + std::string(song) +
        "Exit status: 0 on success, 1 when output cannot be written, input cannot be\n"
        "read, memory runs out or there is nothing to pick from, 2 for an invalid\n"
        "option, command or argument.\n" +
        std::string(fullDescription) +
        "\n"
        "Report bugs to: " VQL_CONTACT_ADDRESS
        "\n"
        "vql home page: <" VQL_HOME_PAGE ">\n";
    return text;
}

std::string commandHelpText(const Tool& tool) {
    std::string text = "Usage: vql " + std::string(tool.command) + " [OPTION]...";
    if (!tool.operands.empty()) {
        text.append(" ").append(tool.operands);
    }
    text.append("\n").append(tool.description).append("\n\nOptions:\n");
    std::vector<const CommandOption*> options = optionsOf(tool);
    options.insert(options.end(), {&commandSeedOption, &printSeedOption, &helpOption});
    return text + optionLinesText(options, 18, false, &tool);
}

std::string helpCommandHelpText() {
    return "Usage: vql help [COMMAND]\n"
           "Shows what COMMAND does and the options it takes; with no COMMAND, the\n"
           "commands and every option.\n"
           "\n"
           "Options:\n" +
           optionLinesText(std::vector<const CommandOption*>{&helpOption}, 18, false, nullptr);
}

std::string versionText() {
    return std::string("vql ") + VQL_VERSION +
           "\n"
           "Copyright (C) 2026 The vql developers.\n"
           "License: MIT <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string tryHelpText(const Tool* tool) {
    return tool == nullptr
               ? std::string("Try 'vql --help' for more information.\n")
               : "Try 'vql " + std::string(tool->command) + " --help' for more information.\n";
}
