// End-to-end tests: the built vql run as a user or a script runs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_process.h"

namespace {

namespace fs = std::filesystem;

const fs::path testData = fs::path(VQL_SOURCE_DIR) / "shell" / "testdata";

// The readme line that names the contact address, as this build prints it.
std::string contactLine(const std::string& address) {
    std::string line = "email it to me at " + address + ", also if you have";
    line.resize(std::max<std::size_t>(line.size(), 65), ' ');
    return line + "\n";
}

// A recorded transcript, with the readme's contact line as this build was configured.
std::string expectedOutput(const std::string& name) {
    std::string text = readFile((testData / (name + ".out")).string());
    const std::string recorded = contactLine("varnoquil@example.org");
    if (const auto at = text.find(recorded); at != std::string::npos) {
        text.replace(at, recorded.size(), contactLine(VQL_TEST_CONTACT_ADDRESS));
    }
    return text;
}

std::vector<std::string> transcriptNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(testData)) {
        if (entry.path().extension() == ".in") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each shell/testdata/NAME.in is a whole standard input; NAME.out is exactly what must come
// out of it on a pipe, from a directory without a song.
class Transcript : public testing::TestWithParam<std::string> {};

TEST_P(Transcript, MatchesByteForByte) {
    const fs::path base = testData / GetParam();
    const VqlRun run = runVql(readFile(base.string() + ".in"));
    EXPECT_EQ(run.out, expectedOutput(GetParam()));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Vql, Transcript, testing::ValuesIn(transcriptNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

const std::string startUp = expectedOutput("start_and_exit");

TEST(VqlExit, EveryChoiceOutsideTheMenuExitsWithStatusZero) {
    for (const char* choice : {"0\n", "-1\n", "10\n", "9"}) {
        const VqlRun run = runVql(choice);
        EXPECT_EQ(run.out, startUp) << choice;
        EXPECT_EQ(run.exitCode, 0) << choice;
    }
}

TEST(VqlExit, WriteErrorIsReportedNotHidden) {
    const VqlRun run = runVqlTo("2\n100\n9\n", "/dev/full");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
}

// A table far bigger than any pipe buffer, into a pipe whose reader has gone (vql | head):
// death by SIGPIPE, or status 1 where SIGPIPE was ignored from the start; quiet either way.
TEST(VqlExit, ClosedPipeEndsQuietly) {
    const std::string table = "1\n0\n100\n1000\n1000\n9\n";
    const VqlRun run = runVqlToClosedPipe(table);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.signal, SIGPIPE);

    VqlOptions ignoring;
    ignoring.ignoredSignals = {SIGPIPE};
    const VqlRun ignored = runVqlToClosedPipe(table, ignoring);
    EXPECT_EQ(ignored.err, "");
    EXPECT_EQ(ignored.exitCode, 1);
}

// ulimit -f: output past the limit is an output error like any other, not death by SIGXFSZ.
// What fits is written.
TEST(VqlExit, FileSizeLimitIsAnOutputError) {
    const std::string coins = "2\n100000\n9\n";
    VqlOptions options;
    options.fileSizeLimit = 1024;
    const VqlRun run = runVql(coins, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "vql: cannot write to standard output: File too large\n");
    EXPECT_EQ(run.out, runVql(coins).out.substr(0, 1024));
}

// ulimit -s 64, which ls and sort live with: the version and whole dialogues, with and
// without the song.
TEST(VqlLimits, SmallStackRunsVersionAndDialogues) {
#ifdef VQL_SANITIZED
    GTEST_SKIP() << "the sanitizers need far more stack than this";
#endif
    VqlOptions options;
    options.stackLimit = 64 * 1024;
    options.arguments = {"--version"};
    const VqlRun version = runVql("", options);
    EXPECT_TRUE(version.out.starts_with("vql " VQL_TEST_VERSION "\n")) << version.out;
    EXPECT_EQ(version.exitCode, 0);
    for (const char* name : {"list_picker", "coin_flip_counts", "magic_8_ball"}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{}, std::vector<std::string>{"--no-music"}}) {
            options.arguments = arguments;
            const VqlRun run = runVql(readFile((testData / name).string() + ".in"), options);
            EXPECT_EQ(run.out, expectedOutput(name)) << name;
            EXPECT_EQ(run.exitCode, 0) << name << " " << arguments.size();
        }
    }
}

