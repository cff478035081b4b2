#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scripted_dialogue.h"

namespace {

const std::string prompt =
    "Enter an object then press enter, when you are done enter the word done\n";

// The item the tool must pick from items with its millisecond seed.
std::string expectedPick(const std::vector<std::string>& items, std::uint32_t milliseconds) {
    RandomSource reference;
    reference.seed(milliseconds);
    return items[reference.draw(items.size())];
}

TEST(ListPicker, PicksOneOfTheWordsWithTheMillisecondSeed) {
    struct Case {
        const char* input;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"a b c done\n", {"a", "b", "c"}},
        {"apple pie\ndone\n", {"apple", "pie"}},
        {"Done DONE x\ndone\n", {"Done", "DONE", "x"}},  // only "done" ends the list
        {"done. Done! done?\tdones\ndone\n", {"done.", "Done!", "done?", "dones"}},
        {"don doned xdone\tdone", {"don", "doned", "xdone"}},
        {"first do don d\ndone\n", {"first", "do", "don", "d"}},  // beginnings of done, later on
        {"only\ndone\n", {"only"}},
        {"x x y\ndone\n", {"x", "x", "y"}},
        {"cut short", {"cut", "short"}},  // end of input counts as done
    };
    for (const Case& c : cases) {
        for (std::uint32_t milliseconds : {1u, 5000u, 4294967295u}) {
            ScriptedDialogue dialogue(c.input);
            dialogue.clocks.milliseconds = milliseconds;
            runListPicker(dialogue.context);
            EXPECT_EQ(dialogue.text(), prompt + "\n" + expectedPick(c.items, milliseconds) + "\n\n")
                << c.input;
        }
    }
}

TEST(ListPicker, ALongListIsDrawnFromWithTheWideDraw) {
    // More words than one value of the generator can reach, and more than one block holds.
    std::vector<std::string> items;
    std::string script;
    for (std::uint64_t i = 0; i < 300000; ++i) {
        items.push_back("word" + std::to_string(i * 7919 % 1000003));
        script += items.back() + (i % 10 == 9 ? "\n" : " ");
    }
    script += "done\n";
    for (std::uint32_t milliseconds : {1u, 5000u, 4294967295u}) {
        ScriptedDialogue dialogue(script);
        dialogue.clocks.milliseconds = milliseconds;
        runListPicker(dialogue.context);
        EXPECT_EQ(dialogue.text(), prompt + "\n" + expectedPick(items, milliseconds) + "\n\n");
    }
}

TEST(ListPicker, NothingLeftAfterDoneIsAwaited) {
    ScriptedDialogue dialogue("a b done\nrest\n");
    runListPicker(dialogue.context);
    EXPECT_EQ(dialogue.input.unread(), "rest\n");
}

TEST(ListPicker, AWordTwiceIsAboutTwiceAsLikely) {
    std::map<std::string, int> picks;
    for (std::uint32_t milliseconds = 0; milliseconds < 3000; ++milliseconds) {
        ScriptedDialogue dialogue("x x y done\n");
        dialogue.clocks.milliseconds = milliseconds * 7919;
        runListPicker(dialogue.context);
        ++picks[dialogue.text().substr(prompt.size() + 1, 1)];
    }
    EXPECT_NEAR(static_cast<double>(picks["x"]) / picks["y"], 2.0, 0.2);
}

TEST(ListPicker, EmptyListSaysSoAndDrawsNothing) {
    for (const char* input : {"done\n", ""}) {
        ScriptedDialogue dialogue(input, true);
        runListPicker(dialogue.context);
        dialogue.console.finish();
        EXPECT_EQ(dialogue.output.text,
                  prompt + "\n\x1b[92mThere is nothing to pick from\n\n\x1b[39m");
        EXPECT_EQ(dialogue.random.next(), 41u) << "the random source was left alone";
    }
}

// The lines a command picks from, however the input's reads cut them: each read here hands
// over at most a line, and the console reads at most a buffer, so a line longer than that
// reaches the command in pieces.
TEST(ListPickerCommand, TakesWholeLinesWithoutEmptyOnesOrCarriageReturns) {
    const std::string longLine(Console::bufferSize - 1, 'x');
    const struct {
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"New York\ndone\n", {"New York", "done"}},
        {"a\n\n\nb", {"a", "b"}},
        {"a\r\n\r\n b \r\n", {"a", " b "}},
        {"a\rb\n\r\r\n", {"a\rb", "\r"}},
        // A carriage return at the end of a read, the line end at the start of the next.
        {longLine + "\r\nz\n", {longLine, "z"}},
        {longLine + "\ry\n", {longLine + "\ry"}},
        {longLine + "xy\n", {longLine + "xy"}},
    };
    for (const auto& c : cases) {
        ScriptedDialogue dialogue(c.input);
        dialogue.runCommand({"pick", "-n", std::to_string(c.lines.size() + 1)});
        std::vector<std::string> printed;
        std::istringstream lines(dialogue.text());
        for (std::string line; std::getline(lines, line);) {
            printed.push_back(line);
        }
        std::vector<std::string> expected = c.lines;
        std::sort(printed.begin(), printed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(printed, expected) << c.input.substr(0, 20);
    }
}

// The sample holds each entry with equal chance, whatever its place in the input: every
// line of a hundred is among three picks about equally often (seeded, so it cannot flake;
// a count outside the bounds is a chance far below once in a billion).
TEST(ListPickerCommand, EveryLineIsEquallyLikelyToBePicked) {
    std::string input;
    for (int line = 0; line < 100; ++line) {
        input += std::to_string(line) + "\n";
    }
    std::map<std::string, int> picked;
    ScriptedDialogue dialogue("");
    constexpr int runs = 20000;
    for (int run = 0; run < runs; ++run) {
        ScriptedDialogue each(input);
        each.fair = FairRandom(FairRandom::keyFromSeed(static_cast<std::uint64_t>(run)));
        each.runCommand({"pick", "-n", "3"});
        std::istringstream lines(each.text());
        for (std::string line; std::getline(lines, line);) {
            ++picked[line];
        }
    }
    ASSERT_EQ(picked.size(), 100u);
    // Each line: binomial, 20,000 runs at 3 in 100; 600 expected, 23.9 its deviation.
    for (const auto& [line, times] : picked) {
        EXPECT_NEAR(times, 600, 7 * 23.9) << "line " << line;
    }
}

// --count at least the number of entries prints each once, in an order that depends on the
// seed; operands and lines of input alike.
TEST(ListPickerCommand, AllOfThemIsAShuffle) {
    std::vector<std::string> entries;
    std::string input;
    for (int entry = 0; entry < 200; ++entry) {
        entries.push_back(std::to_string(entry) + "e");
        input += entries.back() + "\n";
    }
    for (const bool fromInput : {false, true}) {
        std::set<std::string> orders;
        for (const std::uint64_t seed : {1, 2}) {
            ScriptedDialogue dialogue(fromInput ? input : "");
            dialogue.fair = FairRandom(FairRandom::keyFromSeed(seed));
            std::vector<std::string> words = {"pick", "-n", "1000"};
            if (!fromInput) {
                words.insert(words.end(), entries.begin(), entries.end());
            }
            dialogue.runCommand(words);
            std::istringstream lines(dialogue.text());
            std::multiset<std::string> printed;
            for (std::string line; std::getline(lines, line);) {
                printed.insert(line);
            }
            EXPECT_EQ(printed, std::multiset<std::string>(entries.begin(), entries.end()));
            orders.insert(dialogue.text());
        }
        EXPECT_EQ(orders.size(), 2u) << (fromInput ? "from input" : "operands");
    }
}

}  // namespace
