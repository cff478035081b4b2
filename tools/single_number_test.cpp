#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "testing/scripted_dialogue.h"

namespace {

const std::string prompts = "Random number lower limit?\nRadnom number upper limit?\n";

std::string resultFor(long long value) {
    return "\nYour random number is " + std::to_string(value) + "\n\n";
}

TEST(SingleNumber, DrawsBelowTheUpperLimit) {
    ScriptedDialogue dialogue("1\n7\n");
    runSingleNumber(dialogue.context);
    EXPECT_EQ(dialogue.text(), prompts + resultFor(6));
}

TEST(SingleNumber, AdjacentLimitsAlwaysGiveTheLowerOne) {
    for (std::uint32_t seed : {0u, 1u, 99u, 123456789u}) {
        ScriptedDialogue dialogue("4\n5\n");
        dialogue.random.seed(seed);
        runSingleNumber(dialogue.context);
        EXPECT_EQ(dialogue.text(), prompts + resultFor(4));
    }
}

TEST(SingleNumber, LimitsThatLeaveNoNumberAreAskedForAgain) {
    struct Case {
        std::string input;
        std::string text;
    };
    const std::string lowerPrompt = "Random number lower limit?\n";
    const std::string upperPrompt = "Radnom number upper limit?\n";
    const std::string message = "Bad input. Input again: \n";
    for (const Case& c : {
             // Upper limits equal to and below the lower one, and not a number.
             Case{"5\n5\n2\nx\n6\n", prompts + message + message + message + resultFor(5)},
             // A lower limit no upper limit can exceed is asked for again, and only it.
             Case{"2147483647\n2147483646\n2147483647\n",
                  lowerPrompt + message + upperPrompt + resultFor(2147483646)},
         }) {
        ScriptedDialogue dialogue(c.input);
        runSingleNumber(dialogue.context);
        EXPECT_EQ(dialogue.text(), c.text) << c.input;
    }
}

// The number the tool printed after the prompts, or nothing when the text is not the
// prompts and one result line.
std::optional<long long> printedNumber(const std::string& text) {
    const std::string lead = prompts + "\nYour random number is ";
    if (text.rfind(lead, 0) != 0 || !text.ends_with("\n\n")) {
        return std::nullopt;
    }
    const std::string digits = text.substr(lead.size(), text.size() - lead.size() - 2);
    std::size_t used = 0;
    const long long value = std::stoll(digits, &used);
    return used == digits.size() ? std::optional(value) : std::nullopt;
}

// Over a few seeds, every printed number lies within the limits, and a range wider than the
// generator's 15 bits is reached beyond its first 32768 values.
TEST(SingleNumber, LimitsOfEveryWidth) {
    struct Case {
        std::string input;
        long long lower;
        long long upper;
    };
    for (const Case& c : {Case{"-10\n-5\n", -10, -5}, Case{"0\n1000000\n", 0, 1000000},
                          Case{"-2147483648\n2147483647\n", -2147483648LL, 2147483647LL}}) {
        long long widest = 0;
        for (std::uint32_t seed = 1; seed <= 16; ++seed) {
            ScriptedDialogue dialogue(c.input);
            dialogue.random.seed(seed);
            runSingleNumber(dialogue.context);
            const std::optional<long long> value = printedNumber(dialogue.text());
            ASSERT_TRUE(value.has_value()) << c.input << dialogue.text();
            EXPECT_GE(*value, c.lower) << c.input;
            EXPECT_LT(*value, c.upper) << c.input;
            widest = std::max(widest, *value - c.lower);
        }
        if (c.upper - c.lower > 32768) {
            EXPECT_GE(widest, 32768) << c.input;
        }
    }
}

}  // namespace