// A standard stream closed by the caller: reading a closed input is a read error, as
// writing a closed output is, after what could be sent; nothing else the program opens may
// stand in for either.
TEST(VqlClosedStreams, ClosedInputAndClosedOutputFail) {
    const std::string cannotWrite = "vql: cannot write to standard output: Bad file descriptor\n";
    const std::string cannotRead = "vql: read error: Bad file descriptor\n";
    const std::string coins = "2\n3\n9\n";
    const struct {
        const char* name;
        std::vector<int> closed;
        std::string out;
        int exitCode;
        std::string err;
    } cases[] = {
        {"input", {0}, startUp, 1, cannotRead},
        {"output", {1}, "", 1, cannotWrite},
        {"input and output", {0, 1}, "", 1, cannotRead},
        {"error", {2}, runVql(coins).out, 0, ""},
        {"all three", {0, 1, 2}, "", 1, ""},
    };
    for (const auto& c : cases) {
        const VqlRun run = runVqlWithClosedStreams(coins, c.closed);
        EXPECT_EQ(run.out, c.out) << c.name;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
}

TEST(VqlOutput, NonBlockingPipeLosesNothing) {
    // Far more than a pipe holds, so vql keeps finding the pipe full.
    const std::string input = "2\n100000\n9\n";
    const VqlRun run = runVqlToSlowNonBlockingPipe(input);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
    const std::string expected = runVql(input).out;
    EXPECT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected) << "too long to show";
}

TEST(VqlExit, SignalEndsItEvenWhileOutputIsStuck) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const VqlRun run = runVqlToStalledPipe("1\n0\n100\n1000\n1000\n9\n", signal, 300);
        EXPECT_EQ(run.signal, signal);
        EXPECT_EQ(run.err, "");
    }
}

TEST(VqlExit, RunningOutOfMemoryIsReportedInOneLine) {
#ifdef VQL_SANITIZED
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#endif
    const std::string prompt =
        "Enter an object then press enter, when you are done enter the word done\n";
    const std::string beforeList = runVql("6\n").out;
    const std::string expected = beforeList.substr(0, beforeList.find(prompt) + prompt.size());
    VqlOptions options;
    options.addressSpaceLimit = std::size_t{128} << 20;
    // Without the song: an audio library that finds no memory for its thread-local data is
    // ended by the C library itself, which is not what this test is about.
    options.arguments = {"--no-music"};
    // One endless word, and an endless list of words.
    for (const char* filler : {"x", "word "}) {
        const VqlRun run = runVqlOnEndlessInput("6\n", filler, options);
        EXPECT_EQ(run.err, "vql: out of memory\n") << filler;
        EXPECT_EQ(run.exitCode, 1) << filler;
        EXPECT_EQ(run.out, expected) << filler;
    }
}

// The least address space (to a page) in which vql, run with options, starts and exits at
// once.
std::size_t leastAddressSpaceThatRuns(VqlOptions options) {
    constexpr std::size_t page = 4096;
    std::size_t enough = std::size_t{256} << 20;
    std::size_t tooLittle = std::size_t{1} << 20;
    options.addressSpaceLimit = enough;
    EXPECT_EQ(runVql("9\n", options).exitCode, 0);
    while (enough - tooLittle > page) {
        options.addressSpaceLimit = (tooLittle + enough) / 2 / page * page;
        (runVql("9\n", options).exitCode == 0 ? enough : tooLittle) = options.addressSpaceLimit;
    }
    return enough;
}

