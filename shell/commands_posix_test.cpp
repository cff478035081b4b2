// End-to-end tests of the one-shot commands: the built vql run as a script runs it.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "random/random_source.h"
#include "shell/tool_table.h"
#include "testing/reference_stream.h"
#include "testing/test_process.h"

namespace {

namespace fs = std::filesystem;

const fs::path testData = fs::path(VQL_SOURCE_DIR) / "shell" / "testdata";

VqlOptions withArguments(std::vector<std::string> arguments) {
    VqlOptions options;
    options.arguments = std::move(arguments);
    return options;
}

// One case of shell/testdata/commands.txt, which the Windows build's tests read too.
struct RecordedCase {
    std::string line;
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
};

void PrintTo(const RecordedCase& recorded, std::ostream* out) {
    *out << recorded.line;
}

// The input line's text with its escapes \n and \r made bytes.
std::string unescaped(const std::string& text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size() &&
            (text[at + 1] == 'n' || text[at + 1] == 'r')) {
            bytes += text[++at] == 'n' ? '\n' : '\r';
        } else {
            bytes += text[at];
        }
    }
    return bytes;
}

std::vector<RecordedCase> recordedCases() {
    std::istringstream lines(readFile((testData / "commands.txt").string()));
    std::vector<RecordedCase> cases;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("$ vql")) {
            RecordedCase recorded{line, {}, "", ""};
            std::istringstream words(line.substr(5));
            for (std::string word; words >> word;) {
                recorded.arguments.push_back(word);
            }
            cases.push_back(recorded);
        } else if (line.starts_with("# ") || (line.empty() && cases.empty())) {
            continue;
        } else if (line.starts_with("< ")) {
            cases.back().input += unescaped(line.substr(2));
        } else if (!cases.empty()) {
            cases.back().output += line + "\n";
        }
    }
    return cases;
}

class RecordedCommand : public testing::TestWithParam<RecordedCase> {};

TEST_P(RecordedCommand, PrintsExactlyWhatWasRecorded) {
    const RecordedCase& recorded = GetParam();
    // Each case's bags are its own, and new.
    const ScratchDirectory state;
    VqlOptions options = withArguments(recorded.arguments);
    options.environment.push_back("XDG_STATE_HOME=" + state.path());
    const VqlRun run = runVql(recorded.input, options);
    EXPECT_EQ(run.out, recorded.output);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, RecordedCommand, testing::ValuesIn(recordedCases()));

TEST(RecordedCommands, TheFileHoldsCases) {
    EXPECT_FALSE(recordedCases().empty()) << "shell/testdata/commands.txt read as no case";
}

// Arguments refused: one line in GNU's words on standard error, after a usage error the
// pointer to the command's own help (to --help when no command is named), the status, and
// nothing on standard output.
TEST(Commands, RefuseWhatTheyCannotDo) {
    const auto hintFor = [](const std::vector<std::string>& arguments) {
        for (const std::string& argument : arguments) {
            if (findCommand(argument) != nullptr) {
                return "Try 'vql " + argument + " --help' for more information.\n";
            }
        }
        return std::string("Try 'vql --help' for more information.\n");
    };
    // A folder that surely is not there, and one that surely is: the test's own.
    const ScratchDirectory scratch;
    const std::string missing = scratch.path() + "/missing";
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        std::string complaint;
        int status;
    } cases[] = {
        {{"table"}, "", "missing MIN, MAX, COLUMNS and ROWS operands after 'table'", 2},
        {{"table", "1"}, "", "missing MAX, COLUMNS and ROWS operands after '1'", 2},
        {{"table", "1", "2"}, "", "missing COLUMNS and ROWS operands after '2'", 2},
        {{"table", "1", "2", "3"}, "", "missing ROWS operand after '3'", 2},
        {{"table", "1", "2", "3", "4", "5"}, "", "extra operand '5'", 2},
        {{"table", "5", "5", "1", "1"}, "", "MAX must be greater than MIN", 2},
        {{"table", "5", "-4", "1", "1"}, "", "MAX must be greater than MIN", 2},
        {{"table", "x", "1", "1", "1"}, "", "invalid number 'x'", 2},
        {{"table", "1", "5x", "1", "1"}, "", "invalid number '5x'", 2},
        {{"table", "1", "9223372036854775808", "1", "1"},
         "",
         "invalid number '9223372036854775808'",
         2},
        {{"table", "1", "2", "2147483648", "1"}, "", "invalid number '2147483648'", 2},
        {{"table", "1", "2", "-1", "1"}, "", "COLUMNS must not be negative", 2},
        {{"table", "1", "2", "1", "-1"}, "", "ROWS must not be negative", 2},
        {{"coin", "x"}, "", "invalid number 'x'", 2},
        {{"coin", "-1"}, "", "COUNT must not be negative", 2},
        {{"coin", "1", "2"}, "", "extra operand '2'", 2},
        {{"number"}, "", "missing LOWER and UPPER operands after 'number'", 2},
        {{"number", "1"}, "", "missing UPPER operand after '1'", 2},
        {{"coin", "-r"}, "", "option '--repeat' does not apply to 'coin'", 2},
        {{"table", "-s", "1", "2", "3", "4"},
         "",
         "option '--separate' does not apply to 'table'",
         2},
        {{"number", "5", "5"}, "", "UPPER must be greater than LOWER", 2},
        {{"number", "--", "-2", "-3"}, "", "UPPER must be greater than LOWER", 2},
        {{"number", "1", "2", "3"}, "", "extra operand '3'", 2},
        {{"number", "1", "2", "3", "4"}, "", "extra operand '3'", 2},
        {{"roll", "d6", "3x"}, "", "invalid dice '3x' at the end", 2},
        {{"direction", "north"},
         "",
         "invalid direction 'north' (relative, compass or compass8)",
         2},
        {{"direction", "compass", "x"}, "", "extra operand 'x'", 2},
        {{"state", "x"}, "", "extra operand 'x'", 2},
        {{"flip"}, "", "unknown command 'flip'", 2},
        {{"stat"}, "", "unknown command 'stat'; did you mean 'state'?", 2},
        {{"-n", "x", "state"}, "", "invalid count 'x'", 2},
        {{"--seed", "18446744073709551616", "state"}, "", "invalid seed '18446744073709551616'", 2},
        {{"--seed", "4294967296"},
         "",
         "seed '4294967296' is too large for the menu (0 to 4294967295)",
         2},
        {{"pick"}, "", "nothing to pick from", 1},
        {{"pick"}, "\n\r\n\n", "nothing to pick from", 1},
        {{"pick", "-i", "5-3"}, "", "invalid input range '5-3'", 2},
        {{"pick", "-i", "1-5", "x"}, "", "extra operand 'x'", 2},
        {{"pick", "-i", "1-5", "-w"}, "", "--input-range takes no --weighted", 2},
        {{"pick", "-i", "1-5", "-f", "-"}, "", "--input-range takes no --file", 2},
        {{"pick", "-w", "1 a", "x y"}, "", "invalid weight 'x'", 2},
        {{"pick", "-w", "0 a"}, "", "the weights are all 0", 2},
        {{"pick", "-w"}, "1 a\n\nx y\n", "line 3: invalid weight 'x'", 1},
        {{"pick", "-w"}, "0 a\n", "the weights are all 0", 1},
        {{"pick", "-w", "-z"}, std::string("1 a\0x\0", 6), "entry 2: invalid weight 'x'", 1},
        {{"pick", "-f", missing + "/list"}, "", missing + "/list: No such file or directory", 1},
        {{"pick", "-f", "-", "-f", scratch.path()}, "a\n", scratch.path() + ": Is a directory", 1},
        {{"pick", "-o", missing + "/out", "a"}, "", missing + "/out: No such file or directory", 1},
        {{"teams"}, "", "missing N operand after 'teams'", 2},
        {{"teams", "0", "a"}, "", "N must be at least 1", 2},
        {{"teams", "x", "a"}, "", "invalid number 'x'", 2},
        {{"teams", "3", "a", "b"}, "", "3 teams but only 2 entries", 2},
        {{"teams", "2"}, "a\n", "2 teams but only 1 entry", 1},
        {{"teams", "2"}, "", "nothing to pick from", 1},
        {{"teams", "--size", "0", "a"}, "", "--size must be at least 1", 2},
        {{"teams", "-w", "2", "a"}, "", "option '--weighted' does not apply to 'teams'", 2},
        {{"roll", "-f", "list"}, "", "option '--file' does not apply to 'roll'", 2},
    };
    for (const auto& c : cases) {
        const VqlRun run = runVql(c.input, withArguments(c.arguments));
        EXPECT_EQ(run.out, "") << c.complaint;
        EXPECT_EQ(run.err,
                  "vql: " + c.complaint + "\n" + (c.status == 2 ? hintFor(c.arguments) : ""));
        EXPECT_EQ(run.exitCode, c.status) << c.complaint;
    }
}

