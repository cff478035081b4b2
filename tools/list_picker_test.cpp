#include "tools/list_picker.h"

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

// The words of a list read back one by one.
std::vector<std::string> contents(const PackedWords& words) {
    std::vector<std::string> read(words.size());
    for (std::uint64_t index = 0; index < words.size(); ++index) {
        words.forEachPiece(index, [&](std::string_view piece) {
            EXPECT_FALSE(piece.empty());
            read[index] += piece;
        });
    }
    return read;
}

TEST(PackedWords, EveryWordComesBackWhereverTheBlockEdgesFall) {
    const std::vector<std::string> words = {
        "a", "bb", "ccc", "dddd", "eeeeeeeeeeeee", "f", std::string(100, 'g'), "h"};
    for (const std::size_t blockSize : {1, 2, 3, 4, 7, 64, 1 << 20}) {
        PackedWords list(blockSize);
        for (const std::string& word : words) {
            // Some words arrive in several pieces, as a word read across input buffers does.
            list.append(std::string_view(word).substr(0, word.size() / 2));
            list.append(std::string_view(word).substr(word.size() / 2));
            list.finishWord();
        }
        EXPECT_EQ(contents(list), words) << "block size " << blockSize;
    }
}

TEST(PackedWords, TheWordBeingBuiltCanBeTestedAndThrownAway) {
    for (const std::size_t blockSize : {1, 3, 5, 64}) {
        PackedWords list(blockSize);
        EXPECT_TRUE(list.unfinishedWordIs(""));
        list.append("do");
        list.append("ne");
        EXPECT_TRUE(list.unfinishedWordIs("done")) << blockSize;
        EXPECT_FALSE(list.unfinishedWordIs("don")) << blockSize;
        EXPECT_FALSE(list.unfinishedWordIs("doneX")) << blockSize;
        list.finishWord();
        list.append("xy");
        list.append("done");
        EXPECT_FALSE(list.unfinishedWordIs("done")) << blockSize;
        EXPECT_TRUE(list.unfinishedWordIs("xydone")) << blockSize;
        list.abandonWord();
        EXPECT_TRUE(list.unfinishedWordIs("")) << blockSize;
        list.append("last");
        list.finishWord();
        EXPECT_EQ(contents(list), (std::vector<std::string>{"done", "last"})) << blockSize;
    }
}

// Words that end exactly where a block ends, one byte short of it and one past it, with the
// closing "done" thrown away right at the edge, as the picker does.
TEST(PackedWords, WordsEndingAtABlockEdgeAndDoneThrownAwayThere) {
    for (const std::size_t blockSize : {3, 4, 5}) {
        for (const std::string& word :
             {std::string("ab"), std::string("abc"), std::string("abcd")}) {
            PackedWords list(blockSize);
            for (int i = 0; i < 3; ++i) {
                list.append(word);
                list.finishWord();
            }
            list.append("done");
            ASSERT_TRUE(list.unfinishedWordIs("done")) << blockSize << word;
            list.abandonWord();
            list.append("x");
            list.finishWord();
            EXPECT_EQ(contents(list), (std::vector<std::string>{word, word, word, "x"}))
                << "block size " << blockSize << ", word " << word;
        }
    }
}

// Many words found in one pass, from the place the last one was found, as the command's
// picks are: the same words as one by one, also where words cross block edges.
TEST(PackedWords, FindingManyWordsInOnePassFindsEachOne) {
    const std::vector<std::string> words = {
        "a", "bb", "ccc", "dddd", "eeeeeeeeeeeee", "f", std::string(100, 'g'), "h", "ii"};
    const std::vector<std::uint64_t> indices = {0, 0, 1, 3, 3, 4, 5, 6, 7, 8, 8};
    for (const std::size_t blockSize : {1, 2, 3, 4, 7, 64}) {
        PackedWords list(blockSize);
        for (const std::string& word : words) {
            list.append(word);
            list.finishWord();
        }
        std::vector<PackedWords::Place> places(indices.size());
        list.findWords(indices, places);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            std::string found;
            list.forEachPieceAt(places[i], [&found](std::string_view piece) { found += piece; });
            EXPECT_EQ(found, words[indices[i]]) << "block size " << blockSize << ", index " << i;
        }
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
        CommandArguments arguments{"pick", {}, c.lines.size() + 1, false};
        runListPickerCommand(dialogue.context, arguments);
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

// Few picks of many keep only the places a full shuffle would have moved: they must come out
// as the first picks of that full shuffle.
TEST(ListPickerCommand, AFewPicksAreTheStartOfAllOfThem) {
    CommandArguments arguments{"pick", {}, std::nullopt, false};
    for (int entry = 0; entry < 200; ++entry) {
        arguments.operands.push_back(std::to_string(entry));
    }
    const auto picked = [&arguments](std::uint64_t count) {
        ScriptedDialogue dialogue("");
        dialogue.random.seed(2024);
        arguments.count = count;
        runListPickerCommand(dialogue.context, arguments);
        return dialogue.text();
    };
    const std::string all = picked(200);
    for (const std::uint64_t few : {1, 2, 5, 24}) {
        const std::string some = picked(few);
        EXPECT_EQ(std::count(some.begin(), some.end(), '\n'), static_cast<long>(few));
        EXPECT_TRUE(all.starts_with(some)) << few;
    }
    std::istringstream lines(all);
    std::set<std::string> distinct;
    for (std::string line; std::getline(lines, line);) {
        distinct.insert(line);
    }
    EXPECT_EQ(distinct.size(), 200u);
}

}  // namespace
