// GNU coreutils' own tests of shuf (tests/shuf/shuf.sh and shuf-reservoir.sh), each as pick
// takes it: `shuf FILE` is `pick -f FILE -n N`, shuf -e's words are operands, --random-source
// is --seed, and shuf with no -n is pick -n with as many as shuf would print. Every case runs
// against the built vql and, where it is installed, against shuf itself, so that the two are
// seen to agree.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_process.h"

namespace {

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::vector<std::string> linesOf(const std::string& text, char end = '\n') {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream stream(text);
    while (std::getline(stream, line, end)) {
        lines.push_back(line);
    }
    return lines;
}

std::string numbersFrom(long first, long last) {
    std::string text;
    for (long number = first; number <= last; ++number) {
        text += std::to_string(number) + "\n";
    }
    return text;
}

// How a case ends: with results (status 0), refused as a command line (shuf says 1, vql 2), or
// failed (1 for both).
enum class Ending { Results, Refused, Failed };

// What one program run left.
struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

// One of shuf's cases: its arguments for shuf and for pick, what standard input holds ("-" for
// none: closed), how it ends, and what its output must be.
struct ShufCase {
    std::string what;
    std::vector<std::string> shuf;
    std::vector<std::string> pick;
    std::string input;
    Ending ending;
    std::function<bool(const std::string& out)> expected = [](const std::string& out) {
        return out.empty();
    };
    // For shuf, which repeats for ever without -n: the lines head -n keeps of its output.
    int cut = 0;
    // The complaint, where both word it alike, after "vql: " or "shuf: ".
    std::string complaint = "";
};

constexpr const char* closed = "\x01 closed";

class ShufCases : public testing::Test {
  protected:
    ShufCases() {
        writeFile(path("in"), numbersFrom(1, 100));
        mkdir(path("unreadable").c_str(), 0755);
    }

    std::string path(const std::string& name) const { return scratch_.path() + "/" + name; }

    // Runs program (vql's path with "pick" first, or shuf) with the arguments in the scratch
    // folder, standard input from input, and its output cut after cut lines when cut is not 0.
    ProgramRun run(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& input, int cut = 0) {
        std::string command = "cd " + shellQuoted(scratch_.path()) + " && { " + program;
        for (const std::string& argument : arguments) {
            command += " " + shellQuoted(argument);
        }
        if (input == closed) {
            command += " <&-";
        } else {
            writeFile(path("stdin"), input);
            command += " <stdin";
        }
        command += " 2>" + shellQuoted(path("err")) + "; }";
        if (cut > 0) {
            command += " | head -n " + std::to_string(cut);
        }
        command += " >" + shellQuoted(path("out"));
        const int status = runShellCommand(command, path("shell"));
        return {status, readFile(path("out")), readFile(path("err"))};
    }

    // Checks each case against the program; pick says whether it is vql's.
    void check(const std::vector<ShufCase>& cases, const std::string& program, bool pick) {
        for (const ShufCase& c : cases) {
            const ProgramRun done = run(program, pick ? c.pick : c.shuf, c.input, pick ? 0 : c.cut);
            const int status = c.ending == Ending::Results  ? 0
                               : c.ending == Ending::Failed ? 1
                               : pick                       ? 2
                                                            : 1;
            EXPECT_EQ(done.status, status) << program << ": " << c.what << "\n" << done.err;
            if (c.ending == Ending::Results) {
                EXPECT_EQ(done.err, "") << program << ": " << c.what;
                EXPECT_TRUE(c.expected(done.out)) << program << ": " << c.what << ", printed:\n"
                                                  << done.out.substr(0, 200);
            } else {
                EXPECT_EQ(done.out, "") << program << ": " << c.what;
                // One line of complaint, and from vql for a refused command line the
                // pointer to the help (shuf has it for some).
                const std::string name = pick ? "vql: " : "shuf: ";
                EXPECT_TRUE(done.err.starts_with(name + c.complaint))
                    << program << ": " << c.what << "\n"
                    << done.err;
                if (pick) {
                    EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'),
                              c.ending == Ending::Refused ? 2 : 1)
                        << c.what << "\n"
                        << done.err;
                }
            }
        }
    }

