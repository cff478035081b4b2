// The completions vql makes for bash, zsh and fish, as each shell runs them when Tab is
// pressed.

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Shells, Completion, testing::Values("bash", "zsh", "fish"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
