/*
 * Prints randomly drawn answers from a fixed table and never uses the question: the interactive
 * tool answers once per word read until "end" or the end of input, while the command prints as
 * many answers as its arguments ask for.
 */
#include <array>
#include <string>
#include <string_view>

#include "command/command_arguments.h"
#include "tools/tools.h"

namespace {

// Each text carries its own line end, so callers print it as it is. Fewer than nine initializers
// would still compile and leave empty answers that can be drawn.
constexpr std::array<std::string_view, 9> answers = {
    "No\n",
    "Yes\n",
    "Perhaps\n",
    "Doubtful\n",
    "Ask again later\n",
    "Maybe if you are lucky\n",
    "You bet your pants it is so!\n",
    "No, and you are horrible for asking that\n",
    "Shut up, stop asking me dumb questions.\n",
};

}  // namespace

void runMagic8Ball(ToolContext& context) {
    Console& console = context.console;
    std::string word;
    for (;;) {
        console.printText("\n");
        console.printText(
            "Ask the computer a yes or no question. Talk into your computer microphone to \n");
        console.printText(
            "ask question then enter the word go. Enter the word end to go back to the menu\n");
        if (!console.readWord(word)) {
            return;  // the input has ended: nobody is left to answer
        }
        console.setColour(ConsoleColour::Result);
        console.printText(answers[context.random.draw(answers.size())]);
        console.printText("\n");
        console.setColour(ConsoleColour::Normal);
        // Tested only after the answer is printed, so "end" gets one too; any other word, not just
        // "go", starts another round.
        if (word == "end") {
            console.printText("\n");
            return;
        }
    }
}

void runMagic8BallCommand(CommandContext& context, const CommandArguments& arguments) {
    // The words are the question, which the ball never looks at.
    Console& console = context.console;
    console.setColour(ConsoleColour::Result);
    // Draws are independent, so answers can repeat; a count of 0 prints none.
    for (std::uint64_t count = drawCount(arguments); count > 0; --count) {
        console.printText(answers[context.random.draw(answers.size())]);
    }
    console.setColour(ConsoleColour::Normal);
}
