// End-to-end tests of the one-shot commands: the built vql run as a script runs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "random/fair_random.h"
#include "random/random_source.h"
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
    const VqlRun run = runVql(recorded.input, withArguments(recorded.arguments));
    EXPECT_EQ(run.out, recorded.output);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, RecordedCommand, testing::ValuesIn(recordedCases()));

TEST(RecordedCommands, TheFileHoldsCases) {
    EXPECT_FALSE(recordedCases().empty()) << "shell/testdata/commands.txt read as no case";
}

// Arguments refused: one line in GNU's words on standard error, the hint after a usage
// error, the status, and nothing on standard output.
TEST(Commands, RefuseWhatTheyCannotDo) {
    const std::string hint = "Try 'vql --help' for more information.\n";
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        std::string complaint;
        int status;
    } cases[] = {
        {{"table"}, "", "missing operand after 'table'", 2},
        {{"table", "1", "2", "3"}, "", "missing operand after '3'", 2},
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
        {{"number", "1"}, "", "missing operand after '1'", 2},
        {{"number", "5", "5"}, "", "UPPER must be greater than LOWER", 2},
        {{"number", "--", "-2", "-3"}, "", "UPPER must be greater than LOWER", 2},
        {{"number", "1", "2", "3"}, "", "extra operand '3'", 2},
        {{"number", "1", "2", "3", "4"}, "", "extra operand '3'", 2},
        {{"roll", "d6", "3x6"}, "", "invalid dice '3x6'", 2},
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
    };
    for (const auto& c : cases) {
        const VqlRun run = runVql(c.input, withArguments(c.arguments));
        EXPECT_EQ(run.out, "") << c.complaint;
        EXPECT_EQ(run.err, "vql: " + c.complaint + "\n" + (c.status == 2 ? hint : ""));
        EXPECT_EQ(run.exitCode, c.status) << c.complaint;
    }
}

// A complaint is one line of a terminal, however long the argument it names.
TEST(Commands, AComplaintAboutAHugeArgumentIsCut) {
    const std::string huge(100'000, 'a');
    const VqlRun run = runVql("", withArguments({huge}));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "vql: unknown command '" + huge.substr(0, 3000 - 17) +
                           "...\nTry 'vql --help' for more information.\n");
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
    // Line i from the second on takes the one slot when a draw below i + 1 is 0.
    FairRandom random(FairRandom::keyFromSeed(99));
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