    // Runs the cases against vql and, where it is installed, shuf.
    void checkBoth(const std::vector<ShufCase>& cases) {
        check(cases, shellQuoted(VQL_BINARY) + " pick", true);
        if (runShellCommand("command -v shuf", "/dev/null") == 0) {
            check(cases, "shuf", false);
        }
    }

    ScratchDirectory scratch_;
};

// out holds exactly the lines of text, in another order.
std::function<bool(const std::string&)> shuffled(const std::string& text) {
    return [text](const std::string& out) {
        std::vector<std::string> got = linesOf(out);
        std::vector<std::string> wanted = linesOf(text);
        std::sort(got.begin(), got.end());
        std::sort(wanted.begin(), wanted.end());
        return out != text && got == wanted && out.ends_with('\n');
    };
}

// out is lines lines, drawn from first to last, each of those coming up at least once.
std::function<bool(const std::string&)> allOf(long first, long last, std::size_t lines) {
    return [=](const std::string& out) {
        const std::vector<std::string> got = linesOf(out);
        std::set<std::string> seen(got.begin(), got.end());
        const std::vector<std::string> wanted = linesOf(numbersFrom(first, last));
        return got.size() == lines && seen == std::set<std::string>(wanted.begin(), wanted.end());
    };
}

std::function<bool(const std::string&)> lineCount(std::size_t lines) {
    return [lines](const std::string& out) {
        return linesOf(out).size() == lines && (lines == 0 || out.ends_with('\n'));
    };
}

std::function<bool(const std::string&)> exactly(const std::string& text) {
    return [text](const std::string& out) { return out == text; };
}

