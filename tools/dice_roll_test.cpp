#include <gtest/gtest.h>

#include <algorithm>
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

// Dice that are not dice, or beyond what keeps a total exact, are refused before anything is
// drawn or printed, whichever operand they are.
TEST(DiceRoll, RefusesWhatIsNotDiceBeforeRolling) {
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"3x", " at the end"},
        {"2d", " at the end"},
        {"d6+", " at the end"},
        {"0d6", ": a group has 1 to 1000000 dice"},
        {"1000001d6", ": a group has 1 to 1000000 dice"},
        {"99999999999999999999d6", ": a group has 1 to 1000000 dice"},
        {"d4294967297", ": dice have 1 to 4294967296 sides"},
        {"+3d6", ""},
        {"d-6", " at '-6'"},
        {"3d6 d1", " at 'd1'"},
        {"(2d6", " at the end"},
        {"3D6", " at 'D6'"},
        {"d6+1000000000000000001", ": numbers go up to 1000000000000000000"},
        {"d6r<=6", ": it rerolls every face"},
        {"d1!", ": it explodes on every face"},
    };
    for (const auto& test : cases) {
        ScriptedDialogue dialogue("");
        try {
            dialogue.runCommand({"roll", "--", "d6", test.text});
            ADD_FAILURE() << "'" << test.text << "' was rolled";
        } catch (const CommandError& error) {
            EXPECT_EQ(std::string(error.what()), "invalid dice '" + test.text + "'" + test.reason);
            EXPECT_EQ(error.status, exitUsage);
        }
        dialogue.console.flush();
        EXPECT_EQ(dialogue.text(), "") << test.text;
        // Nothing was drawn: the stream starts where a fresh one does.
        FairRandom fresh(FairRandom::keyFromSeed(0));
        EXPECT_EQ(dialogue.fair.nextWord(), fresh.nextWord()) << test.text;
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
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 4);
    // The faces are the draws that make the plain totals.
    std::istringstream plain(rolled({"3d6", "2d8+3"}, 2, false, 5));
    std::istringstream again(shown);
    for (std::string total, line; std::getline(plain, total) && std::getline(again, line);) {
        EXPECT_TRUE(line.ends_with(" = " + total)) << line;
    }
}

}  // namespace