// A complaint is one line of a terminal, however long the argument it names: one of 3000
// characters is whole, one longer is cut after its 3000th with "...". ("unknown command 'X'"
// is 18 characters and X.)
TEST(Commands, AComplaintLongerThan3000CharactersIsCut) {
    const auto complaintFor = [](std::size_t length) {
        return "unknown command '" + std::string(length - 18, 'a') + "'";
    };
    const struct {
        std::size_t length;
        std::string printed;
    } cases[] = {
        {3000, complaintFor(3000)},
        {3001, complaintFor(3001).substr(0, 3000) + "..."},
        {100'018, complaintFor(100'018).substr(0, 3000) + "..."},
    };
    for (const auto& c : cases) {
        const VqlRun run = runVql("", withArguments({std::string(c.length - 18, 'a')}));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "vql: " + c.printed + "\nTry 'vql --help' for more information.\n")
            << c.length;
    }
}

// Counts of flips, columns and rows go up to 2^31 - 1 and no further; -2^31 is a number
// refused as negative, and below it is no number the count can be. An accepted count shows by
// the output it starts: into a full disk, which ends it at its first write.
TEST(Commands, CountOperandsEndAtThe32BitLimit) {
    const struct {
        std::vector<std::string> before;  // the arguments before the count
        std::string name;
        std::vector<std::string> after;
    } operands[] = {
        {{"coin"}, "COUNT", {}},
        {{"table", "1", "2"}, "COLUMNS", {"1"}},
        {{"table", "1", "2", "1"}, "ROWS", {}},
    };
    const std::string full = "vql: cannot write to standard output: No space left on device\n";
    for (const auto& operand : operands) {
        const struct {
            std::string count;
            std::string err;  // the whole of standard error
            int status;
        } cases[] = {
            {"2147483647", full, 1},
            {"2147483648", "invalid number '2147483648'", 2},
            {"-2147483648", operand.name + " must not be negative", 2},
            {"-2147483649", "invalid number '-2147483649'", 2},
            {"-1", operand.name + " must not be negative", 2},
        };
        for (const auto& c : cases) {
            std::vector<std::string> arguments = operand.before;
            arguments.push_back(c.count);
            arguments.insert(arguments.end(), operand.after.begin(), operand.after.end());
            const VqlRun run = runVqlTo("", "/dev/full", withArguments(arguments));
            const std::string err = c.status == 2
                                        ? "vql: " + c.err + "\nTry 'vql " + operand.before[0] +
                                              " --help' for more information.\n"
                                        : c.err;
            EXPECT_EQ(run.err, err) << operand.name << " " << c.count;
            EXPECT_EQ(run.exitCode, c.status) << operand.name << " " << c.count;
        }
    }
}

// The 64-bit operands take every signed 64-bit number and nothing past either end; --count
// takes every unsigned one (2^64 - 1 entries from three is all three) and --seed too.
TEST(Commands, SixtyFourBitNumbersEndAtTheirLimits) {
    const std::string smallest = "-9223372036854775808";
    const std::string largest = "9223372036854775807";
    const std::string belowSmallest = "-9223372036854775809";
    const std::string aboveLargest = "9223372036854775808";
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> outputs;  // what may be printed
        std::string complaint;             // empty: accepted
    } cases[] = {
        {{"number", smallest, "-9223372036854775807"}, {smallest + "\n"}, ""},
        {{"number", belowSmallest, "0"}, {}, "invalid number '" + belowSmallest + "'"},
        {{"number", "9223372036854775806", largest}, {"9223372036854775806\n"}, ""},
        {{"number", "0", aboveLargest}, {}, "invalid number '" + aboveLargest + "'"},
        {{"table", smallest, "-9223372036854775807", "1", "1"},
         {smallest + "\n", "-9223372036854775807\n"},
         ""},
        {{"table", belowSmallest, "0", "1", "1"}, {}, "invalid number '" + belowSmallest + "'"},
        {{"table", "9223372036854775806", largest, "1", "1"},
         {"9223372036854775806\n", largest + "\n"},
         ""},
        {{"table", "0", aboveLargest, "1", "1"}, {}, "invalid number '" + aboveLargest + "'"},
        {{"pick", "-n", "18446744073709551615", "a", "b", "c"},
         {"a\nb\nc\n", "a\nc\nb\n", "b\na\nc\n", "b\nc\na\n", "c\na\nb\n", "c\nb\na\n"},
         ""},
        {{"pick", "-n", "18446744073709551616", "a"}, {}, "invalid count '18446744073709551616'"},
        {{"--seed", "18446744073709551615", "number", "0", "1"}, {"0\n"}, ""},
        {{"--seed", "18446744073709551616", "number", "0", "1"},
         {},
         "invalid seed '18446744073709551616'"},
    };
    for (const auto& c : cases) {
        const VqlRun run = runVql("", withArguments(c.arguments));
        const std::string command = c.arguments[c.arguments[0] == "--seed" ? 2 : 0];
        if (c.complaint.empty()) {
            EXPECT_EQ(run.exitCode, 0) << c.arguments[1];
            EXPECT_EQ(run.err, "") << c.arguments[1];
            EXPECT_NE(std::find(c.outputs.begin(), c.outputs.end(), run.out), c.outputs.end())
                << c.arguments[1] << ": " << run.out;
        } else {
            EXPECT_EQ(run.exitCode, 2) << c.complaint;
            EXPECT_EQ(run.out, "") << c.complaint;
            EXPECT_EQ(run.err, "vql: " + c.complaint + "\nTry 'vql " + command +
                                   " --help' for more information.\n");
        }
    }
    // The largest count is taken as a count: draws go on until the output fails.
    const VqlRun endless =
        runVqlTo("", "/dev/full", withArguments({"state", "-n", "18446744073709551615"}));
    EXPECT_EQ(endless.exitCode, 1);
    EXPECT_EQ(endless.err, "vql: cannot write to standard output: No space left on device\n");
}

