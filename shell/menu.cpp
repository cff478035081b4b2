/*
 * Prints the menu, reads a number and runs the chosen tool's dialogue, again and again, until a
 * number that names no tool or the end of the input stops it; runDialogue prints the banner before
 * that loop.
 */
#include <cstdint>

#include "shell/shell.h"
#include "shell/tool_table.h"

void runMainMenu(ToolContext& context, const std::function<void()>& beforeMenu) {
    try {
        for (;;) {
            beforeMenu();
            context.console.printText(menuText());
            std::int32_t choice = 0;
            context.console.readNumber(choice);
            const Tool* const tool = menuTool(choice);
            if (tool == nullptr) {
                return;
            }
            // Inside the try, so input that ends within a tool leaves the loop too.
            tool->dialogue(context);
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
