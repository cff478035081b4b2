#include <cstdint>

#include "shell/shell.h"
#include "shell/tool_table.h"

void runMainMenu(ToolContext& context, const std::function<void()>& beforeMenu) {
    const auto tools = toolTable();
    try {
        for (;;) {
            beforeMenu();
            context.console.printText(menuText());
            std::int32_t choice = 0;
            context.console.readNumber(choice);
            if (choice < 1 || choice >= exitChoice()) {
                return;
            }
            tools[static_cast<std::size_t>(choice - 1)].dialogue(context);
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