// Input that cannot be read is an error, never the end of a shorter list: no pick from the
// part that was read, one line in the system's words, status 1.
TEST(Commands, ReadErrorsAreErrors) {
    const VqlRun reset =
        runVqlOnResetConnection("first\nsecond\n", withArguments({"pick", "-n", "10"}));
    EXPECT_EQ(reset.out, "");
    EXPECT_EQ(reset.err, "vql: read error: Connection reset by peer\n");
    EXPECT_EQ(reset.exitCode, 1);

    const VqlRun closed = runVqlWithClosedStreams("", {0}, {"pick"});
    EXPECT_EQ(closed.err, "vql: read error: Bad file descriptor\n");
    EXPECT_EQ(closed.exitCode, 1);

    const ScratchDirectory scratch;
    const std::string out = scratch.path() + "/out";
    for (const std::string arguments : {" pick", " --no-music"}) {
        // A directory as standard input, for a command and for the dialogue (which sends the
        // banner and the menu first).
        const int status =
            runShellCommand("'" VQL_BINARY "'" + arguments + " </ 2>&1 >/dev/null", out);
        EXPECT_EQ(status, 1) << arguments;
        EXPECT_EQ(readFile(out), "vql: read error: Is a directory\n") << arguments;
    }
}

// --count 0 draws nothing and reads nothing: it does not wait for input that never ends.
TEST(Commands, PickingNoneDoesNotWaitForInput) {
    const VqlRun run = runVqlTyped({{3.0, "", SIGTERM}}, withArguments({"pick", "-n", "0"}));
    EXPECT_EQ(run.signal, 0) << "still waiting after 3 s";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
}

TEST(Commands, OutputThatCannotBeWrittenFailsWithStatusOne) {
    const VqlRun run = runVqlTo("", "/dev/full", withArguments({"coin", "100000"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "vql: cannot write to standard output: No space left on device\n");
}

// A signal ends a command by that signal whatever it is doing when the signal comes: rolling
// dice with long lines between writes, making the table of a huge range, printing, drawing
// into an -o file (which goes with it). Sent early and late in the work. How long each took
// is reported; the goal of 100 ms is bench/signal_bench.sh's to measure.
TEST(Commands, EndBySignalWhateverTheyCompute) {
    const ScratchDirectory scratch;
    const std::string kept = scratch.path() + "/kept";
    // The odds of a roll group's keep, a third of a second's work without a draw or a print,
    // thirty times over: longer than the deadline unless the work itself attends.
    std::vector<std::string> odds = {"roll", "--odds"};
    odds.insert(odds.end(), 30, "{10d20,10d20,10d20}k2");
    const struct {
        std::vector<std::string> arguments;
    } cases[] = {
        {{"roll", "1000000x1000000d6"}},
        {{"roll", "-s", "1000000x1000000d6"}},
        {odds},
        {{"pick", "-i", "1-100000000", "-n", "100000000"}},
        {{"pick", "-i", "1-1000000000000", "-n", "20000000"}},
        {{"pick", "-r", "-n", "100000000", "a", "b"}},
        {{"table", "0", "100", "1000", "1000000"}},
        {{"coin", "2000000000"}},
        {{"pick", "-i", "1-1000000000000", "-n", "20000000", "-o", kept}},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& argument : c.arguments) {
            name += " " + argument;
        }
        for (const int signal : {SIGINT, SIGTERM}) {
            for (const int after : {30, 250}) {
                writeFile(kept, "kept\n");
                const SignalledRun signalled = runVqlSignalledWhileWorking(
                    "/dev/null", withArguments(c.arguments), signal, after);
                const std::string what = name + ", signal " + std::to_string(signal) + " after " +
                                         std::to_string(after) + " ms";
                EXPECT_FALSE(signalled.run.timedOut) << what << ": still running";
                EXPECT_EQ(signalled.run.signal, signal) << what << ": " << signalled.run.err;
                EXPECT_EQ(readFile(kept), "kept\n") << what;
                EXPECT_EQ(
                    std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()),
                    1)
                    << what << ": the new file was left behind";
                RecordProperty(what, std::to_string(signalled.endedAfter.count()) + " ms");
            }
        }
    }
}

// At a terminal, a slow roll's first lines show as they are made, in colour, and Ctrl-C then
// ends it with the colour put back.
TEST(Commands, ASlowCommandAtATerminalShowsItsLinesAndEndsInTheDefaultColour) {
    const VqlRun run =
        runVqlOnTerminal("", withArguments({"roll", "1000000x1000000d6"}), 20, SIGINT);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_TRUE(run.out.starts_with("\x1b[92m")) << run.out;
    EXPECT_TRUE(run.out.ends_with("\x1b[39m")) << run.out;
}

// What a command makes slowly reaches a pipe as it is made, not once 256 KiB have gathered,
// and the command ends by SIGPIPE once the reader has gone; quietly with status 1 when
// SIGPIPE was ignored from the start. A fast one fills the pipe as before.
TEST(Commands, SlowResultsFlowToAPipeAndStopWhenTheReaderGoes) {
    for (const bool ignored : {false, true}) {
        for (const auto& arguments :
             std::vector<std::vector<std::string>>{{"roll", "1000000x1000000d6"},
                                                   {"roll", "-s", "-n", "1000000", "1000000d6"},
                                                   {"table", "0", "100", "1000", "1000000"}}) {
            VqlOptions options = withArguments(arguments);
            if (ignored) {
                options.ignoredSignals = {SIGPIPE};
            }
            const VqlRun run = runVqlReadUntil(50, std::chrono::seconds(5), options);
            const std::string what =
                arguments[0] + " " + arguments.back() + (ignored ? ", SIGPIPE ignored" : "");
            EXPECT_EQ(run.out.size(), 50u) << what << ": only this came in 5 s: " << run.out;
            EXPECT_FALSE(run.timedOut) << what << ": still running after its reader had gone";
            EXPECT_EQ(run.signal, ignored ? 0 : SIGPIPE) << what;
            EXPECT_EQ(run.exitCode, ignored ? 1 : -1) << what;
            EXPECT_EQ(run.err, "") << what;
        }
    }
}

