#include "shell/options.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "testing/test_process.h"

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

VqlOptions withArguments(std::vector<std::string> arguments) {
    VqlOptions options;
    options.arguments = std::move(arguments);
    return options;
}

// The built vql with options: what each prints where, its status, and that none of them
// starts the dialogue.
TEST(VqlOptions, HelpAndVersionPrintToStandardOutputOnly) {
    const VqlRun help = runVql("9\n", withArguments({"--help"}));
    EXPECT_EQ(help.out, helpText());
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.exitCode, 0);

    const VqlRun version = runVql("9\n", withArguments({"--version"}));
    EXPECT_EQ(version.out, "vql " VQL_TEST_VERSION "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.exitCode, 0);
}

TEST(VqlOptions, UnrecognizedArgumentsAreRefusedWithStatusTwo) {
    for (const char* argument : {"--bogus", "-h", "menu", "--help=1"}) {
        const VqlRun run = runVql("9\n", withArguments({argument}));
        EXPECT_EQ(run.out, "") << argument;
        EXPECT_EQ(run.err, std::string("vql: unrecognized option '") + argument +
                               "'\nTry 'vql --help' for more information.\n");
        EXPECT_EQ(run.exitCode, 2) << argument;
    }
}

TEST(VqlOptions, HelpThatCannotBeWrittenFailsWithStatusOne) {
    const VqlRun run = runVqlTo("", "/dev/full", withArguments({"--help"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("vql: "), std::string::npos) << run.err;
}

TEST(VqlOptions, NoMusicKeepsTheDialogueAsItIs) {
    const std::string script = "2\n4\n3 1 7\n9\n";
    const VqlRun plain = runVql(script);
    const VqlRun quiet = runVql(script, withArguments({"--no-music"}));
    EXPECT_EQ(quiet.out, plain.out);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.exitCode, 0);
}

}  // namespace