// Memory that runs out before the dialogue, with too little address space for the console's
// buffers, is reported as any other lack of memory. The limit is found by halving: the least
// that runs a whole dialogue, then a page less.
TEST(VqlExit, RunningOutOfMemoryBeforeTheDialogueIsReportedInOneLine) {
#ifdef VQL_SANITIZED
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#endif
    constexpr std::size_t page = 4096;
    VqlOptions options;
    options.addressSpaceLimit = leastAddressSpaceThatRuns(options) - page;
    const VqlRun run = runVql("9\n", options);
    EXPECT_EQ(run.err, "vql: out of memory\n") << "with " << options.addressSpaceLimit << " bytes";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
}

// Memory that runs out anywhere, under a range of limits from the least that starts vql up:
// the output produced so far is sent, one line says so and the status is 1; never an abort
// (the C++ runtime may have no memory left for an exception). Standard output on /dev/full
// too, where sending what is pending fails on top.
TEST(VqlExit, RunningOutOfMemoryAnywhereEndsWithOneLineAndStatusOne) {
#ifdef VQL_SANITIZED
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#endif
    constexpr std::size_t page = 4096;
    VqlOptions options;
    // Without the song, whose library's threads the C library ends when they find no memory.
    options.arguments = {"--no-music"};
    const std::size_t enough = leastAddressSpaceThatRuns(options);
    // Seeded, so that every run that has the memory prints the same.
    options.arguments = {"--no-music", "--seed", "1"};
    // A list that grows well past the least limit, a table and coins.
    std::string input = "6\n";
    for (int word = 0; word < 200'000; ++word) {
        input += "word" + std::to_string(word) + "\n";
    }
    input += "done\n1\n0\n100\n300\n300\n2\n1000\n9\n";
    VqlOptions unlimited;
    unlimited.arguments = options.arguments;
    const std::string whole = runVql(input, unlimited).out;
    int ranOut = 0;
    for (int step = 0; step <= 40; ++step) {
        options.addressSpaceLimit = enough + static_cast<std::size_t>(step) * 32 * page;
        const VqlRun run = runVql(input, options);
        const VqlRun full = runVqlTo(input, "/dev/full", options);
        ASSERT_EQ(run.signal, 0) << options.addressSpaceLimit << " bytes: " << run.err;
        ASSERT_EQ(full.signal, 0) << options.addressSpaceLimit << " bytes: " << full.err;
        EXPECT_EQ(full.exitCode, 1) << options.addressSpaceLimit << " bytes";
        if (run.exitCode == 1) {
            ++ranOut;
            EXPECT_EQ(run.err, "vql: out of memory\n") << options.addressSpaceLimit;
            EXPECT_TRUE(whole.starts_with(run.out)) << options.addressSpaceLimit;
        } else {
            EXPECT_EQ(run.exitCode, 0) << options.addressSpaceLimit << " bytes: " << run.err;
            EXPECT_TRUE(run.out == whole)
                << options.addressSpaceLimit << " bytes: not the whole output";
        }
    }
    EXPECT_GT(ranOut, 0) << "no limit made the dialogue run out of memory";
}

// What vql shows on a terminal: every colour change, and the default colour at the end.
TEST(VqlTerminal, ColoursBannerPromptsResultsAndReadme) {
    const VqlRun run = runVqlOnTerminal("2\n2\n8\n9\n");
    const std::string banner = startUp.substr(0, startUp.find("Please select"));
    const std::string menu = startUp.substr(banner.size());
    const std::string readme = expectedOutput("readme").substr(startUp.size());
    const std::string expected = "\x1b[35m" + banner + "\x1b[39m" + menu +
                                 "Flip the coin how many times?\n\n"
                                 "\x1b[94mTails\nTails\n"
                                 "\x1b[92mYou got 0 heads\nYou got 2 tails\n\n"
                                 "\x1b[39m" +
                                 menu + "\x1b[94m" + readme.substr(0, readme.size() - menu.size()) +
                                 "\x1b[39m" + menu;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
}