// The deepest dice there are, read, rolled, shown and worked out on a stack far smaller than
// the usual: each either comes out as on the usual stack or is refused in one line, status 1,
// and never ends vql by a fault.
TEST(Commands, DeepDiceOnASmallStackAreRefusedNotFatal) {
#ifdef VQL_SANITIZED
    GTEST_SKIP() << "the sanitizers' unoptimised build takes many times the stack of each step";
#endif
    const auto repeated = [](const std::string& part, int times) {
        std::string text;
        for (int time = 0; time < times; ++time) {
            text += part;
        }
        return text;
    };
    const std::vector<std::string> deep = {
        repeated("(", 99) + "d6" + repeated(")", 99),
        "d2" + repeated("+d2", 499),
        "1" + repeated("+1", 999),
        repeated("{", 40) + "4d6k2" + repeated("}", 40),
        "1" + repeated("-", 98) + "3",
    };
    for (const std::string& dice : deep) {
        for (const std::vector<std::string>& form : {std::vector<std::string>{"roll", dice},
                                                     {"roll", "-s", dice},
                                                     {"roll", "--odds", dice}}) {
            std::vector<std::string> arguments = {"--seed", "1"};
            arguments.insert(arguments.end(), form.begin(), form.end());
            VqlOptions usual = withArguments(arguments);
            const VqlRun expected = runVql("", usual);
            ASSERT_EQ(expected.exitCode, 0) << form[1] << " " << dice.substr(0, 20) << expected.err;
            for (const std::size_t stack : {std::size_t{128} << 10, std::size_t{512} << 10}) {
                VqlOptions small = usual;
                small.stackLimit = stack;
                const VqlRun run = runVql("", small);
                EXPECT_EQ(run.signal, 0) << form[1] << " " << dice.substr(0, 20) << " on " << stack;
                if (run.exitCode == 0) {
                    EXPECT_EQ(run.out, expected.out);
                } else {
                    EXPECT_EQ(run.exitCode, 1);
                    EXPECT_EQ(run.err, "vql: too deep to work out within the stack's limit\n");
                }
            }
        }
    }
}

// Without --seed every run starts somewhere else: forty runs in a row, each drawing one
// number from the whole 64-bit range, all differ (a key with a byte or two of the system's
// would repeat among them).
TEST(Commands, UnseededRunsDiffer) {
    const auto arguments = withArguments({"number", "-9223372036854775808", "9223372036854775807"});
    std::set<std::string> numbers;
    for (int run = 0; run < 40; ++run) {
        const VqlRun unseeded = runVql("", arguments);
        ASSERT_EQ(unseeded.exitCode, 0);
        EXPECT_EQ(std::count(unseeded.out.begin(), unseeded.out.end(), '\n'), 1) << unseeded.out;
        numbers.insert(unseeded.out);
    }
    EXPECT_EQ(numbers.size(), 40u);
}

// Colours as in the dialogue, only on a terminal and only when wanted.
TEST(Commands, ColourResultsOnlyOnATerminal) {
    const VqlRun coins = runVqlOnTerminal("", withArguments({"--seed", "1", "coin", "2"}));
    EXPECT_EQ(coins.out,
              "\x1b[94mHeads\nTails\n\x1b[92mYou got 1 heads\nYou got 1 tails\n\x1b[39m");
    const VqlRun state = runVqlOnTerminal("", withArguments({"--seed", "1", "state"}));
    EXPECT_EQ(state.out, "\x1b[92mIllinois\n\x1b[39m");
    EXPECT_EQ(runVqlOnTerminal("", withArguments({"--seed", "1", "pick", "a", "b"})).out,
              "\x1b[92mb\n\x1b[39m");
    EXPECT_EQ(runVqlOnTerminal("", withArguments({"--seed", "1", "roll", "-s", "2d6"})).out,
              "\x1b[92m2d6: 3 4 = 7\n\x1b[39m");
    VqlOptions noColour = withArguments({"--seed", "1", "state"});
    noColour.environment = {"NO_COLOR=1"};
    EXPECT_EQ(runVqlOnTerminal("", noColour).out, "Illinois\n");
}

// --odds draws its bars in block characters only on a terminal whose locale is UTF-8, by
// the first of LC_ALL, LC_CTYPE and LANG that is set; '#' elsewhere and in pipes.
TEST(Commands, OddsBarsInBlocksOnlyOnAUtf8Terminal) {
    const struct {
        std::vector<std::string> environment;
        bool terminal;
        bool inBlocks;
    } cases[] = {
        {{"LANG=C.UTF-8"}, true, true},
        {{"LANG=en_GB.utf8"}, true, true},
        {{"LC_CTYPE=C.UTF-8", "LANG=C"}, true, true},
        {{"LC_ALL=C", "LANG=C.UTF-8"}, true, false},
        {{"LC_ALL=", "LC_CTYPE=C.UTF-8"}, true, true},
        {{"LANG=C"}, true, false},
        {{}, true, false},
        {{"LANG=C.UTF-8"}, false, false},
    };
    for (const auto& test : cases) {
        VqlOptions options = withArguments({"roll", "--odds", "d2"});
        options.environment = test.environment;
        options.environment.push_back("NO_COLOR=1");
        const std::string out =
            test.terminal ? runVqlOnTerminal("", options).out : runVql("", options).out;
        std::string bar;
        for (int column = 0; column < 40; ++column) {
            bar += test.inBlocks ? "\u2588" : "#";
        }
        EXPECT_EQ(out, "d2:\n1  50.0000% " + bar + "\n2  50.0000% " + bar +
                           "\nmean 1.5000, standard deviation 0.5000, least 1, greatest 2\n")
            << (test.environment.empty() ? "" : test.environment[0]);
    }
}

