#include <array>
#include <cstdint>

#include "shell/shell.h"

namespace {

using Tool = void (*)(ToolContext&);

// Menu choices 1 to 8, in order.
constexpr std::array<Tool, 8> tools = {
    runNumberTable, runCoinFlip,   runSingleNumber, runDirectionPicker,
    runMagic8Ball,  runListPicker, runStatePicker,  showReadme,
};

constexpr std::string_view menuText =
    "Please select\n"
    "1) Create a random number table\n"
    "2) Flip a coin\n"
    "3) Pick a random number\n"
    "4) Pick a direction\n"
    "5) Magic 8 ball\n"
    "6) Pick out of a list\n"
    "7) Pick a state\n"
    "8) Readme\n"
    "9) Exit\n";

}  // namespace

void runMainMenu(ToolContext& context, const std::function<void()>& beforeMenu) {
    try {
        for (;;) {
            beforeMenu();
            context.console.printText(menuText);
            std::int32_t choice = 0;
            context.console.readNumber(choice);
            if (choice < 1 || choice > static_cast<std::int32_t>(tools.size())) {
                return;
            }
            tools[static_cast<std::size_t>(choice - 1)](context);
        }
    } catch (const EndOfInput&) {
        // Nobody can answer any more: leave as the Exit choice would, saying nothing.
    }
}

void runDialogue(ToolContext& context, const std::function<void()>& beforeMenu) {
    context.console.setColour(ConsoleColour::Banner);
    printBanner(context.console);
    context.console.printText("\n");
    context.console.setColour(ConsoleColour::Normal);
    runMainMenu(context, beforeMenu);
}
