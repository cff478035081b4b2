/*
 * Maps colours to escape sequences and judges colour and UTF-8 support purely from the strings
 * passed in, without reading the environment itself.
 */
#include "console/terminal.h"

#include <cstring>
#include <initializer_list>
#include <string>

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

bool localeIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
    for (const char* name : {lcAll, lcCtype, lang}) {
        if (name == nullptr || name[0] == '\0') {
            continue;
        }
        std::string lower(name);
        for (char& c : lower) {
            // Folds ASCII letters only, by hand, so the result does not depend on the current C
            // locale as std::tolower's would.
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        // The first non-empty name settles it: with LC_ALL "C" and LANG "en_US.UTF-8" the answer
        // is false.
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    return false;
}

}  // namespace terminal