// A command never loads the audio library, however long it runs, with a song right there.
TEST(Commands, NeverLoadTheAudioLibrary) {
    const std::string directory = makeTempDirectory();
    fs::copy_file(fs::path(VQL_SOURCE_DIR) / "assets" / "Song.mp3",
                  fs::path(directory) / "Song.mp3");
    const VqlRun run =
        runTyped(directory, {"SDL_AUDIODRIVER=dummy", "LD_DEBUG=files"},
                 {{0, "one\n"}, {0.5, "two\n"}}, VQL_BINARY, {"--seed", "1", "pick", "-n", "2"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "one\ntwo\n");
    EXPECT_EQ(run.err.find("vql-sdl-audio"), std::string::npos);
    EXPECT_EQ(run.err.find("libSDL2"), std::string::npos);
}

// Ten million lines from standard input: one pick, the line the sample of one keeps, and a
// thousand different ones, each a whole line of the input.
TEST(Commands, PickFromTenMillionLines) {
    constexpr std::uint64_t lines = 10'000'000;
    std::string input;
    input.reserve(lines * 14);
    for (std::uint64_t line = 0; line < lines; ++line) {
        input += "entry ";
        input += std::to_string(line);
        input += '\n';
    }
    // Line i from the second on takes the one slot when a draw below i + 1 is 0; the draws are
    // the manual's, computed apart from vql's own source.
    ReferenceStream random(99);
    std::uint64_t kept = 0;
    for (std::uint64_t line = 1; line < lines; ++line) {
        if (random.draw(line + 1) == 0) {
            kept = line;
        }
    }
    const std::string expected = "entry " + std::to_string(kept) + "\n";

    const VqlRun one = runVql(input, withArguments({"--seed", "99", "pick"}));
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.out, expected);

    // The sample's memory follows --count, not the input: 140 MB of lines go through in far
    // less address space than they fill.
    VqlOptions sampling = withArguments({"--seed", "99", "pick", "-n", "1000"});
#ifndef VQL_SANITIZED
    sampling.addressSpaceLimit = std::size_t{64} << 20;
#endif
    const VqlRun many = runVql(input, sampling);
    EXPECT_EQ(many.exitCode, 0);
    std::istringstream picked(many.out);
    std::set<std::uint64_t> seen;
    for (std::string line; std::getline(picked, line);) {
        ASSERT_TRUE(line.starts_with("entry ")) << line;
        const std::uint64_t number = std::stoull(line.substr(6));
        EXPECT_LT(number, lines);
        EXPECT_EQ(line, "entry " + std::to_string(number));
        seen.insert(number);
    }
    EXPECT_EQ(seen.size(), 1000u) << "a thousand different lines";

    // The same lines from a file: the same sample, in as little memory.
    const ScratchDirectory scratch;
    writeFile(scratch.path() + "/lines", input);
    sampling.arguments.insert(sampling.arguments.end(), {"-f", scratch.path() + "/lines"});
    const VqlRun fromFile = runVql("", sampling);
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, many.out);
}

// The lines of a file through -f, as from standard input; each file in turn, as one list.
TEST(Commands, PickReadsFilesAsItReadsStandardInput) {
    const ScratchDirectory scratch;
    const std::string first = scratch.path() + "/first";
    const std::string second = scratch.path() + "/second";
    writeFile(first, "a\nb\r\n\nc");
    writeFile(second, "d\ne\n");
    for (const std::string count : {"1", "3", "9"}) {
        const VqlRun piped =
            runVql("x\na\nb\nc\nd\ne\n", withArguments({"--seed", "5", "pick", "-n", count}));
        const VqlRun files =
            runVql("b\nc\n", withArguments({"--seed", "5", "pick", "-n", count, "x", "-f", first,
                                            "--file=" + second}));
        EXPECT_EQ(files.exitCode, 0) << files.err;
        EXPECT_EQ(files.out, piped.out) << count;
    }
    // Standard input among the files, as "-".
    const VqlRun mixed = runVql("middle\n", withArguments({"--seed", "5", "pick", "-n", "9", "-f",
                                                           first, "-f", "-", "-f", second}));
    const VqlRun whole =
        runVql("a\nb\nc\nmiddle\nd\ne\n", withArguments({"--seed", "5", "pick", "-n", "9"}));
    EXPECT_EQ(mixed.out, whole.out);
}

// With -z entries end with NUL, in and out, and nothing else about them changes: a line end
// or a carriage return is part of an entry, and the draws are those of the lines.
TEST(Commands, ZeroTerminatedEntriesAreDrawnAsLinesAre) {
    const std::string zeros("one\0two\r\0\0three\nfour\0five", 25);
    const std::string lines = "one\ntwo\r\n\nthree four\nfive";
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{"-n", "3"}, std::vector<std::string>{"-r", "-n", "7"}}) {
        std::vector<std::string> zeroArguments = {"--seed", "8", "pick", "-z"};
        std::vector<std::string> lineArguments = {"--seed", "8", "pick"};
        zeroArguments.insert(zeroArguments.end(), form.begin(), form.end());
        lineArguments.insert(lineArguments.end(), form.begin(), form.end());
        const VqlRun zero = runVql(zeros, withArguments(zeroArguments));
        std::string expected = runVql(lines, withArguments(lineArguments)).out;
        std::replace(expected.begin(), expected.end(), '\n', '\0');
        // "two\r" keeps its carriage return, and "three\nfour" its line end.
        for (std::size_t at = 0; (at = expected.find("two", at)) != std::string::npos; at += 4) {
            expected.insert(at + 3, "\r");
        }
        for (std::size_t at = 0; (at = expected.find("three four", at)) != std::string::npos;) {
            expected[at + 5] = '\n';
            at += 10;
        }
        EXPECT_EQ(zero.exitCode, 0) << zero.err;
        EXPECT_EQ(zero.out, expected);
    }
    const VqlRun teams =
        runVql(std::string("a\0b\0c", 5), withArguments({"--seed", "1", "teams", "-z", "2"}));
    EXPECT_EQ(std::count(teams.out.begin(), teams.out.end(), '\0'), 3) << teams.out;
    EXPECT_EQ(std::count(teams.out.begin(), teams.out.end(), '\t'), 3) << teams.out;
    EXPECT_TRUE(teams.out.starts_with("1\t")) << teams.out;
}

// -o FILE: the results replace FILE once all is drawn, so a file can be shuffled in place; a
// failure leaves FILE as it was, with nothing left beside it.
TEST(Commands, PickWritesItsResultsOverAFileOnlyOnceAllIsDrawn) {
    const ScratchDirectory scratch;
    const std::string list = scratch.path() + "/list";
    std::string lines;
    for (int line = 0; line < 200000; ++line) {
        lines += "line " + std::to_string(line) + "\n";
    }
    writeFile(list, lines);
    const VqlRun shuffled =
        runVql("", withArguments({"--seed", "3", "pick", "-f", list, "-n", "1000000"}));
    const VqlRun inPlace =
        runVql("", withArguments({"--seed", "3", "pick", "-f", list, "-n", "1000000", "-o", list}));
    EXPECT_EQ(inPlace.exitCode, 0) << inPlace.err;
    EXPECT_EQ(inPlace.out, "");
    EXPECT_EQ(readFile(list), shuffled.out);
    EXPECT_NE(shuffled.out, lines);
    EXPECT_EQ(shuffled.out.size(), lines.size());

    const auto filesThere = [&scratch] {
        return std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator());
    };
    writeFile(list, "kept\n");
    const std::string missing = scratch.path() + "/missing";
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        std::size_t fileSizeLimit;
        std::string complaint;
    } failures[] = {
        {{"pick", "-o", list, "-f", list, "-f", missing},
         "",
         0,
         "vql: " + missing + ": No such file or directory\n"},
        {{"pick", "-o", list}, "", 0, "vql: nothing to pick from\n"},
        {{"pick", "-o", list, "-w", "-n", "2"},
         "1 a\n0 b\nc\n",
         0,
         "vql: line 3: invalid weight 'c'\n"},
        {{"pick", "-o", list, "-i", "1-1000000", "-n", "1000000"},
         "",
         100000,
         "vql: " + list + ": File too large\n"},
    };
    for (const auto& failure : failures) {
        VqlOptions options = withArguments(failure.arguments);
        options.fileSizeLimit = failure.fileSizeLimit;
        const VqlRun failed = runVql(failure.input, options);
        EXPECT_EQ(failed.exitCode, 1) << failure.complaint;
        EXPECT_EQ(failed.err, failure.complaint);
        EXPECT_EQ(failed.out, "");
        EXPECT_EQ(readFile(list), "kept\n") << failure.complaint;
        EXPECT_EQ(filesThere(), 1) << failure.complaint << ": something left beside the file";
    }
    // A signal while the input is still being read ends vql by the signal, and the new file
    // goes with it.
    VqlOptions stopped = withArguments({"pick", "-o", list});
    const VqlRun killed = runVqlTyped({{0, "a\n"}, {0.5, "", SIGTERM}}, stopped);
    EXPECT_EQ(killed.signal, SIGTERM);
    EXPECT_EQ(readFile(list), "kept\n");
    EXPECT_EQ(filesThere(), 1) << "the new file was left behind";

    // Teams go to a file the same way.
    const VqlRun teams =
        runVql("", withArguments({"--seed", "1", "teams", "2", "a", "b", "c", "-o", list}));
    EXPECT_EQ(teams.out, "");
    EXPECT_EQ(readFile(list),
              runVql("", withArguments({"--seed", "1", "teams", "2", "a", "b", "c"})).out);
    EXPECT_TRUE(readFile(list).starts_with("Team 1: ")) << readFile(list);

    // Nothing drawn is an empty result, as shuf -n 0 -o gives.
    EXPECT_EQ(runVql("", withArguments({"pick", "-n", "0", "-o", list})).exitCode, 0);
    EXPECT_EQ(readFile(list), "");
}

