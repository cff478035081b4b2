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
    std::string unrecognized;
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
    EXPECT_EQ(commandLine.unrecognized, c.unrecognized);
    if (c.action == CommandAction::RunDialogue) {
        EXPECT_EQ(commandLine.music, c.music);
    }
}

using enum CommandAction;

INSTANTIATE_TEST_SUITE_P(
    Arguments, ReadCommandLine,
    testing::Values(Case{{}, RunDialogue, true, ""}, Case{{"--no-music"}, RunDialogue, false, ""},
                    Case{{"--no-music", "--no-music"}, RunDialogue, false, ""},
                    Case{{"--no"}, RunDialogue, false, ""}, Case{{"--"}, RunDialogue, true, ""},
                    Case{{"--help"}, ShowHelp, true, ""}, Case{{"--h"}, ShowHelp, true, ""},
                    Case{{"--version"}, ShowVersion, true, ""},
                    Case{{"--vers"}, ShowVersion, true, ""},
                    // The first option that acts wins; nothing after it is looked at.
                    Case{{"--no-music", "--version", "--bogus"}, ShowVersion, true, ""},
                    Case{{"--help", "--version"}, ShowHelp, true, ""},
                    Case{{"--bogus", "--help"}, Unrecognized, true, "--bogus"},
                    Case{{"-h"}, Unrecognized, true, "-h"}, Case{{"-"}, Unrecognized, true, "-"},
                    Case{{""}, Unrecognized, true, ""}, Case{{"help"}, Unrecognized, true, "help"},
                    Case{{"---help"}, Unrecognized, true, "---help"},
                    Case{{"--help=yes"}, Unrecognized, true, "--help=yes"},
                    Case{{"--HELP"}, Unrecognized, true, "--HELP"},
                    Case{{"--no-music", "extra"}, Unrecognized, true, "extra"},
                    // After "--" nothing is an option any more.
                    Case{{"--", "--help"}, Unrecognized, true, "--help"}));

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
