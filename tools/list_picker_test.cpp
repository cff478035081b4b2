#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/test_support.h"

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

}  // namespace
