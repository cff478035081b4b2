// The commands' options as the table of tools gives them: every option a command takes does
// what it says on every way the command reads its entries, alone and together with the
// command's other options, and every option a command does not take is refused. The options
// and who takes them come from the table, so a new option or row is covered here at once.

#include "shell/tool_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/options.h"
#include "testing/scripted_dialogue.h"

namespace {

// One way of running a command: its operands and its standard input.
struct Way {
    std::string name;
    std::vector<std::string> operands;
    std::string input = "";
};

const std::vector<std::string> entries = {"a", "b", "c", "d", "e"};

// Every way each command reads what it draws for: for pick its operands and standard input,
// for roll no dice and several.
const std::map<std::string, std::vector<Way>> ways = {
    {"table", {{"cells", {"1", "1000", "3", "2"}}}},
    {"coin", {{"flips", {"3"}}}},
    {"number", {{"range", {"1", "1000000"}}}},
    {"direction", {{"relative", {}}, {"compass8", {"compass8"}}}},
    {"8ball", {{"no question", {}}, {"a question", {"will", "it", "rain?"}}}},
    {"pick", {{"operands", entries}, {"standard input", {}, "a\nb\nc\nd\ne\n"}}},
    {"state", {{"alone", {}}}},
    {"roll", {{"no dice", {}}, {"several dice", {"3d6", "d20+2", "2d8-1"}}}},
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What the command prints on that way with these options before its operands, from seed.
std::string output(const Tool& tool, const Way& way, const std::vector<std::string>& options,
                   std::uint64_t seed = 0) {
    ScriptedDialogue dialogue(way.input);
    dialogue.fair = FairRandom(FairRandom::keyFromSeed(seed));
    std::vector<std::string> words = {std::string(tool.command)};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), way.operands.begin(), way.operands.end());
    dialogue.runCommand(words);
    return dialogue.text();
}

// The options typed as given: "--count=7" for a number, "--repeat" for a flag.
std::vector<std::string> typed(const std::vector<const CommandOption*>& options) {
    std::vector<std::string> words;
    for (const CommandOption* option : options) {
        words.push_back("--" + std::string(option->name) +
                        (option->kind == OptionKind::Flag ? "" : "=7"));
    }
    return words;
}

// The same by their letters: "-n", "7".
std::vector<std::string> byLetter(const std::vector<const CommandOption*>& options) {
    std::vector<std::string> words;
    for (const CommandOption* option : options) {
        words.push_back(std::string("-") + option->letter);
        if (option->kind != OptionKind::Flag) {
            words.emplace_back("7");
        }
    }
    return words;
}

bool has(const std::vector<const CommandOption*>& options, std::string_view name) {
    return std::any_of(options.begin(), options.end(),
                       [name](const CommandOption* option) { return option->name == name; });
}

// What the output with the options given (7 for --count) must be, next to the output
// without one of them from the same seed.
struct Check {
    const Tool& tool;
    const Way& way;
    const std::vector<const CommandOption*>& given;
    const std::string& out;

    // The output from the same seed with the options given but the one of that name.
    std::string without(std::string_view name) const {
        std::vector<const CommandOption*> rest;
        std::copy_if(given.begin(), given.end(), std::back_inserter(rest),
                     [name](const CommandOption* option) { return option->name != name; });
        return output(tool, way, typed(rest));
    }
};

// --count 7: pick takes seven different entries (all five, each once), or with --repeat
// seven entries, some of them twice; every other command makes each of its draws seven times
// (roll each DICE in turn), the first of them the draw made without --count.
void checkCount(const Check& c) {
    const std::vector<std::string> lines = linesOf(c.out);
    const std::vector<std::string> plainLines = linesOf(c.without("count"));
    if (c.tool.command == "pick") {
        std::multiset<std::string> picked(lines.begin(), lines.end());
        if (has(c.given, "repeat")) {
            ASSERT_EQ(lines.size(), 7u) << c.out;
            for (const std::string& line : lines) {
                EXPECT_NE(std::find(entries.begin(), entries.end(), line), entries.end()) << line;
            }
            EXPECT_LT(std::set<std::string>(lines.begin(), lines.end()).size(), 7u) << c.out;
        } else {
            EXPECT_EQ(picked, std::multiset<std::string>(entries.begin(), entries.end())) << c.out;
        }
        return;
    }
    ASSERT_EQ(lines.size(), 7 * plainLines.size()) << c.out;
    EXPECT_EQ(lines[0], plainLines[0]) << "the first draw is the one made without --count";
}

