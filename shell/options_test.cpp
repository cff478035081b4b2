/*
 * Checks in this process how readCommandLine turns arguments into a CommandLine, and what the help
 * and version functions return. Most command lines are rows of tables: Case rows run through one
 * parameterized test, while help requests and the other spellings of a seed have tables of their
 * own. The tests of texts mostly build what they expect from toolTable() and commandOptions(), so
 * a new tool or option is checked without a new row. A few texts are written out in full, to pin
 * wording and layout that the tables alone would not.
 */
#include "shell/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "random/fair_random.h"
#include "random/seed.h"
#include "shell/tool_table.h"

namespace {

// One command line and what must come of it. Rows fill the fields by position and leave the tail
// at its defaults, so the order of the fields matters: in {"state", "-n", "3"}, RunCommand, "",
// true, "state", {}, 3 the last 3 is the count. A new field belongs at the end, with a default.
struct Case {
    std::vector<const char*> arguments;
    CommandAction action;
    std::string complaint = "";
    // Compared only for RunDialogue, so a command's row may leave it true even with --no-music
    // among its arguments.
    bool music = true;
    // For RunCommand: the command and what it is asked.
    std::string command = "";
    std::vector<std::string> operands = {};
    // Empty means that the option was not given, which differs from a count of 0: "pick" with "-n
    // 0" expects 0.
    std::optional<std::uint64_t> count = std::nullopt;
    bool repeat = false;
    // Holds numbers alone; seeds spelled as a phrase or a key are tested further down.
    std::optional<std::uint64_t> seed = std::nullopt;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a row, in place of a dump
// of its bytes. The quotes make an empty argument, or one with spaces, visible.
void PrintTo(const Case& c, std::ostream* out) {
    for (const char* argument : c.arguments) {
        *out << "'" << argument << "' ";
    }
}

// The number --seed was, checked to key the commands as that number does.
std::optional<std::uint64_t> seedNumber(const CommandLine& commandLine) {
    // No seed and seed 0 must stay apart: a row with "--seed +0" expects 0, not an empty optional.
    if (!commandLine.seed) {
        return std::nullopt;
    }
    EXPECT_TRUE(commandLine.seed->number.has_value());
    // EXPECT does not stop the test, so value_or gives this line something to work with when the
    // number is absent and the check above has already failed.
    EXPECT_EQ(commandLine.seed->key, FairRandom::keyFromSeed(commandLine.seed->number.value_or(0)));
    return commandLine.seed->number;
}

// Has no state of its own; each row of the two suites below becomes a separate test.
class ReadCommandLine : public testing::TestWithParam<Case> {};

// The action and the complaint are compared for each row, the other fields only under the action
// they have a meaning for. A row for ShowHelp or Unrecognized therefore says nothing about the
// music, the seed or the operands.
TEST_P(ReadCommandLine, GivesTheActionTheArgumentsAskFor) {
    const Case& c = GetParam();
    const CommandLine commandLine = readCommandLine(c.arguments);
    EXPECT_EQ(commandLine.action, c.action);
    EXPECT_EQ(commandLine.complaint, c.complaint);
    if (c.action == CommandAction::RunDialogue) {
        EXPECT_EQ(commandLine.music, c.music);
        EXPECT_EQ(seedNumber(commandLine), c.seed);
    }
    if (c.action == CommandAction::RunCommand) {
        // ASSERT, not EXPECT: the next line follows the pointer, so the test must end here when it
        // is null.
        ASSERT_NE(commandLine.tool, nullptr);
        EXPECT_EQ(commandLine.tool->command, c.command);
        // The name is held twice, in the tool and in the arguments, and the two must agree.
        EXPECT_EQ(commandLine.arguments.name, c.command);
        EXPECT_EQ(commandLine.arguments.operands, c.operands);
        // Looked up by the long name even where the row used -n, so the short letter must be
        // stored under the same name.
        EXPECT_EQ(commandLine.arguments.number("count"), c.count);
        EXPECT_EQ(commandLine.arguments.flag("repeat"), c.repeat);
        EXPECT_EQ(seedNumber(commandLine), c.seed);
    }
}

using enum CommandAction;

// The suggestion brings its own "; " and question mark, so that leaving it out adds nothing after
// the closing quote.
std::string unknown(const std::string& command, const std::string& suggestion = "") {
    return "unknown command '" + command + "'" + suggestion;
}

// The std::string is needed: a literal plus a char would move the pointer instead of appending the
// letter.
std::string invalid(char option) {
    return std::string("invalid option -- '") + option + "'";
}

// Takes the option as it was typed, dashes included, because an unknown option is quoted back
// whole.
std::string unrecognized(const std::string& option) {
    return "unrecognized option '" + option + "'";
}

// Takes the full name without dashes, since the complaint spells out an abbreviation: "--vers=1"
// is answered with '--version'.
std::string noArgument(const std::string& option) {
    return "option '--" + option + "' doesn't allow an argument";
}

// Every long option in getopt's order of possibilities: --help, --version and --no-music,
// then the others in alphabetical order.
const std::string allOptions = [] {
    // The program's own options are listed by hand, so a new one must be added here or the rows
    // for "--=x" and "--=" fail. The commands' options come from their table. This runs while
    // static objects are being initialized, so commandOptions() has to work before main starts.
    std::vector<std::string> rest = {"seed", "print-completion", "print-seed", "song"};
    for (const CommandOption& option : commandOptions()) {
        rest.emplace_back(option.name);
    }
    std::sort(rest.begin(), rest.end());
    // These three keep their places at the front and so stay out of the sorted list.
    std::string text = "'--help' '--version' '--no-music'";
    for (const std::string& name : rest) {
        text += " '--" + name + "'";
    }
    return text;
}();

// The pairs of rows show that order decides. "state -V -n x" gives the version, since the scan
// ends at -V, while "state -n x -V" meets the bad count first and is refused. Joined letters are
// read one at a time: "-vx" is refused at v, but "-rx" gets past r and is refused at x. A missing
// value is reported by the full name for "--cou" and by the letter for "-n".
INSTANTIATE_TEST_SUITE_P(
    Options, ReadCommandLine,
    testing::Values(
        Case{{}, RunDialogue}, Case{{"--no-music"}, RunDialogue, "", false},
        Case{{"--no-music", "--no-music"}, RunDialogue, "", false},
        Case{{"--no"}, RunDialogue, "", false}, Case{{"--"}, RunDialogue},
        Case{{"--no-music", "--"}, RunDialogue, "", false}, Case{{"--help"}, ShowHelp},
        Case{{"--h"}, ShowHelp}, Case{{"-h"}, ShowHelp}, Case{{"--version"}, ShowVersion},
        Case{{"--vers"}, ShowVersion}, Case{{"-V"}, ShowVersion},
        // The first option that acts wins; no option after it is looked at.
        Case{{"--no-music", "--version", "--bogus"}, ShowVersion},
        Case{{"--help", "--version"}, ShowHelp},
        // Options come first wherever they stand, as in GNU programs.
        Case{{"menu", "--help"}, ShowHelp}, Case{{"state", "-V", "-n", "x"}, ShowVersion},
        Case{{"state", "-n", "x", "-V"}, Unrecognized, "invalid count 'x'"},
        Case{{"--bogus", "--help"}, Unrecognized, unrecognized("--bogus")},
        Case{{"-x"}, Unrecognized, invalid('x')}, Case{{"-v"}, Unrecognized, invalid('v')},
        Case{{"---help"}, Unrecognized, unrecognized("---help")},
        Case{{"--help=yes"}, Unrecognized, noArgument("help")},
        Case{{"--no-music=1"}, Unrecognized, noArgument("no-music")},
        Case{{"--vers=1"}, Unrecognized, noArgument("version")},
        Case{{"--rep=1", "pick"}, Unrecognized, noArgument("repeat")},
        Case{{"--no-music", "-vx"}, Unrecognized, invalid('v')},
        Case{{"-rx", "pick"}, Unrecognized, invalid('x')},
        Case{{"--HELP"}, Unrecognized, unrecognized("--HELP")},
        // No name at all abbreviates every option.
        Case{{"--=x"}, Unrecognized, "option '--=x' is ambiguous; possibilities: " + allOptions},
        Case{{"--="}, Unrecognized, "option '--=' is ambiguous; possibilities: " + allOptions},
        Case{{"--seed"}, Unrecognized, "option '--seed' requires an argument"},
        Case{{"state", "--cou"}, Unrecognized, "option '--count' requires an argument"},
        Case{{"state", "-n"}, Unrecognized, "option requires an argument -- 'n'"}));

// The numbers sit on the limits. 18446744073709551615 (2^64 - 1) is taken for a command and one
// more is refused; 4294967295 (2^32 - 1) is taken for the dialogue, and one more gets a complaint
// of its own because a command could have used it. Blanks or a plus sign before a number are
// accepted, as in " 5" and "+0". The last rows mark how far suggestions reach: "cion" and "coins"
// lead to 'coin' and "ball" to '8ball', while "balls" and "tbael" lead nowhere.
INSTANTIATE_TEST_SUITE_P(
    Commands, ReadCommandLine,
    testing::Values(
        Case{{"coin"}, RunCommand, "", true, "coin"},
        Case{
            {"table", "0", "100", "3", "2"}, RunCommand, "", true, "table", {"0", "100", "3", "2"}},
        // Options anywhere, and negative numbers are operands wherever they stand.
        Case{{"-n", "3", "state"}, RunCommand, "", true, "state", {}, 3},
        Case{{"state", "-n", "3"}, RunCommand, "", true, "state", {}, 3},
        Case{{"state", "-n3"}, RunCommand, "", true, "state", {}, 3},
        Case{{"direction", "-n", "3000000000"}, RunCommand, "", true, "direction", {}, 3000000000u},
        Case{{"number", "-0", "5"}, RunCommand, "", true, "number", {"-0", "5"}},
        Case{
            {"number", "-10", "--count=2", "-5"}, RunCommand, "", true, "number", {"-10", "-5"}, 2},
        Case{{"number", "-1x", "5"}, RunCommand, "", true, "number", {"-1x", "5"}},
        Case{{"pick", "-r", "a", "--seed", "7", "-n", "0", "b"},
             RunCommand,
             "",
             true,
             "pick",
             {"a", "b"},
             0,
             true,
             7},
        Case{{"--seed=18446744073709551615", "8ball", "will", "it", "rain?"},
             RunCommand,
             "",
             true,
             "8ball",
             {"will", "it", "rain?"},
             std::nullopt,
             false,
             18446744073709551615u},
        Case{{"--seed", " 5", "-n", " 3", "state"}, RunCommand, "", true, "state", {}, 3, false, 5},
        Case{{"--seed", "+0", "state", "--no-music"},
             RunCommand,
             "",
             true,
             "state",
             {},
             std::nullopt,
             false,
             0},
        // After "--" nothing is an option any more, a second "--" included.
        Case{{"pick", "--", "-n", "--", "--help"},
             RunCommand,
             "",
             true,
             "pick",
             {"-n", "--", "--help"}},
        Case{{"--seed", "4294967295"},
             RunDialogue,
             "",
             true,
             "",
             {},
             std::nullopt,
             false,
             4294967295u},
        Case{{"--seed", "12", "--no-music"},
             RunDialogue,
             "",
             false,
             "",
             {},
             std::nullopt,
             false,
             12},
        // Refused: numbers out of range, options that do not apply, and unknown commands,
        // with what was probably meant.
        Case{{"--seed", "18446744073709551616", "coin"},
             Unrecognized,
             "invalid seed '18446744073709551616'"},
        Case{{"--seed", "4294967296"},
             Unrecognized,
             "seed '4294967296' is too large for the menu (0 to 4294967295)"},
        Case{{"--seed", "-1", "coin"}, Unrecognized, "invalid seed '-1'"},
        Case{{"--seed", "", "coin"}, Unrecognized, "invalid seed ''"},
        Case{{"-n", "-1", "state"}, Unrecognized, "invalid count '-1'"},
        Case{{"-n", "1.5", "state"}, Unrecognized, "invalid count '1.5'"},
        Case{{"-n", "2"}, Unrecognized, "option '--count' does not apply to the dialogue"},
        Case{{"coin", "-n", "2"}, Unrecognized, "option '--count' does not apply to 'coin'"},
        Case{{"table", "-n", "2"}, Unrecognized, "option '--count' does not apply to 'table'"},
        Case{{"state", "-r"}, Unrecognized, "option '--repeat' does not apply to 'state'"},
        Case{{"-r"}, Unrecognized, "option '--repeat' does not apply to the dialogue"},
        Case{{"flip"}, Unrecognized, unknown("flip")}, Case{{"help"}, ShowHelp},
        Case{{"help", "x"}, Unrecognized, unknown("x")},
        Case{{"help", "pik"}, Unrecognized, unknown("pik", "; did you mean 'pick'?")},
        Case{{"help", "pick", "x"}, Unrecognized, "extra operand 'x'"},
        Case{{"-"}, Unrecognized, unknown("-")}, Case{{""}, Unrecognized, unknown("")},
        Case{{"-5"}, Unrecognized, unknown("-5")},
        Case{{"--", "--help"}, Unrecognized, unknown("--help")},
        Case{{"State"}, Unrecognized, unknown("State", "; did you mean 'state'?")},
        Case{{"stat"}, Unrecognized, unknown("stat", "; did you mean 'state'?")},
        Case{{"tab"}, Unrecognized, unknown("tab", "; did you mean 'table'?")},
        Case{{"dir"}, Unrecognized, unknown("dir", "; did you mean 'direction'?")},
        Case{{"sate"}, Unrecognized, unknown("sate", "; did you mean 'state'?")},
        Case{{"coins"}, Unrecognized, unknown("coins", "; did you mean 'coin'?")},
        Case{{"cion"}, Unrecognized, unknown("cion", "; did you mean 'coin'?")},
        Case{{"8-ball"}, Unrecognized, unknown("8-ball", "; did you mean '8ball'?")},
        Case{{"pik"}, Unrecognized, unknown("pik", "; did you mean 'pick'?")},
        Case{{"pickk"}, Unrecognized, unknown("pickk", "; did you mean 'pick'?")},
        Case{{"ball"}, Unrecognized, unknown("ball", "; did you mean '8ball'?")},
        Case{{"balls"}, Unrecognized, unknown("balls")},
        Case{{"tables"}, Unrecognized, unknown("tables", "; did you mean 'table'?")},
        Case{{"tbael"}, Unrecognized, unknown("tbael")},
        Case{{"readme"}, Unrecognized, unknown("readme")}));

// A command's own help, however it is asked for; the overview when no command is named.
TEST(ReadCommandLine, HelpForOneCommand) {
    // Help wins over options that the command would otherwise refuse: "--count=3 table --help"
    // shows table's help, though table takes no count. In "-rn3" the r is a flag and the n takes
    // the 3 attached to it, so "pick" is still the command. "menu" names no command, and with
    // --help it gets the overview instead of a complaint.
    const struct {
        std::vector<const char*> arguments;
        std::string command;  // empty: the overview
    } cases[] = {
        {{"help", "pick"}, "pick"},
        {{"pick", "--help"}, "pick"},
        {{"pick", "a", "b", "-h"}, "pick"},
        {{"--seed", "3", "roll", "--he"}, "roll"},
        {{"-n", "3", "state", "--help"}, "state"},
        {{"-rn3", "pick", "--help"}, "pick"},
        // A flag's letter takes no value: the word after it is the command.
        {{"-r", "pick", "--help"}, "pick"},
        {{"-s", "roll", "-h"}, "roll"},
        {{"--help", "coin"}, "coin"},
        {{"help"}, ""},
        {{"--help"}, ""},
        {{"menu", "--help"}, ""},
        // The value of an option is not a command, after an abbreviation too.
        {{"--count=3", "table", "--help"}, "table"},
        {{"--cou", "3", "state", "--help"}, "state"},
    };
    for (const auto& c : cases) {
        const CommandLine commandLine = readCommandLine(c.arguments);
        EXPECT_EQ(commandLine.action, ShowHelp) << c.arguments[0];
        // A null tool stands for the overview and is compared as the empty name.
        EXPECT_EQ(commandLine.tool == nullptr ? "" : std::string(commandLine.tool->command),
                  c.command)
            << c.arguments[0] << " " << c.arguments[1];
    }
}

// help is in the list of commands, so it has a help of its own, however that is asked for; it
// takes no command option.
TEST(ReadCommandLine, HelpHasItsOwnHelpAndNoCommandOption) {
    // helpOfHelp sets the help of "help" apart from the overview that a bare "help" gives. In
    // "pick --help help" the first operand is pick, so the flag stays false. A command option is
    // refused with help on either side of it, and -n is reported by its long name.
    const struct {
        std::vector<const char*> arguments;
        bool helpOfHelp;
        std::string complaint;  // empty: ShowHelp
    } cases[] = {
        {{"help", "help"}, true, ""},
        {{"help", "--help"}, true, ""},
        {{"--help", "help"}, true, ""},
        {{"--no-music", "help", "help"}, true, ""},
        {{"help"}, false, ""},
        {{"help", "pick"}, false, ""},
        {{"pick", "--help", "help"}, false, ""},
        {{"help", "--odds"}, false, "option '--odds' does not apply to 'help'"},
        {{"--odds", "help"}, false, "option '--odds' does not apply to 'help'"},
        {{"help", "pick", "-n", "3"}, false, "option '--count' does not apply to 'help'"},
        {{"help", "help", "x"}, false, "extra operand 'x'"},
    };
    for (const auto& c : cases) {
        const CommandLine commandLine = readCommandLine(c.arguments);
        EXPECT_EQ(commandLine.action, c.complaint.empty() ? ShowHelp : Unrecognized)
            << c.arguments[0] << " " << c.arguments[1];
        EXPECT_EQ(commandLine.complaint, c.complaint);
        // Checked for the refused rows as well: "help help x" must not leave the flag set.
        EXPECT_EQ(commandLine.helpOfHelp, c.helpOfHelp) << c.arguments[0] << " " << c.arguments[1];
    }
    const std::string text = helpCommandHelpText();
    EXPECT_TRUE(text.starts_with("Usage: vql help [COMMAND]\n")) << text;
    // Since the text has to end with the heading and this one line, no other option can be listed
    // after the heading.
    EXPECT_TRUE(text.ends_with("\n\nOptions:\n  -h, --help      display this help and exit\n"))
        << text;
}

// A command's help: its usage with its operands, a few lines on what it does, and exactly the
// options it takes, with --seed and --help, within 80 columns; an option in its own words
// where its row has them, and never another command's words.
TEST(CommandLineTexts, EachCommandsHelpHasItsUsageDescriptionAndOwnOptions) {
    for (const Tool& tool : toolTable()) {
        // A tool without a command cannot be asked for on the command line, so it has no help to
        // check.
        if (tool.command.empty()) {
            continue;
        }
        const std::string text = commandHelpText(tool);
        const std::string usage = "Usage: vql " + std::string(tool.command) + " [OPTION]..." +
                                  (tool.operands.empty() ? "" : " " + std::string(tool.operands));
        EXPECT_TRUE(text.starts_with(usage + "\n")) << text;
        // Finds the line end of the last line before the empty one; everything from here on is the
        // options' part.
        const std::size_t options = text.find("\n\nOptions:\n");
        ASSERT_NE(options, std::string::npos) << text;
        // Gives the number of lines in the description. The usage line's end is counted, and the
        // end of the last description line is not, as it stands at position options itself.
        // "Usage\nA\nB\n\nOptions:" has two line ends before that position, for A and B.
        const auto lines =
            std::count(text.begin(), text.begin() + static_cast<long>(options), '\n');
        EXPECT_GE(lines, 1) << text;
        EXPECT_LE(lines, 4) << text;
        for (const CommandOption& option : commandOptions()) {
            // Compares two truths: the option appears exactly when the tool takes it. The search
            // covers the whole text, so a description must not mention an option that its command
            // refuses. It also matches beginnings, so an option whose name begins another's would
            // be found inside the longer one.
            EXPECT_EQ(text.find("--" + std::string(option.name)) != std::string::npos,
                      takesOption(tool, option.name))
                << tool.command << " --" << option.name;
        }
        // The leading spaces belong to the check: an option without a letter is indented so that
        // its dashes line up with the others.
        for (const char* always : {"      --seed=SEED", "      --print-seed", "  -h, --help"}) {
            EXPECT_NE(text.find(always), std::string::npos) << tool.command << " " << always;
        }
        // These two concern the dialogue's song and have no place in a command's help.
        EXPECT_EQ(text.find("--no-music"), std::string::npos) << tool.command;
        EXPECT_EQ(text.find("--song"), std::string::npos) << tool.command;
        // Only the options' part is searched, so that a description may still speak of another
        // command.
        const std::string optionLines = text.substr(options);
        for (const Tool& other : toolTable()) {
            // In the overview a command's name and a colon mark words that hold for that command
            // alone. After a space or a parenthesis such a mark must not be left in here, not even
            // the command's own.
            for (const char* before : {" ", "("}) {
                if (!other.command.empty()) {
                    EXPECT_EQ(optionLines.find(before + std::string(other.command) + ": "),
                              std::string::npos)
                        << tool.command << " shows words of " << other.command;
                }
            }
        }
        // Measures each line without its line end, so 79 is the longest allowed. The length is in
        // bytes, and a character outside ASCII would count more than once.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
        }
    }
    // Written out in full to pin the layout. Help starts after 18 characters. "  -s, --separate"
    // takes 16 and leaves two spaces, but "      --seed=SEED" takes 17, so its help moves to the
    // next line, indented by 18.
    EXPECT_EQ(commandHelpText(*findCommand("roll"))
                  .substr(commandHelpText(*findCommand("roll")).find("Options:")),
              "Options:\n"
              "  -n, --count=N   make N draws, one a line\n"
              "  -s, --separate  show each die before the total\n"
              "      --odds      print each result's chance instead of rolling\n"
              "      --seed=SEED\n"
              "                  make the choices repeatable: the same SEED, the same choices;\n"
              "                  SEED is a number (0 to 18446744073709551615), phrase:TEXT\n"
              "                  or key:HEX (64 hex digits)\n"
              "      --print-seed\n"
              "                  without --seed, print the seed drawn on standard error\n"
              "  -h, --help      display this help and exit\n");
    const std::string pick = commandHelpText(*findCommand("pick"));
    // pick has its own words for --count, unlike roll's "make N draws, one a line". The line ends
    // on both sides make sure that nothing else stands on the line.
    EXPECT_NE(pick.find("\n  -n, --count=N   N different entries in random order\n"),
              std::string::npos)
        << pick;
}

// A scan starts afresh: what an earlier one left behind does not carry over.
TEST(ReadCommandLineTwice, EachScanStartsFromTheFirstArgument) {
    // getopt_long keeps its place in global variables, and this scan breaks off at the unknown
    // option. Its result is dropped, as only what it leaves behind matters. If the next scan went
    // on from there, it would pass over --version; the empty command line after it shows that the
    // music setting is not kept either.
    readCommandLine(std::vector<const char*>{"--no-music", "--bogus"});
    EXPECT_EQ(readCommandLine(std::vector<const char*>{"--version"}).action, ShowVersion);
    EXPECT_TRUE(readCommandLine(std::vector<const char*>{}).music);
}

// VQL_NO_MUSIC turns the song off when it is set to anything at all, "0" too, and leaves it
// on when unset or empty, as NO_COLOR is read.
TEST(MusicVariable, AnyValueButEmptyTurnsTheSongOff) {
    // A null pointer stands for the variable being unset.
    EXPECT_TRUE(musicAllowed(nullptr));
    EXPECT_TRUE(musicAllowed(""));
    // The value is not interpreted: "0", "no" and a single space turn the song off just as "1"
    // does.
    for (const char* value : {"1", "0", "no", " ", "yes"}) {
        EXPECT_FALSE(musicAllowed(value)) << "'" << value << "'";
    }
}

// GNU's lines: the name and version, the copyright, the licence, no warranty.
TEST(CommandLineTexts, VersionIsGnusLines) {
    const std::string text = versionText();
    EXPECT_TRUE(std::regex_match(
        text, std::regex("vql [0-9]+\\.[0-9]+\\.[0-9]+\n"
                         "Copyright \\(C\\) 2026 The vql developers\\.\n"
                         "License: MIT <https://opensource.org/licenses/MIT>\\.\n"
                         "This is free software: you are free to change and "
                         "redistribute it\\.\n"
                         "There is NO WARRANTY, to the extent permitted by law\\.\n")))
        << text;
}

// --help's list of commands: a line for each command in table order, then help, each its
// usage and its summary, the summaries lined up; a tool without a command (the readme) leaves
// no line.
TEST(CommandLineTexts, TheCommandListIsOneAlignedLineACommand) {
    // The usages are gathered first because the width of the column is known only after the
    // longest one has been seen.
    std::vector<std::string> usages;
    std::vector<std::string> summaries;
    for (const Tool& tool : toolTable()) {
        if (!tool.command.empty()) {
            usages.push_back(std::string(tool.command) +
                             (tool.operands.empty() ? "" : " " + std::string(tool.operands)));
            summaries.emplace_back(tool.summary);
        }
    }
    // help has no row in the table of tools, so its line is added by hand, after the others.
    usages.emplace_back("help [COMMAND]");
    summaries.emplace_back("this help, or the help of COMMAND");
    std::size_t width = 0;
    for (const std::string& usage : usages) {
        width = std::max(width, usage.size());
    }
    std::string expected;
    for (std::size_t line = 0; line < usages.size(); ++line) {
        // The longest usage is followed by two spaces and shorter ones by more. With a width of
        // 26, a usage of 5 characters gets 23, and both summaries start after 30 characters.
        expected += "  " + usages[line] + std::string(width - usages[line].size() + 2, ' ') +
                    summaries[line] + "\n";
    }
    EXPECT_EQ(commandListText(), expected);
    // The expected text comes from the same table as the real one, so these checks pin the table
    // itself: table comes first, state has no operands, and the readme is absent.
    EXPECT_TRUE(expected.starts_with("  table MIN MAX COLUMNS ROWS  "));
    EXPECT_NE(expected.find("\n  state  "), std::string::npos);
    EXPECT_EQ(expected.find("readme"), std::string::npos);
}

// --help names every option and gives every command one line, from the table, within 80
// columns.
TEST(CommandLineTexts, HelpNamesEveryOptionAndEveryCommand) {
    const std::string text(helpText());
    for (const char* option :
         {"-h, --help", "-V, --version", "--no-music", "-n, --count=N", "-r, --repeat",
          "-s, --separate", "--seed=SEED", "--print-seed", "--song=FILE"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
    // Each command option has its line, whose help names the command where only one takes it.
    for (const CommandOption& option : commandOptions()) {
        // The first mention counts as the option's own line, so the help must not name a command's
        // option before the line that describes it.
        const std::size_t start = text.find("--" + std::string(option.name));
        ASSERT_NE(start, std::string::npos) << option.name;
        // An option too wide for the column has its help on the line after it.
        const std::size_t end = text.find('\n', start);
        // Takes in the next line as well when that one carries the help. The distance from the
        // line end to the next character other than a space tells: it is 3 before "  -n" and 7
        // before "      --odds", which are new options, while more than 8 means indented help.
        const std::string line = text.substr(
            start,
            (text.find_first_not_of(' ', end + 1) - end > 8 ? text.find('\n', end + 1) : end) -
                start);
        // An option that a single command takes must show that command's name and a colon before
        // its help; with several takers the help alone is looked for. Only the first line of the
        // help is compared, as the rest is wrapped onto lines of its own.
        std::vector<std::string_view> takers;
        for (const Tool& tool : toolTable()) {
            if (takesOption(tool, option.name)) {
                takers.push_back(tool.command);
            }
        }
        EXPECT_NE(line.find(std::string(takers.size() == 1 ? std::string(takers[0]) + ": " : "") +
                            std::string(option.help.substr(0, option.help.find('\n')))),
                  std::string::npos)
            << line;
    }
    for (const Tool& tool : toolTable()) {
        if (!tool.command.empty()) {
            // The line end and two spaces before the name, and the space after it, keep it from
            // matching inside a sentence or a longer name.
            const std::string line = "\n  " + std::string(tool.command) + " ";
            EXPECT_NE(text.find(line), std::string::npos) << tool.command;
            EXPECT_NE(text.find(std::string(tool.summary) + "\n"), std::string::npos);
        }
    }
    // The number comes from the menu's constant, so the help cannot fall behind when the exit
    // choice changes.
    EXPECT_NE(text.find("; " + std::to_string(exitMenuChoice) + " exits"), std::string::npos);
    EXPECT_TRUE(text.starts_with("Usage: vql [OPTION]... [COMMAND [ARGUMENT]...]\n"));
    // The last lines, as GNU's coding standards ask: where to report bugs and the home
    // page, after an empty line.
    EXPECT_TRUE(text.ends_with("\n\nReport bugs to: " VQL_TEST_CONTACT_ADDRESS
                               "\nvql home page: <" VQL_TEST_HOME_PAGE ">\n"))
        << text;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        // The same limit as for the commands' help: 79 bytes and the line end.
        EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    }
}

}  // namespace

namespace {

// --seed's spellings besides a number, --print-seed and --song: what each line gives, or why
// it is refused.
TEST(ReadCommandLine, TakesPhraseAndKeySeedsPrintSeedAndSong) {
    // The optional is dereferenced without a check, so this phrase has to remain a valid one.
    const ChaCha20Key abc = *keyFromSpelledSeed("phrase:abc");
    // Some rows point into this string through c_str(), so it must outlive the table and stay
    // unchanged. Reading the spelling back must give the key it was made from.
    const std::string abcKey = keySeedSpelling(abc);
    // The invalid phrase is split before its "e" because a hexadecimal escape takes in all the
    // hexadecimal digits after it, and would swallow that letter. When --song is repeated the last
    // one counts, and "--song=" gives an empty name, which is not the same as no name. "--print-s"
    // is enough to mean --print-seed, while "--print" also fits --print-completion and is refused.
    const struct {
        std::vector<const char*> arguments;
        CommandAction action;
        std::string complaint = "";
        std::optional<ChaCha20Key> key = std::nullopt;
        bool printSeed = false;
        std::optional<std::string> song = std::nullopt;
    } cases[] = {
        {{"--seed", "phrase:abc", "coin"}, RunCommand, "", abc},
        {{"coin", "--seed=phrase:abc"}, RunCommand, "", abc},
        {{"--seed", abcKey.c_str(), "coin"}, RunCommand, "", abc},
        // A phrase that reads as an option or a number is still a phrase.
        {{"--seed", "phrase:-5", "state"}, RunCommand, "", keyFromSpelledSeed("phrase:-5")},
        {{"--seed", "phrase:abc"},
         Unrecognized,
         "seed 'phrase:abc' is for the commands; the menu takes a number (0 to 4294967295)"},
        {{"--seed", abcKey.c_str(), "--no-music"},
         Unrecognized,
         "seed '" + abcKey + "' is for the commands; the menu takes a number (0 to 4294967295)"},
        {{"--seed", "phrase:", "coin"},
         Unrecognized,
         "invalid seed 'phrase:': the phrase is empty"},
        {{"--seed",
          "phrase:Gr\xfc\xdf"
          "e",
          "coin"},
         Unrecognized,
         "invalid seed 'phrase:Gr\xfc\xdf"
         "e': the phrase is not UTF-8 text"},
        {{"--seed", "key:12", "coin"},
         Unrecognized,
         "invalid seed 'key:12': a key is 64 hexadecimal digits"},
        {{"--seed", "7 ", "coin"}, Unrecognized, "invalid seed '7 '"},
        {{"--seed", "abc", "coin"}, Unrecognized, "invalid seed 'abc'"},
        {{"--seed", "PHRASE:abc", "coin"}, Unrecognized, "invalid seed 'PHRASE:abc'"},
        {{"--print-seed", "coin"}, RunCommand, "", std::nullopt, true},
        {{"coin", "--print-s"}, RunCommand, "", std::nullopt, true},
        {{"--print-seed", "--seed=1", "coin"}, RunCommand, "", FairRandom::keyFromSeed(1), true},
        // Where nothing is drawn from a key, --print-seed and --song do nothing.
        {{"--print-seed"}, RunDialogue, "", std::nullopt, true},
        {{"--song", "my song.mp3", "--print-seed"},
         RunDialogue,
         "",
         std::nullopt,
         true,
         "my song.mp3"},
        {{"--song=-5.mp3"}, RunDialogue, "", std::nullopt, false, "-5.mp3"},
        {{"--son", "a.mp3", "--song", "b.mp3"}, RunDialogue, "", std::nullopt, false, "b.mp3"},
        {{"coin", "--song", "a.mp3"}, RunCommand, "", std::nullopt, false, "a.mp3"},
        {{"--song="}, RunDialogue, "", std::nullopt, false, ""},
        {{"--song"}, Unrecognized, "option '--song' requires an argument"},
        {{"--print-seed=1", "coin"},
         Unrecognized,
         "option '--print-seed' doesn't allow an argument"},
        {{"--print", "coin"},
         Unrecognized,
         "option '--print' is ambiguous; possibilities: '--print-completion' '--print-seed'"},
    };
    for (const auto& c : cases) {
        const CommandLine commandLine = readCommandLine(c.arguments);
        const std::string line = testing::PrintToString(c.arguments);
        EXPECT_EQ(commandLine.action, c.action) << line;
        EXPECT_EQ(commandLine.complaint, c.complaint) << line;
        // For a refused line only the action and the complaint are compared, so those rows leave
        // the other fields at their defaults.
        if (c.action != Unrecognized) {
            // Turned into an optional key, so that a line without a seed compares equal to a row
            // without a key.
            EXPECT_EQ(commandLine.seed ? std::optional(commandLine.seed->key) : std::nullopt, c.key)
                << line;
            // A number must be kept only when the seed was given as one, which here is the row
            // with "--seed=1". Phrases and spelled keys must leave it empty. A row with another
            // number would need this expectation extended.
            EXPECT_EQ(commandLine.seed && commandLine.seed->number.has_value(),
                      c.key && c.key == FairRandom::keyFromSeed(1))
                << line;
            // The flag is recorded even when a seed was given and no key has to be drawn.
            EXPECT_EQ(commandLine.printSeed, c.printSeed) << line;
            // The name is kept for a command too, although no song plays there.
            EXPECT_EQ(commandLine.song, c.song) << line;
        }
    }
}

}  // namespace
