#include "console/terminal.h"

#include <cstring>

namespace terminal {

std::string_view colourSequence(ConsoleColour colour) {
    switch (colour) {
        case ConsoleColour::Banner:
            return darkMagentaForeground;
        case ConsoleColour::Accent:
            return brightBlueForeground;
        case ConsoleColour::Result:
            return brightGreenForeground;
        case ConsoleColour::Normal:
            break;
    }
    return defaultForeground;
}

bool coloursAllowed(const char* noColor, const char* term) {
    if (noColor != nullptr && noColor[0] != '\0') {
        return false;
    }
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace terminal
