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
    // getopt_long's own complaints are checked on the built program.
    testing::internal::CaptureStderr();
    const CommandLine commandLine = readCommandLine(c.arguments);
    testing::internal::GetCapturedStderr();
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

INSTANTIATE_TEST_SUITE_P(
    Arguments, ReadCommandLine,
    testing::Values(
        Case{{}, RunDialogue, true, ""}, Case{{"--no-music"}, RunDialogue, false, ""},
        Case{{"--no-music", "--no-music"}, RunDialogue, false, ""},
        Case{{"--no"}, RunDialogue, false, ""}, Case{{"--"}, RunDialogue, true, ""},
        Case{{"--no-music", "--"}, RunDialogue, false, ""}, Case{{"--help"}, ShowHelp, true, ""},
        Case{{"--h"}, ShowHelp, true, ""}, Case{{"--version"}, ShowVersion, true, ""},
        Case{{"--vers"}, ShowVersion, true, ""},
        // The first option that acts wins; no option after it is looked at.
        Case{{"--no-music", "--version", "--bogus"}, ShowVersion, true, ""},
        Case{{"--help", "--version"}, ShowHelp, true, ""},
        // Options come first wherever they stand, as in GNU programs.
        Case{{"menu", "--help"}, ShowHelp, true, ""},
        Case{{"--bogus", "--help"}, Unrecognized, true, ""}, Case{{"-h"}, Unrecognized, true, ""},
        Case{{"-x"}, Unrecognized, true, ""}, Case{{"---help"}, Unrecognized, true, ""},
        Case{{"--help=yes"}, Unrecognized, true, ""},
        Case{{"--no-music=1"}, Unrecognized, true, ""}, Case{{"--HELP"}, Unrecognized, true, ""},
        // Operands: nothing takes one.
        Case{{"-"}, Unrecognized, true, extra("-")}, Case{{""}, Unrecognized, true, extra("")},
        Case{{"help"}, Unrecognized, true, extra("help")},
        Case{{"--no-music", "extra"}, Unrecognized, true, extra("extra")},
        Case{{"one", "two"}, Unrecognized, true, extra("one")},
        // After "--" nothing is an option any more, a second "--" included.
        Case{{"--", "--help"}, Unrecognized, true, extra("--help")},
        Case{{"--", "--"}, Unrecognized, true, extra("--")},
        Case{{"--", "foo"}, Unrecognized, true, extra("foo")}));

// A scan starts afresh: what an earlier one left behind does not carry over.
TEST(ReadCommandLineTwice, EachScanStartsFromTheFirstArgument) {
    testing::internal::CaptureStderr();
    readCommandLine(std::vector<const char*>{"--no-music", "--bogus"});
    testing::internal::GetCapturedStderr();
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

// Refused command lines: GNU getopt's words for options, coreutils' for operands, then the
// hint, all on standard error, with status 2 and nothing on standard output.
TEST(VqlOptions, RefusedCommandLinesGetGnuMessagesAndStatusTwo) {
    const struct {
        std::vector<std::string> arguments;
        std::string complaint;
    } cases[] = {
        {{"-x"}, "vql: invalid option -- 'x'"},
        {{"-h"}, "vql: invalid option -- 'h'"},
        {{"--no-music=1"}, "vql: option '--no-music' doesn't allow an argument"},
        {{"--no=1"}, "vql: option '--no-music' doesn't allow an argument"},
        {{"--help=1"}, "vql: option '--help' doesn't allow an argument"},
        {{"--bogus"}, "vql: unrecognized option '--bogus'"},
        {{"--bogus", "--help"}, "vql: unrecognized option '--bogus'"},
        {{"foo"}, "vql: extra operand 'foo'"},
        {{"--", "foo"}, "vql: extra operand 'foo'"},
        {{"--", "--"}, "vql: extra operand '--'"},
        {{"--no-music", "-"}, "vql: extra operand '-'"},
    };
    for (const auto& c : cases) {
        const VqlRun run = runVql("9\n", withArguments(c.arguments));
        EXPECT_EQ(run.out, "") << c.complaint;
        EXPECT_EQ(run.err, c.complaint + "\nTry 'vql --help' for more information.\n");
        EXPECT_EQ(run.exitCode, 2) << c.complaint;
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