namespace {

// Kx rolls K lines, each --count: the same lines as the expression alone K times as often;
// --separate shows sums of groups with their signs and the dice as rolled.
TEST(DiceRoll, RepeatsAndSeparateLinesFollowTheNotation) {
    EXPECT_EQ(rolled({"3x2d6"}, 2, false, 9), rolled({"2d6"}, 6, false, 9));
    EXPECT_EQ(rolled({"3x2d6"}, 1, true, 9).substr(0, 6), "3x2d6:");
    const std::string sum = rolled({"2d6+1d4-d8+3"}, {}, true, 4);
    EXPECT_TRUE(sum.starts_with("2d6+1d4-d8+3: ")) << sum;
    int faces = 0;
    std::istringstream words(sum.substr(sum.find(':') + 1));
    std::vector<std::string> signs;
    int total = 3, sign = 1;
    for (std::string word; words >> word && word != "=";) {
        if (word == "+" || word == "-") {
            signs.push_back(word);
            sign = word == "+" ? 1 : -1;
        } else {
            total += sign * std::stoi(word);
            ++faces;
        }
    }
    int printed = 0;
    words >> printed;
    EXPECT_EQ(faces, 4) << sum;
    EXPECT_EQ(signs, (std::vector<std::string>{"+", "-"})) << sum;
    EXPECT_EQ(printed, total) << sum;
    // Kept dice are the same draws as all dice; the dropped ones are in parentheses.
    const std::string all = rolled({"4d6"}, 20, true, 2);
    const std::string kept = rolled({"4d6kh3"}, 20, true, 2);
    std::istringstream allLines(all), keptLines(kept);
    for (std::string allLine, keptLine;
         std::getline(allLines, allLine) && std::getline(keptLines, keptLine);) {
        std::string bare = keptLine.substr(keptLine.find(':'));
        const std::size_t open = bare.find('(');
        ASSERT_NE(open, std::string::npos) << keptLine;
        EXPECT_EQ(bare.find('(', open + 1), std::string::npos) << keptLine;
        bare.erase(bare.find(')'), 1).erase(open, 1);
        EXPECT_EQ(allLine.substr(allLine.find(':'), allLine.find('=') - allLine.find(':')),
                  bare.substr(0, bare.find('=')));
    }
}

// --odds prints each DICE's table, one blank line between them, and draws nothing; bars are
// block characters only on a UTF-8 terminal.
TEST(DiceRoll, OddsPrintTablesWithoutDrawing) {
    ScriptedDialogue dialogue("");
    dialogue.runCommand({"roll", "--odds", "2d6", "d4kh1-1"});
    EXPECT_EQ(dialogue.text(),
              "2d6:\n"
              " 2   2.7778% #######\n"
              " 3   5.5556% #############\n"
              " 4   8.3333% ####################\n"
              " 5  11.1111% ###########################\n"
              " 6  13.8889% #################################\n"
              " 7  16.6667% ########################################\n"
              " 8  13.8889% #################################\n"
              " 9  11.1111% ###########################\n"
              "10   8.3333% ####################\n"
              "11   5.5556% #############\n"
              "12   2.7778% #######\n"
              "mean 7.0000, standard deviation 2.4152, least 2, greatest 12\n"
              "\n"
              "d4kh1-1:\n"
              "0  25.0000% ########################################\n"
              "1  25.0000% ########################################\n"
              "2  25.0000% ########################################\n"
              "3  25.0000% ########################################\n"
              "mean 1.5000, standard deviation 1.1180, least 0, greatest 3\n");
    FairRandom fresh(FairRandom::keyFromSeed(0));
    EXPECT_EQ(dialogue.fair.nextWord(), fresh.nextWord());

    // The language's forms: results that are not whole as a roll prints them, roll groups.
    ScriptedDialogue language("");
    language.runCommand({"roll", "--odds", "d6/4", "{d4, d4}k1"});
    EXPECT_EQ(language.text(),
              "d6/4:\n"
              "0.25  16.6667% ########################################\n"
              " 0.5  16.6667% ########################################\n"
              "0.75  16.6667% ########################################\n"
              "   1  16.6667% ########################################\n"
              "1.25  16.6667% ########################################\n"
              " 1.5  16.6667% ########################################\n"
              "mean 0.8750, standard deviation 0.4270, least 0.25, greatest 1.5\n"
              "\n"
              "{d4, d4}k1:\n"
              "1   6.2500% ######\n"
              "2  18.7500% #################\n"
              "3  31.2500% #############################\n"
              "4  43.7500% ########################################\n"
              "mean 3.1250, standard deviation 0.9270, least 1, greatest 4\n");

    ScriptedDialogue terminal("");
    terminal.command.utf8Terminal = true;
    terminal.runCommand({"roll", "3dF", "--odds", "-n", "5", "-s"});
    // Of 40 columns for 7 in 27, 1 in 27 is 45.7 eighths, 3 are 137.1, 6 are 274.3.
    const auto blocks = [](int full, std::string partial) {
        std::string bar;
        for (int column = 0; column < full; ++column) {
            bar += "\u2588";
        }
        return bar + partial + "\n";
    };
    EXPECT_EQ(terminal.text(),
              "3dF:\n"
              "-3   3.7037% " +
                  blocks(5, "\u258a") + "-2  11.1111% " + blocks(17, "\u258f") + "-1  22.2222% " +
                  blocks(34, "\u258e") + " 0  25.9259% " + blocks(40, "") + " 1  22.2222% " +
                  blocks(34, "\u258e") + " 2  11.1111% " + blocks(17, "\u258f") + " 3   3.7037% " +
                  blocks(5, "\u258a") +
                  "mean 0.0000, standard deviation 1.4142, least -3, greatest 3\n");
}

}  // namespace