// The lines of text, sorted, the last one counted though no line end follows it.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// -n 0 draws nothing and reads nothing, in every form of pick: endless input ends it no
// later, and a file that cannot be read is not even opened.
TEST(Commands, PickOfNoneReadsNothing) {
    const ScratchDirectory scratch;
    const std::vector<std::vector<std::string>> forms = {
        {"pick", "-n", "0"},
        {"pick", "-n", "0", "-r"},
        {"pick", "-n", "0", "-w"},
        {"pick", "-n", "0", "-w", "-r"},
        {"pick", "-n", "0", "-w", "-z"},
    };
    for (const std::vector<std::string>& form : forms) {
        const VqlRun endless = runVqlOnEndlessInput("", "1 a\n", withArguments(form));
        EXPECT_FALSE(endless.timedOut) << form.back();
        EXPECT_EQ(endless.exitCode, 0) << form.back() << ": " << endless.err;
        EXPECT_EQ(endless.out, "") << form.back();
        std::vector<std::string> unreadable = form;
        unreadable.insert(unreadable.end(), {"-f", scratch.path()});
        const VqlRun folder = runVql("", withArguments(unreadable));
        EXPECT_EQ(folder.exitCode, 0) << form.back() << ": " << folder.err;
        EXPECT_EQ(folder.out, "") << form.back();
    }
}

// Weighted input is kept in blocks of 8 MiB; entries that run across a block's end, and
// those of a second source after a long first, come out whole when they are drawn.
TEST(Commands, PickWeightedEntriesAcrossTheKeptInputsBlocks) {
    const ScratchDirectory scratch;
    constexpr std::size_t block = std::size_t{8} << 20;
    std::string text = "3 first of all\n";
    std::set<std::string> weighted = {"first of all"};
    for (std::size_t boundary = block; boundary <= 2 * block; boundary += block) {
        const std::string filler = "0 filler entry of no weight\n";
        while (text.size() + filler.size() < boundary - 10) {
            text += filler;
        }
        const std::string across =
            "across the end of block " + std::to_string(boundary / block) + " of the kept input";
        text += "7 " + across + "\n";
        weighted.insert(across);
        ASSERT_LT(text.size() - across.size() - 3, boundary);
        ASSERT_GT(text.size(), boundary);
    }
    text += "0 filler\n2 last of the file";
    weighted.insert("last of the file");
    weighted.insert("from standard input");
    const std::string file = scratch.path() + "/weights";
    writeFile(file, text);
    const VqlRun run = runVql("0 nothing\n5 from standard input\n",
                              withArguments({"pick", "-w", "-n", "100", "-f", file, "-f", "-"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = sortedLines(run.out);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), weighted) << run.out;
    EXPECT_EQ(lines.size(), weighted.size()) << run.out;
}

// A file shuffled in place keeps every line of it, as shuf keeps them: empty ones and
// carriage returns too, whether it is named by -f (by a link too) or is standard input; the
// same file read into another keeps the entries' rule, empty lines skipped.
TEST(Commands, PickShufflesAFileInPlaceWithEveryLineOfIt) {
    const ScratchDirectory scratch;
    const std::string list = scratch.path() + "/list";
    const std::string text = "one\n\ntwo\r\n\n\nthree\nfour";
    const std::vector<std::string> every = sortedLines(text);
    ASSERT_EQ(symlink("list", (scratch.path() + "/link").c_str()), 0);
    const std::string vql = std::string("'") + VQL_BINARY + "'";
    const std::vector<std::string> entries = sortedLines("one\ntwo\nthree\nfour\n");
    const struct {
        std::string arguments;  // pick's, run in the scratch folder
        std::string written;    // the file it writes
        std::vector<std::string> lines;
    } cases[] = {
        {"-f list -n 100 -o list", "list", every},
        {"-n 100 -o list -f link", "list", every},
        {"-n 100 -o link <list", "list", every},
        {"-n 100 -f - -o list <list", "list", every},
        {"-n 100 -f list -f link -o list", "list", every},
        {"-f list -n 100 -o other", "other", entries},
        {"-n 100 -o other <list", "other", entries},
    };
    for (const auto& c : cases) {
        writeFile(list, text);
        const std::string command =
            "cd '" + scratch.path() + "' && '" + VQL_BINARY + "' --seed 3 pick " + c.arguments;
        EXPECT_EQ(runShellCommand(command, scratch.path() + "/said"), 0)
            << c.arguments << ": " << readFile(scratch.path() + "/said");
        const std::string written = readFile(scratch.path() + "/" + c.written);
        std::vector<std::string> lines = c.lines;
        if (c.arguments.starts_with("-n 100 -f list -f link")) {
            // The file twice over.
            lines.insert(lines.end(), every.begin(), every.end());
            std::sort(lines.begin(), lines.end());
        }
        EXPECT_EQ(sortedLines(written), lines) << c.arguments;
        EXPECT_TRUE(written.ends_with("\n")) << c.arguments;
    }
    // Drawn again and again, the lines written are the file's, an empty one among them.
    writeFile(list, text);
    EXPECT_EQ(runShellCommand("cd '" + scratch.path() + "' && '" + VQL_BINARY +
                                  "' --seed 3 pick -r -n 30 -f list -o list",
                              scratch.path() + "/said"),
              0);
    const std::vector<std::string> drawn = sortedLines(readFile(list));
    EXPECT_EQ(drawn.size(), 30u);
    EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [&](const std::string& line) {
        return std::find(every.begin(), every.end(), line) != every.end();
    }));
    EXPECT_EQ(drawn.front(), "");
}

