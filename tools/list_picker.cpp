#include <string>
#include <vector>

#include "tools/tools.h"

void runListPicker(ToolContext& context) {
    Console& console = context.console;
    console.printText("Enter an object then press enter, when you are done enter the word done\n");
    std::vector<std::string> items;
    std::string word;
    // End of input finishes the list as "done" would.
    while (console.readWord(word) && word != "done") {
        items.push_back(word);
    }

    console.setColour(ConsoleColour::Result);
    console.printText("\n");
    if (items.empty()) {
        console.printText("There is nothing to pick from\n");
    } else {
        context.random.seed(context.clocks.millisecondsSinceStart());
        console.printText(items[context.random.draw(items.size())]);
        console.printText("\n");
    }
    console.printText("\n");
    console.setColour(ConsoleColour::Normal);
}