TEST(VqlTerminal, NoColourWhenAskedNotTo) {
    for (const char* setting : {"NO_COLOR=1", "TERM=dumb"}) {
        const VqlRun run = runVqlOnTerminal("2\n2\n8\n9\n", VqlOptions{{setting}});
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << setting;
        EXPECT_EQ(run.exitCode, 0);
    }
    const VqlRun piped = runVql("2\n2\n8\n9\n", VqlOptions{{"TERM=xterm"}});
    EXPECT_EQ(piped.out.find('\x1b'), std::string::npos);
}

// Every signal that ends vql: Ctrl-C, Ctrl-\, a closed terminal, and every other one whose
// default action ends a program, as kill, timers and resource limits send them.
const int terminatingSignals[] = {SIGINT,  SIGTERM,   SIGQUIT, SIGHUP,  SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE};

// A terminal nobody reads: after a signal no write may block, also when the reader takes a
// little and then stops, leaving room for less than one write.
TEST(VqlTerminal, SignalEndsItOnATerminalNobodyReads) {
    for (const std::size_t trickle : {0, 1000}) {
        const VqlRun run = runVqlOnStalledTerminal("1\n0\n100\n10\n1000000\n", SIGTERM, 600,
                                                   trickle, std::chrono::seconds(3));
        EXPECT_FALSE(run.timedOut) << "still running 3 s after SIGTERM, trickle " << trickle;
        EXPECT_EQ(run.signal, SIGTERM) << trickle;
    }
}

// Two signals in a row: the first decides how vql ends, and the colour is still put right.
TEST(VqlTerminal, SecondSignalDoesNotChangeTheEnd) {
    const VqlRun run =
        runVqlOnTerminal("1\n0\n100\n1000\n100000\n", VqlOptions{}, 200000, SIGTERM, SIGINT);
    EXPECT_EQ(run.signal, SIGTERM);
    ASSERT_GT(run.out.size(), 5u);
    EXPECT_EQ(run.out.substr(run.out.size() - 5), "\x1b[39m");
}

// A signal ignored when vql starts (nohup, trap '' SIG) stays ignored, while vql waits and
// while it writes: the dialogue goes on to its normal end.
TEST(VqlSignals, SignalIgnoredAtStartStaysIgnored) {
    const std::string script = "2\n50000\n2\n3\n9\n";
    const std::string expected = runVql(script).out;
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGALRM, SIGPIPE, SIGTSTP}) {
        VqlOptions options;
        options.ignoredSignals = {signal};
        const VqlRun run = runVqlTyped({{0, "2\n"},
                                        {0.3, "", signal},
                                        {0.4, "50000\n"},
                                        {0.4, "", signal},
                                        {0.6, "2\n3\n9\n"}},
                                       options);
        EXPECT_EQ(run.signal, 0) << signal;
        EXPECT_EQ(run.exitCode, 0) << signal;
        EXPECT_TRUE(run.out == expected) << signal << ": the dialogue was cut short";
    }
}

TEST(VqlTerminal, SignalDuringATableLeavesTheDefaultColour) {
    for (const int signal : terminatingSignals) {
        const VqlRun run =
            runVqlOnTerminal("1\n0\n100\n1000\n100000\n", VqlOptions{}, 200000, signal);
        EXPECT_EQ(run.signal, signal);
        ASSERT_GT(run.out.size(), 200000u);
        EXPECT_LT(run.out.size(), 100000000u) << "the table was cut short";
        EXPECT_EQ(run.out.substr(run.out.size() - 5), "\x1b[39m") << "ends in default colour";
        EXPECT_EQ(run.err, "");
    }
}