// -o follows a link as shuf does: one that leads nowhere yet makes the file it names and
// stays a link; a loop of links is refused and leaves nothing behind.
TEST(Commands, PickWritesThroughLinksAsShufDoes) {
    const ScratchDirectory scratch;
    const std::string dangling = scratch.path() + "/dangling.txt";
    ASSERT_EQ(symlink("made.txt", dangling.c_str()), 0);
    const VqlRun made = runVql("", withArguments({"pick", "a", "-o", dangling}));
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(readFile(scratch.path() + "/made.txt"), "a\n");
    EXPECT_TRUE(fs::is_symlink(dangling));

    const std::string loop = scratch.path() + "/loop.txt";
    ASSERT_EQ(symlink("loop.txt", loop.c_str()), 0);
    const VqlRun looped = runVql("", withArguments({"pick", "a", "-o", loop}));
    EXPECT_EQ(looped.exitCode, 1);
    EXPECT_EQ(looped.err, "vql: " + loop + ": Too many levels of symbolic links\n");
    EXPECT_EQ(looped.out, "");
    EXPECT_TRUE(fs::is_symlink(loop));
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 3);
}

// A lottery of a million numbers out of 2^63: all different, with memory that follows the
// million; and a full shuffle of a million is every number once.
TEST(Commands, PickDrawsDifferentNumbersFromAHugeRange) {
    VqlOptions wide =
        withArguments({"--seed", "4", "pick", "-i", "0-9223372036854775807", "-n", "1000000"});
#ifndef VQL_SANITIZED
    wide.addressSpaceLimit = std::size_t{128} << 20;
#endif
    const VqlRun run = runVql("", wide);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::istringstream numbers(run.out);
    std::set<std::int64_t> seen;
    for (std::string line; std::getline(numbers, line);) {
        const std::int64_t number = std::stoll(line);
        ASSERT_GE(number, 0);
        seen.insert(number);
    }
    EXPECT_EQ(seen.size(), 1000000u);

    // A range within 32 bits, far larger than what is drawn, is not kept whole either.
    VqlOptions narrow = withArguments({"--seed", "4", "pick", "-i", "1-4000000000", "-n", "1000"});
#ifndef VQL_SANITIZED
    narrow.addressSpaceLimit = std::size_t{64} << 20;
#endif
    const VqlRun few = runVql("", narrow);
    EXPECT_EQ(few.exitCode, 0) << few.err;
    EXPECT_EQ(std::count(few.out.begin(), few.out.end(), '\n'), 1000);

    const VqlRun full = runVql("", withArguments({"pick", "-i", "1-1000000", "-n", "2000000"}));
    std::istringstream all(full.out);
    std::vector<bool> found(1000001);
    std::size_t count = 0;
    for (std::string line; std::getline(all, line); ++count) {
        const std::int64_t number = std::stoll(line);
        ASSERT_TRUE(number >= 1 && number <= 1000000 && !found[number]) << line;
        found[number] = true;
    }
    EXPECT_EQ(count, 1000000u);
}

// The page's text of roff with its escapes for a minus, a quote and a backslash made
// characters.
std::string fromRoff(std::string text) {
    for (const auto& [escape, character] :
         {std::pair<std::string, std::string>{"\\-", "-"}, {"\\(aq", "'"}, {"\\e", "\\"}}) {
        for (std::size_t at; (at = text.find(escape)) != std::string::npos;) {
            text.replace(at, escape.size(), character);
        }
    }
    return text;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// The manual's own seeded examples, read from the page, are what vql prints: RANDOMNESS's
// "For example, vql --seed 7 number 1 7 -n 5 prints 5, 2, 2, 1 and 2, one a line", and each
// "$ vql --seed" of EXAMPLES with the lines the page shows after it.
TEST(ManualExamples, SeededOnesPrintWhatThePageSays) {
    const std::string page = readFile(VQL_SOURCE_DIR "/doc/vql.1.in");
    ASSERT_FALSE(page.empty());
    const std::size_t randomness = page.find("\n.SH RANDOMNESS\n");
    ASSERT_NE(randomness, std::string::npos);
    const std::string section =
        page.substr(randomness, page.find("\n.SH ", randomness + 1) - randomness);
    std::smatch example;
    ASSERT_TRUE(std::regex_search(
        section, example,
        std::regex("\nFor example,\n\\.B \"(vql [^\"]*)\"\nprints ((?:-?[0-9]+, )*-?[0-9]+ and "
                   "-?[0-9]+), one a line")))
        << section;
    std::vector<std::pair<std::vector<std::string>, std::string>> examples;
    std::string printed;
    const std::string numbers = example[2];
    const std::regex number("-?[0-9]+");
    for (std::sregex_iterator each(numbers.begin(), numbers.end(), number), end; each != end;
         ++each) {
        printed += each->str() + "\n";
    }
    examples.emplace_back(wordsOf(fromRoff(example[1])), printed);

    const std::regex shown(
        "\n\\.nf\n\\$ (vql \\\\-\\\\-seed [^\n]*)\n((?:[^.\n][^\n]*\n)*)\\.fi\n");
    for (std::sregex_iterator each(page.begin(), page.end(), shown), end; each != end; ++each) {
        examples.emplace_back(wordsOf(fromRoff((*each)[1])), fromRoff((*each)[2]));
    }
    ASSERT_GE(examples.size(), 2u) << "the seeded example of EXAMPLES was not found";
    for (const auto& [words, expected] : examples) {
        ASSERT_EQ(words.front(), "vql");
        const VqlRun run =
            runVql("", withArguments(std::vector<std::string>(words.begin() + 1, words.end())));
        EXPECT_EQ(run.exitCode, 0) << words[3];
        EXPECT_EQ(run.out, expected) << words[3];
    }
}

// Peak memory, observed as the address space a run is allowed: a shuffle of every line keeps
// 5 bytes a line beside the lines themselves (2 million short lines run in about 40 MiB, with
// 16-byte slots they needed 64), and a sample of long lines gives each replaced one back at
// once (3 of 150 lines of 1 MiB run in 16 MiB; keeping them would take 150).
TEST(Commands, PickKeepsItsMemoryNearWhatItKeeps) {
#ifdef VQL_SANITIZED
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#endif
    struct Case {
        std::string input;
        std::string count;
        std::size_t limitMiB;
    };
    std::string shortLines;
    for (int line = 0; line < 2'000'000; ++line) {
        shortLines += 'e';
        shortLines += std::to_string(line);
        shortLines += '\n';
    }
    std::string longLines;
    for (int line = 0; line < 150; ++line) {
        longLines += std::to_string(line);
        longLines.append(std::size_t{1} << 20, 'y');
        longLines += '\n';
    }
    const Case cases[] = {{shortLines, "2000000", 56}, {longLines, "3", 48}};
    for (const Case& c : cases) {
        VqlOptions options = withArguments({"--seed", "5", "pick", "-n", c.count});
        options.addressSpaceLimit = c.limitMiB << 20;
        const VqlRun run = runVql(c.input, options);
        EXPECT_EQ(run.exitCode, 0) << c.count << ": " << run.err;
        EXPECT_EQ(run.err, "");
        // As many different lines as asked for, each one of the input's.
        const auto linesOf = [](const std::string& text) {
            std::unordered_set<std::string_view> lines;
            for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
                 at = end + 1) {
                lines.insert(std::string_view(text).substr(at, end - at));
            }
            return lines;
        };
        const std::unordered_set<std::string_view> given = linesOf(c.input);
        const std::unordered_set<std::string_view> printed = linesOf(run.out);
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), std::stol(c.count));
        EXPECT_EQ(printed.size(), std::stoul(c.count));
        EXPECT_TRUE(std::all_of(printed.begin(), printed.end(), [&](std::string_view line) {
            return given.contains(line);
        })) << c.count;
    }
}

