#include <gtest/gtest.h>

#include <string>

#include "console/test_support.h"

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

TEST(SingleNumber, UpperLimitNotAboveLowerIsAskedForAgain) {
    ScriptedDialogue dialogue("5\n5\n2\nx\n6\n");
    runSingleNumber(dialogue.context);
    const std::string message = "Bad input. Input again: \n";
    EXPECT_EQ(dialogue.text(), prompts + message + message + message + resultFor(5));
}

TEST(SingleNumber, LimitsOfEveryWidth) {
    struct Case {
        std::string input;
        long long lower;
        long long upper;
    };
    for (const Case& c : {Case{"-10\n-5\n", -10, -5}, Case{"0\n1000000\n", 0, 1000000},
                          Case{"-2147483648\n2147483647\n", -2147483648LL, 2147483647LL}}) {
        ScriptedDialogue dialogue(c.input);
        dialogue.random.seed(2024);
        RandomSource reference;
        reference.seed(2024);
        const long long expected =
            c.lower +
            static_cast<long long>(reference.draw(static_cast<std::uint64_t>(c.upper - c.lower)));
        runSingleNumber(dialogue.context);
        EXPECT_EQ(dialogue.text(), prompts + resultFor(expected)) << c.input;
        EXPECT_GE(expected, c.lower);
        EXPECT_LT(expected, c.upper);
    }
}

}  // namespace
