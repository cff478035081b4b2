#include "console/colour_back_ends.h"

#include <gtest/gtest.h>

#include <string>

#include "console/terminal.h"
#include "testing/scripted_console.h"

namespace {

// Text and attribute changes in the order they reached the console: text as it was
// delivered, each change as "[N]".
struct AttributeConsole {
    AttributeConsole()
        : colours([this](std::uint16_t attribute) {
              screen.text += '[';
              screen.text += std::to_string(attribute);
              screen.text += ']';
          }),
          console(input, screen, &colours) {}

    CapturedOutput screen;
    ScriptedInput input{""};
    ConsoleAttributeColours colours;
    Console console;
};

TEST(ConsoleAttributeColours, EachColourHasItsConsoleAttribute) {
    EXPECT_EQ(consoleAttribute(ConsoleColour::Banner), 5);
    EXPECT_EQ(consoleAttribute(ConsoleColour::Normal), 7);
    EXPECT_EQ(consoleAttribute(ConsoleColour::Accent), 9);
    EXPECT_EQ(consoleAttribute(ConsoleColour::Result), 10);
}

TEST(ConsoleAttributeColours, TextBeforeAChangeIsDeliveredBeforeTheAttributeIsSet) {
    AttributeConsole screen;
    printColourScript(screen.console);
    EXPECT_EQ(screen.screen.text, "plain  \n[10]1 2[5]B[7]n[9]a[7]");
    // One delivery before each change and one at the end, not one per piece of text.
    EXPECT_EQ(screen.screen.writes, 5);
}

TEST(ConsoleAttributeColours, NoAttributeIsSetForAColourNeverShown) {
    AttributeConsole screen;
    screen.console.printText("x");
    screen.console.setColour(ConsoleColour::Result);
    screen.console.finish();
    EXPECT_EQ(screen.screen.text, "x");
}

// The user's say, on every platform; whether there is a terminal or console at all is the
// platform's part.
TEST(ColoursAllowed, UnlessNoColorIsSetOrTheTerminalIsDumb) {
    struct Case {
        const char* noColor;
        const char* term;
        bool allowed;
    };
    for (const Case c :
         {Case{nullptr, nullptr, true}, Case{"", "xterm", true}, Case{"1", "xterm", false},
          Case{"0", nullptr, false}, Case{nullptr, "dumb", false}, Case{nullptr, "dumber", true}}) {
        EXPECT_EQ(terminal::coloursAllowed(c.noColor, c.term), c.allowed)
            << "NO_COLOR=" << (c.noColor ? c.noColor : "(unset)")
            << " TERM=" << (c.term ? c.term : "(unset)");
    }
}

}  // namespace