// tests/shuf/shuf.sh, case by case in its order.
TEST_F(ShufCases, ShufShPasses) {
    const std::string in = numbersFrom(1, 100);
    const std::string letters = "A\nB\nC\nD\nE\n";
    std::vector<ShufCase> cases = {
        {"draws without getrandom's help",
         {"-i", "1-9"},
         {"-i", "1-9", "-n", "9"},
         "",
         Ending::Results,
         shuffled(numbersFrom(1, 9))},
        {"a file shuffled", {"in"}, {"-f", "in", "-n", "100"}, "", Ending::Results, shuffled(in)},
        {"-i shuffled",
         {"-i", "1-100"},
         {"-i", "1-100", "-n", "100"},
         "",
         Ending::Results,
         shuffled(in)},
        {"-r -n 0 with standard input closed",
         {"-r", "-n", "0", "in"},
         {"-r", "-n", "0", "-f", "in"},
         closed,
         Ending::Results},
        {"-e's words",
         {"-e", "a", "b", "c", "d", "e"},
         {"-n", "5", "a", "b", "c", "d", "e"},
         "",
         Ending::Results,
         [](const std::string& out) {
             std::vector<std::string> got = linesOf(out);
             std::sort(got.begin(), got.end());
             return got == std::vector<std::string>{"a", "b", "c", "d", "e"};
         }},
        {"-r with nothing to repeat", {"-er"}, {"-r"}, "", Ending::Failed},
        {"-i with an operand", {"-i0-0", "1"}, {"-i0-0", "1"}, "", Ending::Refused},
        {"8193 bytes of input",
         {},
         {"-n", "1860"},
         numbersFrom(1, 1860),
         Ending::Results,
         shuffled(numbersFrom(1, 1860))},
        {"-z ends with NUL",
         {"--zero-terminated", "-i", "1-1"},
         {"--zero-terminated", "-i", "1-1"},
         "",
         Ending::Results,
         exactly(std::string("1\0", 2))},
        {"a small subset of the largest range",
         {"-i1-9223372036854775807", "-n2"},
         {"-i1-9223372036854775807", "-n2"},
         "",
         Ending::Results,
         lineCount(2)},
        {"-n 0 opens no file",
         {"-n0", "unreadable"},
         {"-n0", "-f", "unreadable"},
         "",
         Ending::Results},
        {"-n 1 reads the file",
         {"-n1", "unreadable"},
         {"-n1", "-f", "unreadable"},
         "",
         Ending::Failed},
        {"the smallest of several -n",
         {"-n10", "-i0-9", "-n3", "-n20"},
         {"-n10", "-i0-9", "-n3", "-n20"},
         "",
         Ending::Results,
         lineCount(3)},
        {"-i with -e's words", {"-i0-9", "-e", "A", "B"}, {"-i0-9", "A", "B"}, "", Ending::Refused},
        {"an invalid -n", {"-nA"}, {"-nA"}, "", Ending::Refused},
        {"a second -i",
         {"-i0-9", "-n10", "-i8-90"},
         {"-i0-9", "-n10", "-i8-90"},
         "",
         Ending::Refused,
         nullptr,
         0,
         "multiple -i options specified"},
        {"a second -o",
         {"-i0-9", "-o", "A", "-o", "B"},
         {"-i0-9", "-o", "A", "-o", "B"},
         "",
         Ending::Refused,
         nullptr,
         0,
         "multiple output files specified"},
        {"the same -i again",
         {"-i0-9", "-i0-9"},
         {"-i0-9", "-i0-9"},
         "",
         Ending::Refused,
         nullptr,
         0,
         "multiple -i options specified"},
        {"the same -o again",
         {"-i0-9", "-o", "A", "-o", "A"},
         {"-i0-9", "-o", "A", "-o", "A"},
         "",
         Ending::Results},
        {"the same random source again",
         {"-i0-9", "--random-source", "in", "--random-source", "in"},
         {"-i0-9", "-n", "10", "--seed", "1", "--seed", "1"},
         "",
         Ending::Results,
         shuffled(numbersFrom(0, 9))},
        {"a second random source",
         {"-i0-9", "--random-source", "in", "--random-source", "stdin"},
         {"-i0-9", "--seed", "1", "--seed", "2"},
         "",
         Ending::Refused},
        {"--repeat without a count, cut at 1000",
         {"--rep", "-i", "0-10"},
         {"--rep", "-i", "0-10", "-n", "1000"},
         "",
         Ending::Results,
         allOf(0, 10, 1000),
         1000},
        {"--repeat past the range",
         {"--rep", "-i0-9", "-n1000"},
         {"--rep", "-i0-9", "-n1000"},
         "",
         Ending::Results,
         allOf(0, 9, 1000)},
        {"--repeat from a low of 222",
         {"--rep", "-i222-233", "-n2000"},
         {"--rep", "-i222-233", "-n2000"},
         "",
         Ending::Results,
         allOf(222, 233, 2000)},
        {"--repeat -i -n 0",
         {"--rep", "-i0-9", "-n0"},
         {"--rep", "-i0-9", "-n0"},
         "",
         Ending::Results},
        {"--repeat -e's words, cut at 1000",
         {"--rep", "-e", "A", "B", "C", "D"},
         {"--rep", "-n", "1000", "A", "B", "C", "D"},
         "",
         Ending::Results,
         lineCount(1000),
         1000},
        {"--repeat standard input, cut at 1000",
         {"--rep"},
         {"--rep", "-n", "1000"},
         letters,
         Ending::Results,
         lineCount(1000),
         1000},
        {"--repeat standard input past its lines",
         {"--rep", "-n2000"},
         {"--rep", "-n2000"},
         letters,
         Ending::Results,
         [](const std::string& out) {
             const std::vector<std::string> got = linesOf(out);
             return got.size() == 2000 && std::set<std::string>(got.begin(), got.end()) ==
                                              std::set<std::string>{"A", "B", "C", "D", "E"};
         }},
        {"--repeat standard input -n 0",
         {"--rep", "-n0"},
         {"--rep", "-n0"},
         letters,
         Ending::Results},
        {"/dev/null with standard input closed",
         {"/dev/null"},
         {"-f", "/dev/null", "-n", "1"},
         closed,
         Ending::Results},
    };
    // shuf's own check of a file it cannot read needs a user who cannot read it; root reads
    // every file, and the folder above stands for it then.
    writeFile(path("unreadable-file"), "a\n");
    chmod(path("unreadable-file").c_str(), 0);
    if (access(path("unreadable-file").c_str(), R_OK) != 0) {
        cases.push_back({"-n 0 opens no unreadable file",
                         {"-n0", "unreadable-file"},
                         {"-n0", "-f", "unreadable-file"},
                         "",
                         Ending::Results});
        cases.push_back({"-n 1 of an unreadable file",
                         {"-n1", "unreadable-file"},
                         {"-n1", "-f", "unreadable-file"},
                         "",
                         Ending::Failed});
    }
    checkBoth(cases);

    // Two runs of the largest range draw differently (1 in 2^63 that they do not).
    const std::vector<std::string> draw = {"-i", "1-9223372036854775807", "-n", "1"};
    const ProgramRun first = run(shellQuoted(VQL_BINARY) + " pick", draw, "");
    const ProgramRun second = run(shellQuoted(VQL_BINARY) + " pick", draw, "");
    EXPECT_EQ(first.status, 0);
    EXPECT_NE(first.out, second.out);
}

