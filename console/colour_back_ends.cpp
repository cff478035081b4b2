#include "console/colour_back_ends.h"

#include "console/terminal.h"

std::string_view TerminalColours::sequence(ConsoleColour colour) const {
    return terminal::colourSequence(colour);
}

void ConsoleAttributeColours::apply(ConsoleColour colour) {
    setAttribute_(consoleAttribute(colour));
}

std::uint16_t consoleAttribute(ConsoleColour colour) {
    switch (colour) {
        case ConsoleColour::Banner:
            return 5;
        case ConsoleColour::Accent:
            return 9;
        case ConsoleColour::Result:
            return 10;
        case ConsoleColour::Normal:
            break;
    }
    return 7;
}
