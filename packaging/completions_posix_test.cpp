// The completions vql makes for bash, zsh and fish, as each shell runs them when Tab is
// pressed.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/options.h"
#include "testing/test_process.h"

namespace {

// What is typed before Tab (the last word is the one being completed, empty after a space)
// and what must be offered, one a line, sorted. Every shell offers the same.
struct CompletionCase {
    std::string line;
    std::string offered;
};

const CompletionCase completionCases[] = {
    {"vql co", "coin\n"},
    {"vql 8", "8ball\n"},
    {"vql h", "help\n"},
    {"vql help p", "pick\n"},
    {"vql help pick ", ""},
    {"vql direction ", "compass\ncompass8\nrelative\n"},
    {"vql direction comp", "compass\ncompass8\n"},
    {"vql direction north ", ""},
    {"vql state d", ""},
    {"vql table 1 ", ""},
    // The value of an option is neither the command nor an operand.
    {"vql --seed 5 d", "direction\n"},
    {"vql -n 3 direction r", "relative\n"},
    {"vql --count=2 d", "direction\n"},
    {"vql --co 2 d", "direction\n"},
    {"vql -rn 2 s", "state\n"},
    {"vql -n2 s", "state\n"},
    {"vql --no-music s", "state\n"},
    {"vql --seed ", ""},
    {"vql state -n ", ""},
    // A value that is a file: the files of the folder.
    {"vql pick -f ", "list.txt\n"},
    {"vql pick --file l", "list.txt\n"},
    {"vql teams 2 -o ", "list.txt\n"},
    {"vql --song ", "list.txt\n"},
    {"vql pick -i ", ""},
    // Bundled letters: the last one takes the value, or the rest of the word is its value.
    {"vql pick -rf ", "list.txt\n"},
    {"vql pick -rzf l", "list.txt\n"},
    {"vql pick -fr ", ""},
    {"vql -rn 2 pick -o ", "list.txt\n"},
    // Options, as far as they apply to the command.
    {"vql --r", "--repeat\n"},
    {"vql state --", "--count\n--help\n--print-seed\n--seed\n--version\n"},
    {"vql direction --", "--count\n--help\n--print-seed\n--seed\n--version\n"},
    {"vql roll 3d6 --s", "--seed\n--separate\n"},
    {"vql pick --s", "--seed\n"},
    {"vql pick a --",
     "--bag\n--count\n--empty\n--file\n--help\n--input-range\n--left\n--output\n--print-seed\n"
     "--repeat\n--seed\n--version\n--weighted\n--zero-terminated\n"},
    {"vql pick --bag ", ""},
    {"vql pick --bag rota --l", "--left\n"},
    {"vql teams 2 --s", "--seed\n--size\n"},
    {"vql table --", "--help\n--print-seed\n--seed\n--version\n"},
    {"vql coin --c", ""},
    // After --, every word is an operand.
    {"vql -- d", "direction\n"},
    {"vql r", "roll\n"},
    {"vql -- direction --", ""},
    {"vql -5 ", ""},
};

// The words of a line as a shell splits it, the last one (being completed) empty after a
// space; bash makes "=" a word of its own.
std::vector<std::string> wordsOf(const std::string& line, bool equalsIsAWord) {
    std::vector<std::string> words(1);
    for (const char c : line) {
        if (c == ' ') {
            words.emplace_back();
        } else if (c == '=' && equalsIsAWord) {
            if (!words.back().empty()) {
                words.emplace_back();
            }
            words.back() = "=";
            words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    return words;
}

// Single-quoted for the shell.
std::string shellQuoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

bool shellIsThere(const std::string& shell) {
    return runShellCommand("command -v " + shell, "/dev/null") == 0;
}

// What the shell offers when Tab is pressed at the end of the line, one a line and sorted, or
// why it could not be asked.
// The shell runs in a folder of its own that holds one file, list.txt, for the values that
// are files.
std::string offered(const std::string& shell, const std::string& line) {
    const ScratchDirectory scratch;
    const std::string output = scratch.path() + "/offered";
    const std::string folder = scratch.path() + "/folder";
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/list.txt") << "a\n";
    std::string words;
    for (const std::string& word : wordsOf(line, shell == "bash")) {
        words.append(" ").append(shellQuoted(word));
    }
    const std::string count = std::to_string(wordsOf(line, shell == "bash").size());
    std::string command;
    if (shell == "bash") {
        // The function the script registers for vql, called as bash calls it.
        command = "bash --norc --noprofile -c " +
                  shellQuoted("source " + shellQuoted(VQL_TEST_BUILD_DIR "/completions/vql.bash") +
                              " || exit 1\n"
                              "[[ $(complete -p vql) =~ -F\\ ([^ ]+) ]] || exit 1\n"
                              "COMP_WORDS=(" +
                              words + ")\nCOMP_CWORD=$((" + count + " - 1))\nCOMP_LINE=" +
                              shellQuoted(line) + "\nCOMP_POINT=" + std::to_string(line.size()) +
                              "\n\"${BASH_REMATCH[1]}\" vql \"${COMP_WORDS[COMP_CWORD]}\" "
                              "\"${COMP_WORDS[COMP_CWORD-1]}\" || exit 1\n"
                              "((${#COMPREPLY[@]} == 0)) || printf '%s\\n' \"${COMPREPLY[@]}\"");
    } else if (shell == "zsh") {
        // The completion function as zsh's completion system calls it, with compadd as zsh's
        // own offers what it is given that starts with the word being completed.
        command = "zsh -f -c " +
                  shellQuoted(
                      "compdef() { : }\n"
                      "compadd() { while [[ $1 != -- ]]; do shift; done; shift; "
                      "local a; for a in \"$@\"; do [[ $a == ${PREFIX}* ]] && "
                      "print -r -- $a; done }\n"
                      "_files() { compadd -- *(N) }\n"
                      "source " +
                      shellQuoted(VQL_TEST_BUILD_DIR "/completions/_vql") +
                      " || exit 1\n"
                      "words=(" +
                      words + ")\nCURRENT=" + count + "\nPREFIX=${words[CURRENT]}\n_vql || exit 1");
    } else {
        command = "fish --no-config -c " +
                  shellQuoted("source " + shellQuoted(VQL_TEST_BUILD_DIR "/completions/vql.fish") +
                              "; or exit 1; complete -C " + shellQuoted(line) +
                              " | string replace -r '\\t.*' ''");
    }
    EXPECT_EQ(runShellCommand("cd " + shellQuoted(folder) + " && " + command + " | LC_ALL=C sort",
                              output),
              0)
        << shell << ": " << line << "<Tab>: " << readFile(output);
    return readFile(output);
}

class Completion : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (!shellIsThere(GetParam())) {
            GTEST_SKIP() << GetParam() << " is not installed";
        }
    }
};

TEST_P(Completion, OffersCommandsHelpDirectionKindsAndTheOptionsThatApply) {
    for (const CompletionCase& completion : completionCases) {
        EXPECT_EQ(offered(GetParam(), completion.line), completion.offered)
            << GetParam() << ": " << completion.line << "<Tab>";
    }
}

// A command or a long option added to vql is offered too: the completion offers exactly the
// commands and the long options --help lists.
TEST_P(Completion, OffersEveryCommandAndLongOptionOfTheHelp) {
    std::set<std::string> commands;
    std::set<std::string> options;
    bool inCommands = false;
    std::istringstream help{std::string(helpText())};
    for (std::string line; std::getline(help, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (line == "Commands:") {
            inCommands = true;
        } else if (first.empty()) {
            inCommands = false;
        } else if (inCommands) {
            commands.insert(first);
        } else if (line.starts_with(" ")) {
            // The options column: "-n, --count=N" before the description.
            std::istringstream column(line.substr(0, line.find("  ", line.find('-'))));
            for (std::string option; column >> option;) {
                if (option.starts_with("--")) {
                    options.insert(option.substr(0, option.find_first_of(",=")));
                }
            }
        }
    }
    ASSERT_FALSE(commands.empty()) << helpText();
    ASSERT_FALSE(options.empty()) << helpText();
    const auto lines = [](const std::set<std::string>& words) {
        std::string text;
        for (const std::string& word : words) {
            text += word + "\n";
        }
        return text;
    };
    EXPECT_EQ(offered(GetParam(), "vql "), lines(commands));
    // After help, the commands but help itself.
    commands.erase("help");
    EXPECT_EQ(offered(GetParam(), "vql help "), lines(commands));
    EXPECT_EQ(offered(GetParam(), "vql --"), lines(options));
}

// What an interactive bash makes of the line typed, Tab pressed at its end: the line's words
// after completion, each in brackets on a line, as bash then runs them. The shell runs on a
// pseudo-terminal in folder, with the script loaded and no start-up files.
std::string bashCompletedWords(const std::string& folder, const std::string& typed) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        limitChild();
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        setenv("TERM", "dumb", 1);
        setenv("INPUTRC", "/dev/null", 1);
        setenv("PS1", "$ ", 1);
        execlp("bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Tab completes; Ctrl-A then puts printf before the words, Enter runs it, and bash exits.
    const std::string keys =
        "source " + shellQuoted(VQL_TEST_BUILD_DIR "/completions/vql.bash") + "\n" + typed + "\t";
    std::string seen;
    const auto readFor = [&](int milliseconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now())
                                  .count();
            pollfd ready = {terminal, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
                return;
            }
            const ssize_t got = read(terminal, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            seen.append(buffer, static_cast<std::size_t>(got));
        }
    };
    // All typed at once: readline takes the keys in order, whenever they are read.
    const std::string all = keys + "\x01printf '[%s]\\n' \nexit\n";
    [[maybe_unused]] const auto written = write(terminal, all.data(), all.size());
    readFor(10000);
    close(terminal);
    bool timedOut = false;
    waitForChild(child, timedOut, std::chrono::steady_clock::now() + std::chrono::seconds(5));
    std::string words;
    std::istringstream lines(seen);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with("[") && line.ends_with("]")) {
            words += line + "\n";
        }
    }
    return words;
}

