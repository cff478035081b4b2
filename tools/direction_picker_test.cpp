/*
 * Plays the direction dialogue with typed input and compares what appears on screen. Each run gets
 * its own ScriptedDialogue, whose random source is left in its start-up state, given a plain seed,
 * or given a seed chosen for its first draw. The expected answers therefore depend on the order of
 * the picker's tables and on the answer being the first draw it makes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/scripted_dialogue.h"

namespace {

// Transcripts are compared whole, so these texts must match the picker's own byte for byte.
const std::string question =
    "Do you want a relative (left, up, down, ect) or cardinal (north, south, ect) direction?\n"
    "1) Relative\n2) Cardinal\n";
const std::string subQuestion = "Include subdirections (south-west, north-east)?\n1) Yes\n2) No\n";
// Both questions answer input that is not a number with this.
const std::string message = "Bad input. Input again: \n";

// A dialogue: what is typed, and what follows the first question on screen.
struct Case {
    const char* input;
    std::string afterQuestion;
};

// Runs each case from the start-up state of the random source.
void expectTranscripts(const std::vector<Case>& cases, bool colours) {
    for (const Case& c : cases) {
        // A new dialogue for each case, so that the draws of one do not shift the answers of the
        // next.
        ScriptedDialogue dialogue(c.input, colours);
        runDirectionPicker(dialogue.context);
        dialogue.console.finish();
        EXPECT_EQ(dialogue.output.text, question + c.afterQuestion) << c.input;
    }
}

// From the start-up state the first draw is 5 of six, 1 of eight and 1 of four, hence Down,
// North-East and East. Numbers off the menu get no answer, while a letter brings the message and
// another attempt.
TEST(DirectionPicker, AnswersFromTheStartUpSequence) {
    expectTranscripts(
        {
            {"1\n", "\nDown\n\n"},
            {"2\n1\n", "\n" + subQuestion + "North-East\n\n"},
            {"2\n2\n", "\n" + subQuestion + "East\n\n"},
            {"3\n", "\n\n"},
            {"0\n", "\n\n"},
            {"-1\n", "\n\n"},
            {"2\n7\n", "\n" + subQuestion + "\n"},
            {"x\n1\n", "\n" + message + "\nDown\n\n"},
            {"2\nx\n2\n", "\n" + subQuestion + message + "East\n\n"},
        },
        false);
}

// Escape code 92 is bright green and 39 the default colour. The reset is expected after the
// closing line end, although the picker sets the normal colour before printing it.
TEST(DirectionPicker, OnlyTheFourPointAnswerIsUncoloured) {
    expectTranscripts(
        {
            {"1\n", "\n\x1b[92mDown\n\n\x1b[39m"},
            {"2\n1\n", "\n" + subQuestion + "\x1b[92mNorth-East\n\n\x1b[39m"},
            {"2\n2\n", "\n" + subQuestion + "East\n\n"},
        },
        true);
}

TEST(DirectionPicker, EveryCompassTextTurnsUp) {
    struct Case {
        const char* input;
        std::size_t kinds;
    };
    for (const Case c : {Case{"1\n", 6}, Case{"2\n1\n", 8}, Case{"2\n2\n", 4}}) {
        std::set<std::string> seen;
        // The seeds are fixed, so the outcome is the same on each run. The set drops repeats, and
        // its size must reach the size of the table.
        for (std::uint32_t seed = 0; seed < 200; ++seed) {
            ScriptedDialogue dialogue(c.input);
            dialogue.random.seed(seed);
            runDirectionPicker(dialogue.context);
            const std::string& text = dialogue.text();
            const auto end = text.size() - 2;  // before the answer's and the closing line end
            // If the answer is Down, end is the index of its line end and rfind gives end - 5.
            // Five characters are then taken from end - 4: the word and its line end, which is the
            // same for all answers and so does not affect the count.
            seen.insert(
                text.substr(text.rfind('\n', end - 1) + 1, end - text.rfind('\n', end - 1)));
        }
        EXPECT_EQ(seen.size(), c.kinds) << c.input;
    }
}

// Each direction in its place: a draw forced to every index names the direction at that
// index of its table.
TEST(DirectionPicker, EveryIndexNamesItsDirection) {
    // The directions are written out again here, so that a change of order in the picker's tables
    // fails the test.
    const struct {
        const char* input;
        std::string before;
        std::vector<std::string> texts;
    } tables[] = {
        {"1\n", "\n", {"Forward", "Backward", "Left", "Right", "Up", "Down"}},
        {"2\n1\n",
         "\n" + subQuestion,
         {"North", "North-East", "East", "South-East", "South", "South-West", "West",
          "North-West"}},
        {"2\n2\n", "\n" + subQuestion, {"North", "East", "South", "West"}},
    };
    for (const auto& table : tables) {
        for (std::size_t index = 0; index < table.texts.size(); ++index) {
            ScriptedDialogue dialogue(table.input);
            // The seed makes the first draw below the table's size come out as index. This works
            // because the dialogue draws nothing before its answer.
            dialogue.random.seed(seedForFirstDraw(index, table.texts.size()));
            runDirectionPicker(dialogue.context);
            EXPECT_EQ(dialogue.text(), question + table.before + table.texts[index] + "\n\n")
                << table.input << index;
        }
    }
}

// The exception leaves the picker from inside the first read, before the line end that otherwise
// follows each attempt.
TEST(DirectionPicker, EndOfInputAtTheQuestionPrintsNothingMore) {
    ScriptedDialogue dialogue("");
    EXPECT_THROW(runDirectionPicker(dialogue.context), EndOfInput);
    EXPECT_EQ(dialogue.text(), question);
}

}  // namespace