// The default colour is written again on the way out, although it is already in force as far
// as vql knows: a terminal throws away queued output on Ctrl-C, and the earlier reset with it.
// Every kind of ending signal: those above, the rarer ones, the real-time ones, and those
// that a fault would raise but that another process sent, which then end vql by that signal
// (with its core dump) after the output.
TEST(VqlTerminal, SignalWhileWaitingEndsAtOnceAndResetsTheColourAgain) {
    const std::string prompt = "Flip the coin how many times?\n";
    std::vector<int> signals(std::begin(terminatingSignals), std::end(terminatingSignals));
    signals.insert(signals.end(), {SIGSTKFLT, SIGIO, SIGPWR, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX,
                                   SIGABRT, SIGTRAP, SIGSYS, SIGBUS, SIGSEGV, SIGFPE, SIGILL});
    for (const int signal : signals) {
        const VqlRun run =
            runVqlOnTerminal("2\n", VqlOptions{}, startUp.size() + 10 + prompt.size(), signal);
        EXPECT_EQ(run.signal, signal);
        EXPECT_EQ(run.out, "\x1b[35m" + startUp.substr(0, startUp.find("Please")) + "\x1b[39m" +
                               startUp.substr(startUp.find("Please")) + prompt + "\x1b[39m")
            << signal;
        EXPECT_EQ(run.err, "") << signal;
    }
}

// Two signals sent while vql was stopped arrive together once it goes on: the first decides.
TEST(VqlSignals, OfTwoSignalsThatArriveTogetherTheFirstDecides) {
    struct Case {
        int first;
        int second;
    };
    for (const Case c : {Case{SIGINT, SIGTERM}, Case{SIGHUP, SIGTERM}}) {
        const VqlRun run = runVqlTyped({{0, "2\n"},
                                        {0.3, "", SIGSTOP},
                                        {0.35, "", c.first},
                                        {0.35, "", c.second},
                                        {0.4, "", SIGCONT}});
        EXPECT_EQ(run.signal, c.first) << c.first << " then " << c.second;
        EXPECT_EQ(run.out, startUp + "Flip the coin how many times?\n");
    }
}

// Ctrl-Z while vql waits for a line stops it at once, not once the line comes.
TEST(VqlTerminal, StopWhileWaitingStopsAtOnce) {
    const StoppedRun stopped = runVqlStoppedOnTerminal("", startUp.size(), 0, 1, endingDeadline);
    ASSERT_EQ(stopped.stoppedAt.size(), 1u) << "not stopped";
    EXPECT_EQ(stopped.stoppedAt[0], startUp.size() + 10 + 5)
        << "the banner's two colours and the reset before the stop";
    EXPECT_EQ(stopped.run.signal, SIGINT);
}

// Ctrl-Z at the menu, fg, then Exit: the dialogue goes on where it was and ends as usual.
TEST(VqlTerminal, AfterStopAndContinueTheMenuStillTakesExit) {
    const StoppedRun stopped =
        runVqlStoppedOnTerminal("", startUp.size(), 0, 1, endingDeadline, "9\n");
    ASSERT_EQ(stopped.stoppedAt.size(), 1u) << "not stopped";
    EXPECT_EQ(stopped.run.signal, 0);
    EXPECT_EQ(stopped.run.exitCode, 0);
    EXPECT_EQ(stopped.run.err, "");
}

// Ctrl-Z in the middle of a green table: the shell and whatever runs while vql is stopped
// get the default colour, and fg brings the green back before the table goes on.
TEST(VqlTerminal, StopLeavesTheDefaultColourAndContinuingRestoresTheColour) {
    // Twice: the second Ctrl-Z, after fg, must work as the first did.
    const StoppedRun stopped =
        runVqlStoppedOnTerminal("1\n0\n100\n1000\n100000\n", 200000, 100000, 2);
    ASSERT_EQ(stopped.stoppedAt.size(), 2u);
    const std::string& out = stopped.run.out;
    for (const std::size_t at : stopped.stoppedAt) {
        EXPECT_EQ(out.substr(at - 5, 5), "\x1b[39m") << at;
        EXPECT_EQ(out.substr(at, 5), "\x1b[92m") << at;
    }
    EXPECT_GT(out.size(), stopped.stoppedAt.back() + 100000) << "the table went on";
    EXPECT_EQ(out.substr(out.size() - 5), "\x1b[39m");
    EXPECT_EQ(stopped.run.signal, SIGINT);
    EXPECT_EQ(stopped.run.err, "");
}

}  // namespace