// bash offers file names as file names: one with a space is quoted, so that it stays one
// word, and a folder gets its "/" and no space after it, so that its files come next.
TEST(BashCompletion, FileNamesAreQuotedAndFoldersEndInASlash) {
    if (!shellIsThere("bash")) {
        GTEST_SKIP() << "bash is not installed";
    }
    const ScratchDirectory scratch;
    std::ofstream(scratch.path() + "/class list.txt") << "a\n";
    std::filesystem::create_directory(scratch.path() + "/teams");
    EXPECT_EQ(bashCompletedWords(scratch.path(), "vql pick -f cl"),
              "[vql]\n[pick]\n[-f]\n[class list.txt]\n");
    EXPECT_EQ(bashCompletedWords(scratch.path(), "vql teams 2 -o te"),
              "[vql]\n[teams]\n[2]\n[-o]\n[teams/]\n");
    // Other words are no file names: a command is not taken for one.
    EXPECT_EQ(bashCompletedWords(scratch.path(), "vql sta"), "[vql]\n[state]\n");
}

// fish shows each option's help line as --help writes it, an apostrophe and all.
TEST(FishCompletion, DescribesEachOptionInItsHelpLine) {
    if (!shellIsThere("fish")) {
        GTEST_SKIP() << "fish is not installed";
    }
    const ScratchDirectory scratch;
    const std::string output = scratch.path() + "/offered";
    EXPECT_EQ(
        runShellCommand(
            "fish --no-config -c " +
                shellQuoted("source " + shellQuoted(VQL_TEST_BUILD_DIR "/completions/vql.fish") +
                            "; or exit 1; complete -C 'vql roll --od'"),
            output),
        0);
    EXPECT_EQ(readFile(output), "--odds\tprint each result's chance instead of rolling\n");
}

INSTANTIATE_TEST_SUITE_P(Shells, Completion, testing::Values("bash", "zsh", "fish"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
