/*
 * Runs the coin flip dialogue on scripted input and compares the text it shows. The exact texts
 * rest on the draws of the start-up random sequence, which begins 1, 1, 0, 0 with 1 as Tails, so a
 * change in the order or number of draws breaks them. The longest run seeds the source itself and
 * checks only that the tallies agree with the flips shown.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/scripted_dialogue.h"

namespace {

const std::string prompt = "Flip the coin how many times?\n";

TEST(CoinFlip, FlipsFromTheStartUpSequenceAndTalliesThem) {
    ScriptedDialogue dialogue("4\n");
    runCoinFlip(dialogue.context);
    EXPECT_EQ(dialogue.text(), prompt +
                                   "\nTails\nTails\nHeads\nHeads\n"
                                   "You got 2 heads\nYou got 2 tails\n\n");
}

TEST(CoinFlip, ZeroFlipsShowsOnlyTheTallies) {
    ScriptedDialogue dialogue("0\n");
    runCoinFlip(dialogue.context);
    EXPECT_EQ(dialogue.text(), prompt + "\nYou got 0 heads\nYou got 0 tails\n\n");
}

TEST(CoinFlip, NegativeCountIsBadInput) {
    // The dialogue's filter turns -3 down, so the count is asked for again and read from the next
    // line.
    ScriptedDialogue dialogue("-3\n1\n");
    runCoinFlip(dialogue.context);
    EXPECT_EQ(dialogue.text(),
              prompt + "Bad input. Input again: \n\nTails\nYou got 0 heads\nYou got 1 tails\n\n");
}

TEST(CoinFlip, TalliesAddUpToTheCount) {
    // The count is odd, so the last flip is copied singly after 500 pairs.
    ScriptedDialogue dialogue("1001\n");
    dialogue.random.seed(12345);
    runCoinFlip(dialogue.context);
    const std::string& text = dialogue.text();
    int heads = 0;
    int tails = 0;
    // The capital and the newline keep the tally's own "heads" line out of the count.
    for (auto at = text.find("Heads\n"); at != std::string::npos;
         at = text.find("Heads\n", at + 1)) {
        ++heads;
    }
    for (auto at = text.find("Tails\n"); at != std::string::npos;
         at = text.find("Tails\n", at + 1)) {
        ++tails;
    }
    EXPECT_EQ(heads + tails, 1001);
    EXPECT_NE(text.find("You got " + std::to_string(heads) + " heads\nYou got " +
                        std::to_string(tails) + " tails\n"),
              std::string::npos);
}

TEST(CoinFlip, FlipsInAccentTalliesInResultOneSequenceEach) {
    ScriptedDialogue dialogue("3\n", true);
    runCoinFlip(dialogue.context);
    dialogue.console.finish();
    // The colour goes back to Normal between the flips and the tally, but no text is printed in
    // between, so no sequence is expected there.
    EXPECT_EQ(dialogue.output.text, prompt +
                                        "\n\x1b[94mTails\nTails\nHeads\n"
                                        "\x1b[92mYou got 1 heads\nYou got 2 tails\n\n\x1b[39m");
}

TEST(CoinFlip, EndOfInputAtTheCountLeavesQuietly) {
    // The question is printed before the read, so it is the only text when the input ends there.
    ScriptedDialogue dialogue("");
    EXPECT_THROW(runCoinFlip(dialogue.context), EndOfInput);
    EXPECT_EQ(dialogue.text(), prompt);
}

}  // namespace