// shuf.sh's memory case: memory that runs out (ulimit -v 8192) ends vql with status 1.
TEST_F(ShufCases, MemoryThatRunsOutEndsWithStatusOne) {
#ifdef VQL_SANITIZED
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#endif
    const ProgramRun starved = run("ulimit -v 8192 && " + shellQuoted(VQL_BINARY) + " pick",
                                   {"-i1-1000000", "-n", "1000000"}, "");
    EXPECT_EQ(starved.status, 1) << starved.err;
    EXPECT_EQ(starved.err, "vql: out of memory\n");
}

// tests/shuf/shuf-reservoir.sh: every count of input lines with every count wanted, around
// the batches shuf keeps its sample in, each written with -o; an empty input makes an empty
// file.
TEST_F(ShufCases, ShufReservoirShPasses) {
    const long counts[] = {0, 1, 5, 1023, 1024, 1025, 3071, 3072, 3073};
    std::vector<ShufCase> cases;
    for (const long in : counts) {
        for (const long out : counts) {
            const std::string file = "out_" + std::to_string(in) + "_" + std::to_string(out);
            const std::string n = std::to_string(out);
            cases.push_back({file,
                             {"-n", n, "-o", file},
                             {"-n", n, "-o", file},
                             numbersFrom(1, in),
                             Ending::Results});
        }
    }
    for (const std::string& program : {shellQuoted(VQL_BINARY) + " pick", std::string("shuf")}) {
        if (program == "shuf" && runShellCommand("command -v shuf", "/dev/null") != 0) {
            continue;
        }
        check(cases, program, program != "shuf");
        for (const long in : counts) {
            for (const long out : counts) {
                const std::string file =
                    path("out_" + std::to_string(in) + "_" + std::to_string(out));
                struct stat made;
                ASSERT_EQ(stat(file.c_str(), &made), 0) << program << ": no " << file;
                const std::vector<std::string> lines = linesOf(readFile(file));
                const std::set<std::string> distinct(lines.begin(), lines.end());
                const std::size_t expected = static_cast<std::size_t>(std::min(in, out));
                EXPECT_EQ(lines.size(), expected) << program << ": " << file;
                EXPECT_EQ(distinct.size(), expected) << program << ": " << file;
                EXPECT_TRUE(std::all_of(lines.begin(), lines.end(),
                                        [in](const std::string& line) {
                                            return !line.empty() &&
                                                   line.find_first_not_of("0123456789") ==
                                                       std::string::npos &&
                                                   std::stol(line) >= 1 && std::stol(line) <= in;
                                        }))
                    << program << ": " << file;
                unlink(file.c_str());
            }
        }
    }
}

}  // namespace
