#include "tools/list_picker.h"

#include <gtest/gtest.h>

#include <map>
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

}  // namespace