// With --seed the dialogue starts from the seed, and neither the table nor the list picker
// reseeds from the clocks: a whole session follows from the seed alone.
TEST(SeededDialogue, FollowsFromTheSeedAlone) {
    RandomSource random;
    random.seed(77);
    random.next();  // the table throws its first value away
    std::string table;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            table += std::to_string(random.draw(1001)) + " ";
        }
        table += "\n";
    }
    const std::vector<std::string> words = {"a", "b", "c", "d", "e", "f", "g"};
    const std::string picked = words[random.draw(words.size())];
    std::string flips;
    for (int flip = 0; flip < 5; ++flip) {
        flips += random.draw(2) == 0 ? "Heads\n" : "Tails\n";
    }

    const VqlRun run = runVql("1\n0\n1000\n5\n5\n6\na b c d e f g done\n2\n5\n9\n",
                              withArguments({"--seed", "77"}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("table have?\n\n\n" + table + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the word done\n\n" + picked + "\n\n"), std::string::npos);
    EXPECT_NE(run.out.find("times?\n\n" + flips + "You got"), std::string::npos);
}

}  // namespace

namespace {

// The 64 hexadecimal digits of text's SHA-256 digest, by OpenSSL.
std::string openSslSha256Hex(const std::string& text) {
    unsigned char digest[32];
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr), 1);
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 15];
    }
    return hex;
}

// A raffle's phrase, with spaces, punctuation and letters beyond ASCII, is the key of its
// SHA-256 digest, and the key spelled out is the same run; the phrase reaches the whole key,
// so phrases that differ in their last byte give other draws.
TEST(PhraseSeeds, APhraseIsTheKeyOfItsDigest) {
    const std::vector<std::string> draw = {"pick", "-n", "5", "-i", "1-1000000"};
    const auto run = [&draw](const std::string& seed) {
        std::vector<std::string> arguments = {"--seed", seed};
        arguments.insert(arguments.end(), draw.begin(), draw.end());
        const VqlRun done = runVql("", withArguments(arguments));
        EXPECT_EQ(done.exitCode, 0) << seed;
        EXPECT_EQ(done.err, "") << seed;
        return done.out;
    };
    for (const std::string phrase : {"Spring fair, 3 January 2027: 4 8 15 16 23 42",
                                     " leading and trailing spaces ", "Grüße, Zoë — €5 🎲"}) {
        const std::string byPhrase = run("phrase:" + phrase);
        EXPECT_EQ(std::count(byPhrase.begin(), byPhrase.end(), '\n'), 5) << phrase;
        EXPECT_EQ(byPhrase, run("key:" + openSslSha256Hex(phrase))) << phrase;
        EXPECT_NE(byPhrase, run("phrase:" + phrase + "!")) << phrase;
    }
}

// An unseeded run says its key on standard error, asked by the option or the variable, and
// that key given back to --seed draws the same, for every command; with a seed, or with the
// variable empty, nothing is said.
TEST(PrintSeed, AnUnseededRunSaysAKeyThatReplaysIt) {
    const std::regex said("vql: seed (key:[0-9a-f]{64})\n");
    const std::vector<std::vector<std::string>> commands = {
        {"pick", "-n", "4", "a", "b", "c", "d", "e", "f", "g", "h"},
        {"roll", "3d6", "d20!", "-s", "-n", "3"},
        {"table", "0", "1000000", "4", "3"},
        {"teams", "3", "a", "b", "c", "d", "e", "f", "g"}};
    std::set<std::string> keys;
    for (const auto& command : commands) {
        for (const bool byVariable : {false, true}) {
            VqlOptions options = withArguments(command);
            if (byVariable) {
                options.environment.push_back("VQL_PRINT_SEED=1");
            } else {
                options.arguments.insert(options.arguments.begin(), "--print-seed");
            }
            const VqlRun first = runVql("", options);
            std::smatch key;
            ASSERT_TRUE(std::regex_match(first.err, key, said)) << first.err;
            EXPECT_EQ(first.exitCode, 0);
            keys.insert(key[1]);
            std::vector<std::string> replay = {"--seed", key[1]};
            replay.insert(replay.end(), command.begin(), command.end());
            const VqlRun again = runVql("", withArguments(replay));
            EXPECT_EQ(again.out, first.out) << command[0];
            EXPECT_EQ(again.err, "");
        }
    }
    // Each run drew a key of its own.
    EXPECT_EQ(keys.size(), 2 * commands.size());

    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    } silent[] = {
        {{"coin"}, {}},
        {{"coin"}, {"VQL_PRINT_SEED="}},
        {{"--print-seed", "--seed", "1", "coin"}, {}},
        {{"--seed", "phrase:x", "coin"}, {"VQL_PRINT_SEED=1"}},
        {{"--print-seed", "--version"}, {}},
    };
    for (const auto& c : silent) {
        VqlOptions options = withArguments(c.arguments);
        options.environment = c.environment;
        const VqlRun run = runVql("", options);
        EXPECT_EQ(run.err, "") << c.arguments.front();
        EXPECT_EQ(run.exitCode, 0);
    }
}

// The key is said before anything is drawn or written, so a run that fails later, or whose
// standard error is closed, still runs as it would.
TEST(PrintSeed, TheKeyComesFirstAndAClosedStandardErrorChangesNothing) {
    const VqlRun refused = runVql("", withArguments({"--print-seed", "pick"}));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(std::regex_match(
        refused.err, std::regex("vql: seed key:[0-9a-f]{64}\nvql: nothing to pick from\n")))
        << refused.err;
    const VqlRun closed = runVqlWithClosedStreams("", {2}, {"--print-seed", "coin", "3"});
    EXPECT_EQ(closed.exitCode, 0);
    EXPECT_NE(closed.out.find("You got "), std::string::npos) << closed.out;
}

}  // namespace
