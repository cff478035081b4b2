#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/options.h"
#include "testing/test_process.h"

namespace {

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