// --repeat: each line is an entry, drawn from all of them each time.
void checkRepeat(const Check& c) {
    const std::vector<std::string> lines = linesOf(c.out);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_NE(std::find(entries.begin(), entries.end(), line), entries.end()) << line;
    }
}

// --separate: each total is "DICE: FACES = TOTAL", the faces that many, and the total the one
// printed without it.
void checkSeparate(const Check& c) {
    const std::vector<std::string> lines = linesOf(c.out);
    const std::vector<std::string> totals =
        linesOf(output(c.tool, c.way,
                       typed(has(c.given, "count") ? std::vector{findCommandOption("count")}
                                                   : std::vector<const CommandOption*>{})));
    ASSERT_EQ(lines.size(), totals.size()) << c.out;
    std::vector<std::string> dice =
        c.way.operands.empty() ? std::vector<std::string>{"d6"} : c.way.operands;
    const std::size_t times = has(c.given, "count") ? 7 : 1;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const std::string& name = dice[line / times];
        EXPECT_TRUE(lines[line].starts_with(name + ": ")) << lines[line];
        EXPECT_TRUE(lines[line].ends_with(" = " + totals[line])) << lines[line];
        const std::string faces =
            lines[line].substr(name.size() + 2, lines[line].rfind(" = ") - name.size() - 2);
        const std::size_t d = name.find('d');
        const std::size_t expected = d == 0 ? 1 : std::stoul(name.substr(0, d));
        EXPECT_EQ(static_cast<std::size_t>(std::count(faces.begin(), faces.end(), ' ')) + 1,
                  expected)
            << lines[line];
    }
}

// What each option of the catalogue does; an option without a check here fails the test.
const std::map<std::string, std::function<void(const Check&)>> checks = {
    {"count", checkCount},
    {"repeat", checkRepeat},
    {"separate", checkSeparate},
};

// Every set of the options the tool takes: none, each alone, and each with the others.
std::vector<std::vector<const CommandOption*>> optionSets(const Tool& tool) {
    const std::vector<const CommandOption*> all = optionsOf(tool);
    std::vector<std::vector<const CommandOption*>> sets;
    for (std::size_t mask = 1; mask < (std::size_t{1} << all.size()); ++mask) {
        std::vector<const CommandOption*> set;
        for (std::size_t bit = 0; bit < all.size(); ++bit) {
            if (((mask >> bit) & 1) != 0) {
                set.push_back(all[bit]);
            }
        }
        sets.push_back(set);
    }
    return sets;
}

std::string namesOf(const std::vector<const CommandOption*>& options) {
    std::string names;
    for (const CommandOption* option : options) {
        names += " --" + std::string(option->name);
    }
    return names;
}

TEST(CommandOptions, EachDoesWhatItSaysOnEveryWayItsCommandReads) {
    for (const Tool& tool : toolTable()) {
        if (tool.command.empty()) {
            continue;
        }
        const auto found = ways.find(std::string(tool.command));
        ASSERT_NE(found, ways.end()) << "no way to run " << tool.command << " here";
        for (const Way& way : found->second) {
            for (const auto& given : optionSets(tool)) {
                SCOPED_TRACE(std::string(tool.command) + " (" + way.name + ")" + namesOf(given));
                const std::string out = output(tool, way, typed(given));
                EXPECT_EQ(output(tool, way, byLetter(given)), out) << "the letters are the same";
                for (const CommandOption* option : given) {
                    const auto check = checks.find(std::string(option->name));
                    ASSERT_NE(check, checks.end()) << "no check for --" << option->name;
                    check->second(Check{tool, way, given, out});
                }
            }
        }
    }
}

