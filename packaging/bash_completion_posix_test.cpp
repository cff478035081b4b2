// The bash completion installed with the package, as bash runs it when Tab is pressed.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/options.h"
#include "testing/test_process.h"

namespace {

// A command line as bash has split it into words when Tab is pressed at its end (the last
// word is the one being completed; "=" is a word of its own), and what must be offered.
struct CompletionCase {
    std::vector<std::string> words;
    std::string offered;  // one a line, sorted
};

const CompletionCase completionCases[] = {
    {{"vql", "co"}, "coin\n"},
    {{"vql", "8"}, "8ball\n"},
    {{"vql", "direction", ""}, "compass\ncompass8\nrelative\n"},
    {{"vql", "direction", "comp"}, "compass\ncompass8\n"},
    {{"vql", "direction", "north", ""}, ""},
    {{"vql", "state", "d"}, ""},
    {{"vql", "table", "1", ""}, ""},
    // The value of an option is neither the command nor an operand.
    {{"vql", "--seed", "5", "d"}, "direction\n"},
    {{"vql", "-n", "3", "direction", "r"}, "relative\n"},
    {{"vql", "--count", "=", "2", "d"}, "direction\n"},
    {{"vql", "--co", "2", "d"}, "direction\n"},
    {{"vql", "-rn", "2", "s"}, "state\n"},
    {{"vql", "-n2", "s"}, "state\n"},
    {{"vql", "--no-music", "s"}, "state\n"},
    {{"vql", "--seed", ""}, ""},
    {{"vql", "--seed", "="}, ""},
    {{"vql", "state", "-n", ""}, ""},
    // Options, as far as they apply to the command.
    {{"vql", "--r"}, "--repeat\n"},
    {{"vql", "state", "--"}, "--count\n--help\n--seed\n--version\n"},
    {{"vql", "direction", "--"}, "--count\n--help\n--seed\n--version\n"},
    {{"vql", "roll", "3d6", "--s"}, "--seed\n--separate\n"},
    {{"vql", "pick", "--s"}, "--seed\n"},
    {{"vql", "pick", "a", "-"}, "--count\n--help\n--repeat\n--seed\n--version\n"},
    {{"vql", "table", "--"}, "--help\n--seed\n--version\n"},
    {{"vql", "coin", "--c"}, ""},
    // After --, every word is an operand.
    {{"vql", "--", "d"}, "direction\n"},
    {{"vql", "r"}, "roll\n"},
    {{"vql", "--", "direction", "--"}, ""},
    {{"vql", "-5", ""}, ""},
};

// Single-quoted for the shell.
std::string shellQuoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// What bash offers when Tab is pressed at the end of the command line split into words (the
// last one being completed), one a line and sorted; a failure is added to the test's.
std::string offeredFor(const std::vector<std::string>& split) {
    const ScratchDirectory scratch;
    const std::string output = scratch.path() + "/offered";
    std::string words;
    std::string line;
    for (const std::string& word : split) {
        words.append(" ").append(shellQuoted(word));
        line.append(line.empty() ? "" : " ").append(word);
    }
    // The function is the one the script registers for vql, called as bash calls it.
    const std::string script =
        "source " + shellQuoted(VQL_SOURCE_DIR "/packaging/vql.bash-completion") +
        " || exit 1\n"
        "[[ $(complete -p vql) =~ -F\\ ([^ ]+) ]] || exit 1\n"
        "COMP_WORDS=(" +
        words + ")\nCOMP_CWORD=" + std::to_string(split.size() - 1) +
        "\nCOMP_LINE=" + shellQuoted(line) + "\nCOMP_POINT=" + std::to_string(line.size()) +
        "\n\"${BASH_REMATCH[1]}\" vql \"${COMP_WORDS[COMP_CWORD]}\" "
        "\"${COMP_WORDS[COMP_CWORD-1]}\" || exit 1\n"
        "((${#COMPREPLY[@]} == 0)) || printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n";
    EXPECT_EQ(runShellCommand("bash --norc --noprofile -c " + shellQuoted(script), output), 0)
        << line << "<Tab>: " << readFile(output);
    return readFile(output);
}

bool bashIsThere() {
    return runShellCommand("command -v bash", "/dev/null") == 0;
}

TEST(BashCompletion, OffersCommandsDirectionKindsAndTheOptionsThatApply) {
    if (!bashIsThere()) {
        GTEST_SKIP() << "bash is not installed";
    }
    for (const CompletionCase& completion : completionCases) {
        std::string line;
        for (const std::string& word : completion.words) {
            line.append(line.empty() ? "" : " ").append(word);
        }
        EXPECT_EQ(offeredFor(completion.words), completion.offered) << line << "<Tab>";
    }
}

// A command or a long option added to vql is offered too: the completion offers exactly the
// commands and the long options --help lists.
TEST(BashCompletion, OffersEveryCommandAndLongOptionOfTheHelp) {
    if (!bashIsThere()) {
        GTEST_SKIP() << "bash is not installed";
    }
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
    EXPECT_EQ(offeredFor({"vql", ""}), lines(commands));
    EXPECT_EQ(offeredFor({"vql", "--"}), lines(options));
}

}  // namespace
