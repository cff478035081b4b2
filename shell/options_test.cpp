#include "shell/options.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<const char*> arguments;
    CommandAction action;
    bool music;
    std::string complaint;
};

void PrintTo(const Case& c, std::ostream* out) {
    for (const char* argument : c.arguments) {
        *out << "'" << argument << "' ";
    }
}

class ReadCommandLine : public testing::TestWithParam<Case> {};

TEST_P(ReadCommandLine, GivesTheActionTheArgumentsAskFor) {
    const Case& c = GetParam();
    const CommandLine commandLine = readCommandLine(c.arguments);
    EXPECT_EQ(commandLine.action, c.action);
    EXPECT_EQ(commandLine.complaint, c.complaint);
    if (c.action == CommandAction::RunDialogue) {
        EXPECT_EQ(commandLine.music, c.music);
    }
}

using enum CommandAction;

std::string extra(const std::string& operand) {
    return "vql: extra operand '" + operand + "'\n";
}

std::string invalid(char option) {
    return std::string("vql: invalid option -- '") + option + "'\n";
}

std::string unrecognized(const std::string& option) {
    return "vql: unrecognized option '" + option + "'\n";
}

std::string noArgument(const std::string& option) {
    return "vql: option '--" + option + "' doesn't allow an argument\n";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ReadCommandLine,
    testing::Values(Case{{}, RunDialogue, true, ""}, Case{{"--no-music"}, RunDialogue, false, ""},
                    Case{{"--no-music", "--no-music"}, RunDialogue, false, ""},
                    Case{{"--no"}, RunDialogue, false, ""}, Case{{"--"}, RunDialogue, true, ""},
                    Case{{"--no-music", "--"}, RunDialogue, false, ""},
                    Case{{"--help"}, ShowHelp, true, ""}, Case{{"--h"}, ShowHelp, true, ""},
                    Case{{"--version"}, ShowVersion, true, ""},
                    Case{{"--vers"}, ShowVersion, true, ""},
                    // The first option that acts wins; no option after it is looked at.
                    Case{{"--no-music", "--version", "--bogus"}, ShowVersion, true, ""},
                    Case{{"--help", "--version"}, ShowHelp, true, ""},
                    // Options come first wherever they stand, as in GNU programs.
                    Case{{"menu", "--help"}, ShowHelp, true, ""},
                    Case{{"--bogus", "--help"}, Unrecognized, true, unrecognized("--bogus")},
                    Case{{"-h"}, Unrecognized, true, invalid('h')},
                    Case{{"-x"}, Unrecognized, true, invalid('x')},
                    Case{{"---help"}, Unrecognized, true, unrecognized("---help")},
                    Case{{"--help=yes"}, Unrecognized, true, noArgument("help")},
                    Case{{"--no-music=1"}, Unrecognized, true, noArgument("no-music")},
                    Case{{"--vers=1"}, Unrecognized, true, noArgument("version")},
                    Case{{"--no-music", "-vx"}, Unrecognized, true, invalid('v')},
                    Case{{"--HELP"}, Unrecognized, true, unrecognized("--HELP")},
                    // Operands: nothing takes one.
                    Case{{"-"}, Unrecognized, true, extra("-")},
                    Case{{""}, Unrecognized, true, extra("")},
                    Case{{"help"}, Unrecognized, true, extra("help")},
                    Case{{"--no-music", "extra"}, Unrecognized, true, extra("extra")},
                    Case{{"one", "two"}, Unrecognized, true, extra("one")},
                    // After "--" nothing is an option any more, a second "--" included.
                    Case{{"--", "--help"}, Unrecognized, true, extra("--help")},
                    Case{{"--", "--"}, Unrecognized, true, extra("--")},
                    Case{{"--", "foo"}, Unrecognized, true, extra("foo")}));

// A scan starts afresh: what an earlier one left behind does not carry over.
TEST(ReadCommandLineTwice, EachScanStartsFromTheFirstArgument) {
    readCommandLine(std::vector<const char*>{"--no-music", "--bogus"});
    EXPECT_EQ(readCommandLine(std::vector<const char*>{"--version"}).action, ShowVersion);
    EXPECT_TRUE(readCommandLine(std::vector<const char*>{}).music);
}

TEST(CommandLineTexts, VersionIsOneLineWithThreeNumbers) {
    const std::string text = versionText();
    EXPECT_TRUE(std::regex_match(text, std::regex("vql [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << text;
}

TEST(CommandLineTexts, HelpNamesEveryOption) {
    const std::string text(helpText());
    for (const char* option : {"--help", "--version", "--no-music"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(text.starts_with("Usage: vql [OPTION]\n"));
    EXPECT_TRUE(text.ends_with("\n"));
}

}  // namespace