// No option goes unseen: on every way, over a few seeds, each option alone changes what is
// printed.
TEST(CommandOptions, NoneIsIgnoredOnAnyWay) {
    for (const Tool& tool : toolTable()) {
        if (tool.command.empty() || !ways.contains(std::string(tool.command))) {
            continue;
        }
        for (const Way& way : ways.at(std::string(tool.command))) {
            for (const CommandOption* option : optionsOf(tool)) {
                std::string plain;
                std::string with;
                for (std::uint64_t seed = 0; seed < 5; ++seed) {
                    plain += output(tool, way, {}, seed);
                    with += output(tool, way, typed({option}), seed);
                }
                EXPECT_NE(with, plain) << tool.command << " (" << way.name << ") --" << option->name
                                       << " changed nothing";
            }
        }
    }
}

// Every option of the catalogue given to a command that does not take it is refused before
// anything runs, by its long name and by its letter, before the command's name and after it,
// and the refusal points to that command's help; the dialogue takes none of them.
TEST(CommandOptions, EachIsRefusedByEveryCommandThatDoesNotTakeIt) {
    for (const CommandOption& option : commandOptions()) {
        const std::string value = option.kind == OptionKind::Flag ? "" : "=3";
        std::vector<std::vector<std::string>> spellings = {
            {"--" + std::string(option.name) + value}};
        if (option.letter != 0) {
            spellings.push_back({std::string("-") + option.letter});
            if (option.kind != OptionKind::Flag) {
                spellings.back().emplace_back("3");
            }
        }
        for (const auto& spelling : spellings) {
            const auto refusedFor = [&](const std::vector<std::string>& words) {
                std::vector<const char*> arguments;
                for (const std::string& word : words) {
                    arguments.push_back(word.c_str());
                }
                return readCommandLine(arguments);
            };
            const CommandLine dialogue = refusedFor(spelling);
            EXPECT_EQ(dialogue.action, CommandAction::Unrecognized) << spelling[0];
            EXPECT_EQ(dialogue.complaint,
                      "option '--" + std::string(option.name) + "' does not apply to the dialogue");
            for (const Tool& tool : toolTable()) {
                if (tool.command.empty() || takesOption(tool, option.name)) {
                    continue;
                }
                std::vector<std::string> after = {std::string(tool.command)};
                for (const Way& way : ways.at(std::string(tool.command))) {
                    after.insert(after.end(), way.operands.begin(), way.operands.end());
                    break;
                }
                std::vector<std::string> before = spelling;
                before.insert(before.end(), after.begin(), after.end());
                after.insert(after.end(), spelling.begin(), spelling.end());
                for (const auto& words : {before, after}) {
                    const CommandLine line = refusedFor(words);
                    EXPECT_EQ(line.action, CommandAction::Unrecognized)
                        << tool.command << " " << spelling[0];
                    EXPECT_EQ(line.complaint, "option '--" + std::string(option.name) +
                                                  "' does not apply to '" +
                                                  std::string(tool.command) + "'");
                    EXPECT_EQ(line.tool, &tool) << tool.command << " " << spelling[0];
                }
            }
        }
    }
}

// In --help's overview the help of an option that one command alone takes starts with that
// command's name, and the help of one that several take does not.
TEST(CommandOptions, TheOverviewNamesTheOneCommandThatTakesAnOption) {
    const std::vector<std::string> help = linesOf(std::string(helpText()));
    for (const CommandOption& option : commandOptions()) {
        std::vector<std::string> takers;
        for (const Tool& tool : toolTable()) {
            if (!tool.command.empty() && takesOption(tool, option.name)) {
                takers.emplace_back(tool.command);
            }
        }
        const std::string name = "--" + std::string(option.name);
        const auto line = std::find_if(help.begin(), help.end(), [&name](const std::string& each) {
            return each.starts_with("  ") && each.find(name) != std::string::npos;
        });
        ASSERT_NE(line, help.end()) << name;
        const std::string first(option.help.substr(0, option.help.find('\n')));
        EXPECT_TRUE(line->ends_with("  " + (takers.size() == 1 ? takers[0] + ": " : "") + first))
            << *line;
    }
}

}  // namespace
