/*
 * Turns colours into escape sequences for a terminal or attribute calls for a console, where
 * changed_ links apply to restore so that an unaltered console gets no call.
 */
#include "console/colour_back_ends.h"

#include "console/terminal.h"

std::string_view TerminalColours::sequence(ConsoleColour colour) const {
    return terminal::colourSequence(colour);
}

std::string_view TerminalColours::restoreSequence() const {
    return terminal::colourSequence(ConsoleColour::Normal);
}

void ConsoleAttributeColours::apply(ConsoleColour colour) {
    // With start_ 0x1e and Result, 0x1e & ~0x0F leaves 0x10, and 0x10 | 10 sets 0x1a.
    setAttribute_(
        static_cast<std::uint16_t>((start_ & ~consoleForegroundBits) | consoleAttribute(colour)));
    changed_ = true;
}

void ConsoleAttributeColours::restore() {
    if (changed_) {
        setAttribute_(start_);
        changed_ = false;
    }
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
