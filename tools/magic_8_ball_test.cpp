/*
 * Runs the dialogue on scripted input and compares everything it prints, prompts and blank lines
 * included. Where a test sets no seed, the draws follow the start-up sequence, so the first
 * answers are known beforehand: lucky, then shutUp.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/scripted_dialogue.h"

namespace {

const std::string instructions =
    "\nAsk the computer a yes or no question. Talk into your computer microphone to \n"
    "ask question then enter the word go. Enter the word end to go back to the menu\n";
// The first start-up value, 41, leaves 5 when divided by the 9 answers, and this is the text at
// index 5. Its second line end is the one the dialogue adds.
const std::string lucky = "Maybe if you are lucky\n\n";
const std::string shutUp = "Shut up, stop asking me dumb questions.\n\n";

TEST(Magic8Ball, AnswersEveryWordUntilEnd) {
    struct Case {
        const char* input;
        std::string expected;
    };
    // The third value of the start-up sequence, 6334, leaves 7.
    const std::string third = "No, and you are horrible for asking that\n\n";
    const Case cases[] = {
        {"go\nend\n", instructions + lucky + instructions + shutUp + "\n"},
        {"go end\n", instructions + lucky + instructions + shutUp + "\n"},
        {"end\n", instructions + lucky + "\n"},
        // Only the exact word ends the tool.
        {"End END end\n",
         instructions + lucky + instructions + shutUp + instructions + third + "\n"},
        {"endless end\n", instructions + lucky + instructions + shutUp + "\n"},
        {"end? end\n", instructions + lucky + instructions + shutUp + "\n"},
        {"ends end\n", instructions + lucky + instructions + shutUp + "\n"},
        {"xend end\n", instructions + lucky + instructions + shutUp + "\n"},
    };
    for (const Case& c : cases) {
        ScriptedDialogue dialogue(c.input);
        runMagic8Ball(dialogue.context);
        EXPECT_EQ(dialogue.text(), c.expected) << c.input;
    }
}

// Each answer in its place: a draw forced to every index gives the answer at that index.
TEST(Magic8Ball, EveryIndexGivesItsAnswer) {
    // Written out again rather than shared with the tool, so that a changed order or wording fails
    // here.
    const char* const answers[] = {
        "No",
        "Yes",
        "Perhaps",
        "Doubtful",
        "Ask again later",
        "Maybe if you are lucky",
        "You bet your pants it is so!",
        "No, and you are horrible for asking that",
        "Shut up, stop asking me dumb questions.",
    };
    for (std::size_t index = 0; index < std::size(answers); ++index) {
        ScriptedDialogue dialogue("end\n");
        dialogue.random.seed(seedForFirstDraw(index, std::size(answers)));
        runMagic8Ball(dialogue.context);
        // Three line ends: the answer's own, the one after every answer, and the one printed on
        // leaving.
        EXPECT_EQ(dialogue.text(), instructions + answers[index] + "\n\n\n") << index;
    }
}

TEST(Magic8Ball, EndOfInputReturnsToTheMenu) {
    ScriptedDialogue dialogue("will it");
    runMagic8Ball(dialogue.context);
    // Two words get two answers; the prompt then appears a third time before the read finds no
    // more input, and no closing blank line follows.
    EXPECT_EQ(dialogue.text(), instructions + lucky + instructions + shutUp + instructions);
}

TEST(Magic8Ball, AnswersInResult) {
    ScriptedDialogue dialogue("end\n", true);
    runMagic8Ball(dialogue.context);
    dialogue.console.finish();
    // The tool returns to the normal colour before its last line end, yet the code comes after it:
    // a line end alone does not make the console write a colour change.
    EXPECT_EQ(dialogue.output.text, instructions + "\x1b[92m" + lucky + "\n\x1b[39m");
}

}  // namespace
