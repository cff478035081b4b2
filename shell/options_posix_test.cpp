/*
 * Starts the built program as a child process and compares its standard output, standard error and
 * exit status with what is expected. Where a text is long, the expected one comes from calling the
 * options' own functions in this process, so the tests show that the program prints those texts
 * unchanged and on the right stream. The dialogue's tests instead compare runs with each other.
 * The arguments reach the child through withArguments, or directly through runTyped where the
 * environment matters too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/options.h"
#include "shell/tool_table.h"
#include "testing/test_process.h"

namespace {

// The list is taken by value and moved in, and the other fields of VqlOptions keep their defaults.
VqlOptions withArguments(std::vector<std::string> arguments) {
    VqlOptions options;
    options.arguments = std::move(arguments);
    return options;
}

// The built vql with options: what each prints where, its status, and that none of them
// starts the dialogue.
TEST(VqlOptions, HelpAndVersionPrintToStandardOutputOnly) {
    // The script gives the dialogue something to read, so if it did start its text would show up
    // in the comparison of the output.
    const VqlRun help = runVql("9\n", withArguments({"--help"}));
    EXPECT_EQ(help.out, helpText());
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.exitCode, 0);

    // Both ways of asking must print the very same text.
    for (const std::vector<std::string>& asked :
         {std::vector<std::string>{"help", "pick"}, std::vector<std::string>{"pick", "--help"}}) {
        const VqlRun command = runVql("9\n", withArguments(asked));
        EXPECT_EQ(command.out, commandHelpText(*findCommand("pick")));
        EXPECT_EQ(command.err, "");
        EXPECT_EQ(command.exitCode, 0);
    }

    const VqlRun version = runVql("9\n", withArguments({"--version"}));
    // Adjacent literals join at compile time, so VQL_TEST_VERSION has to be a string literal. Only
    // the beginning is compared here.
    EXPECT_TRUE(version.out.starts_with("vql " VQL_TEST_VERSION "\nCopyright")) << version.out;
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.exitCode, 0);
}

// Refused command lines: GNU getopt's words for options, coreutils' for operands, then the
// hint, all on standard error, with status 2 and nothing on standard output.
TEST(VqlOptions, RefusedCommandLinesGetGnuMessagesAndStatusTwo) {
    // The "vql: " in front is the program's addition, since readCommandLine leaves it out. The row
    // for "--=x" takes its complaint from readCommandLine because that one lists all the long
    // options.
    const struct {
        std::vector<std::string> arguments;
        std::string complaint;
    } cases[] = {
        {{"-x"}, "vql: invalid option -- 'x'"},
        {{"-v"}, "vql: invalid option -- 'v'"},
        {{"--no-music=1"}, "vql: option '--no-music' doesn't allow an argument"},
        {{"--no=1"}, "vql: option '--no-music' doesn't allow an argument"},
        {{"--help=1"}, "vql: option '--help' doesn't allow an argument"},
        {{"--bogus"}, "vql: unrecognized option '--bogus'"},
        {{"--bogus", "--help"}, "vql: unrecognized option '--bogus'"},
        {{"--=x"}, "vql: " + readCommandLine(std::vector<const char*>{"--=x"}).complaint},
        {{"foo"}, "vql: unknown command 'foo'"},
        {{"--", "foo"}, "vql: unknown command 'foo'"},
        {{"--", "--"}, "vql: unknown command '--'"},
        {{"--no-music", "-"}, "vql: unknown command '-'"},
    };
    for (const auto& c : cases) {
        const VqlRun run = runVql("9\n", withArguments(c.arguments));
        EXPECT_EQ(run.out, "") << c.complaint;
        EXPECT_EQ(run.err, c.complaint + "\nTry 'vql --help' for more information.\n");
        EXPECT_EQ(run.exitCode, 2) << c.complaint;
    }
}

TEST(VqlOptions, HelpThatCannotBeWrittenFailsWithStatusOne) {
    // Writes to /dev/full fail as on a full disk, so the help is made but cannot be delivered.
    // That is status 1, apart from the 2 of a refused command line.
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

// VQL_NO_MUSIC, set in a user's profile, keeps the audio libraries unloaded in every
// dialogue, as --no-music does; set but empty it does nothing. The dialogue is the same
// either way.
TEST(VqlOptions, TheNoMusicVariableKeepsTheAudioLibrariesUnloaded) {
    const ScratchDirectory scratch;
    const std::string directory = scratch.path();
    std::filesystem::copy_file(VQL_SOURCE_DIR "/assets/Song.mp3", directory + "/Song.mp3");
    struct Case {
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        bool loaded;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{"VQL_NO_MUSIC="}, {}, true},
        {{"VQL_NO_MUSIC=1"}, {}, false},
        {{"VQL_NO_MUSIC=0"}, {}, false},
        {{"VQL_NO_MUSIC=1"}, {"--seed", "3"}, false},
        {{"VQL_NO_MUSIC="}, {"--no-music"}, false},
    };
    // Empty until the first run, which is therefore compared with itself; each later run without
    // arguments is compared with the one before it.
    std::string transcript;
    for (const Case& c : cases) {
        // LD_DEBUG=files has the dynamic loader report the files it loads on standard error, which
        // is where the library's name is looked for. The dummy driver lets SDL open audio without
        // a sound device.
        std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy", "LD_DEBUG=files"};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const std::string label =
            ::testing::PrintToString(c.environment) + ::testing::PrintToString(c.arguments);
        const VqlRun run =
            runTyped(directory, environment, {{0.5, "8\n9\n"}}, VQL_BINARY, c.arguments);
        EXPECT_EQ(run.exitCode, 0) << label;
        // The failure message is cut to 2000 characters because the loader's report is long.
        EXPECT_EQ(run.err.find("libSDL2_mixer") != std::string::npos, c.loaded)
            << label << "\n"
            << run.err.substr(0, 2000);
        if (c.arguments.empty()) {
            EXPECT_EQ(run.out, transcript.empty() ? run.out : transcript) << label;
            transcript = run.out;
        }
    }
}

}  // namespace
