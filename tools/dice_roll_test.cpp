#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/scripted_dialogue.h"

namespace {

// What roll prints for these operands, with seed 0 unless another is given.
std::string rolled(std::vector<std::string> dice, std::optional<std::uint64_t> count = {},
                   bool separate = false, std::uint64_t seed = 0) {
    ScriptedDialogue dialogue("");
    dialogue.fair = FairRandom(FairRandom::keyFromSeed(seed));
    std::vector<std::string> words = {"roll", "--"};
    words.insert(words.end(), dice.begin(), dice.end());
    if (count) {
        words.insert(words.begin() + 1, {"-n", std::to_string(*count)});
    }
    if (separate) {
        words.insert(words.begin() + 1, "-s");
    }
    dialogue.runCommand(words);
    return dialogue.text();
}

// Notation that is not rolldice's, or beyond what keeps a total exact, is refused before
// anything is drawn.
TEST(DiceRoll, RefusesWhatIsNotDice) {
    for (const std::string text : {"3x6",
                                   "d0",
                                   "2d",
                                   "d6+",
                                   "d6-",
                                   "0d6",
                                   "1000001d6",
                                   "d4294967297",
                                   "+3d6",
                                   "-3d6",
                                   "d-6",
                                   "d+6",
                                   "d6+-1",
                                   "d6++1",
                                   "d6+1x",
                                   "3d6 ",
                                   " 3d6",
                                   "d",
                                   "",
                                   "3",
                                   "3D6",
                                   "d6+1d6",
                                   "d6+1000000000000000001",
                                   "d6-1000000000000000001",
                                   "99999999999999999999d6"}) {
        try {
            rolled({"d6", text});
            ADD_FAILURE() << "'" << text << "' was rolled";
        } catch (const CommandError& error) {
            EXPECT_EQ(std::string(error.what()), "invalid dice '" + text + "'");
            EXPECT_EQ(error.status, exitUsage);
        }
    }
}

// The edges that are taken: the most dice, the most sides, the largest modifiers.
TEST(DiceRoll, TakesTheLargestDiceExactly) {
    EXPECT_EQ(rolled({"1000000d1", "d1+1000000000000000000", "d1-1000000000000000000", "01d1"}),
              "1000000\n1000000000000000001\n-999999999999999999\n1\n");
    const std::string sides = rolled({"d4294967296"}, 50);
    std::istringstream lines(sides);
    std::uint64_t largest = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::uint64_t face = std::stoull(line);
        EXPECT_GE(face, 1u);
        EXPECT_LE(face, std::uint64_t{1} << 32);
        largest = std::max(largest, face);
    }
    EXPECT_GT(largest, std::uint64_t{1} << 31) << "faces from the whole range";
}

// A million six-sided dice: the total is within a hair of 3.5 a die (seeded; the bounds are
// seven standard deviations, 1708 each side).
TEST(DiceRoll, AMillionDiceAddUpFairly) {
    const std::int64_t total = std::stoll(rolled({"1000000d6"}));
    EXPECT_NEAR(total, 3'500'000, 7 * 1708);
}

// No dice is d6; --count gives that many totals of each DICE in turn; --separate shows the
// faces, which add up to the total with the modifier.
TEST(DiceRoll, CountsAndFacesFollowEachDiceInTurn) {
    const std::string one = rolled({});
    EXPECT_EQ(one, rolled({"d6"}));
    ASSERT_GE(std::stoi(one), 1);
    ASSERT_LE(std::stoi(one), 6);

    const std::string shown = rolled({"3d6", "2d8+3"}, 2, true, 5);
    std::istringstream lines(shown);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        names.push_back(name);
        int sum = name == "2d8+3:" ? 3 : 0;
        int faces = 0;
        for (std::string word; words >> word && word != "=";) {
            sum += std::stoi(word);
            ++faces;
        }
        int total = 0;
        words >> total;
        EXPECT_EQ(sum, total) << line;
        EXPECT_EQ(faces, name == "3d6:" ? 3 : 2) << line;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"3d6:", "3d6:", "2d8+3:", "2d8+3:"}));
    // The faces are the draws that make the plain totals.
    std::istringstream plain(rolled({"3d6", "2d8+3"}, 2, false, 5));
    std::istringstream again(shown);
    for (std::string total, line; std::getline(plain, total) && std::getline(again, line);) {
        EXPECT_TRUE(line.ends_with(" = " + total)) << line;
    }
}

}  // namespace
