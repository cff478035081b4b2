#include <array>
#include <string_view>

#include "command/command_arguments.h"
#include "tools/tools.h"

namespace {

// In this order, with these trailing spaces: the order decides which state a draw names.
constexpr std::array<std::string_view, 50> states = {
    "Alabama \n",        "Montana \n",     "Alaska \n",        "Nebraska \n",   "Arizona\n",
    "Nevada \n",         "Arkansas\n",     "New Hampshire \n", "California \n", "New Jersey \n",
    "Colorado \n",       "New Mexico \n",  "Connecticut \n",   "New York \n",   "Delaware \n",
    "North Carolina \n", "Florida \n",     "North Dakota\n",   "Georgia\n",     "Ohio \n",
    "Hawaii \n",         "Oklahoma \n",    "Idaho \n",         "Oregon \n",     "Illinois \n",
    "Pennsylvania \n",   "Indiana\n",      "Rhode Island \n",  "Iowa \n",       "South Carolina\n",
    "Kansas  \n",        "South Dakota\n", "Kentucky   \n",    "Tennessee \n",  "Louisiana\n",
    "Texas \n",          "Maine \n",       "Utah \n",          "Maryland\n",    "Vermont \n",
    "Massachusetts\n",   "Virginia \n",    "Michigan\n",       "Washington \n", "Minnesota\n",
    "West Virginia\n",   "Mississippi \n", "Wisconsin \n",     "Missouri\n",    "Wyoming  \n",
};

}  // namespace

void runStatePicker(ToolContext& context) {
    Console& console = context.console;
    console.printText("\n");
    console.printText("This will choose a random state\n");
    console.printText("\n");
    // Normally the line end left behind by the menu choice, so nothing is waited for.
    console.skipChar();
    const auto index = context.random.draw(states.size());
    console.setColour(ConsoleColour::Result);
    console.printText(states[index]);
    console.setColour(ConsoleColour::Normal);
    console.printText("\n");
}

void runStatePickerCommand(CommandContext& context, const CommandArguments& arguments) {
    expectOperands(arguments, 0, 0);
    Console& console = context.console;
    console.setColour(ConsoleColour::Result);
    for (std::uint64_t count = drawCount(arguments); count > 0; --count) {
        std::string_view state = states[context.random.draw(states.size())];
        // The name alone: the dialogue's texts carry spaces before their line end.
        state = state.substr(0, state.find_last_not_of(" \n") + 1);
        console.printText(state);
        console.printText("\n");
    }
    console.setColour(ConsoleColour::Normal);
}
