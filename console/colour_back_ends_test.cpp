#include "console/colour_back_ends.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "testing/scripted_console.h"

namespace {

// "[0x1e]": an attribute as the tests below write it.
std::string shown(std::uint16_t attribute) {
    char text[16];
    std::snprintf(text, sizeof text, "[%#x]", static_cast<unsigned>(attribute));
    return text;
}

// Text and attribute changes in the order they reached the console: text as it was
// delivered, each change as "[0xN]". The console starts with the attributes start.
struct AttributeConsole {
    explicit AttributeConsole(std::uint16_t start = 0x07)
        : colours(start, [this](std::uint16_t attribute) { screen.text += shown(attribute); }),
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
    EXPECT_EQ(screen.screen.text, "plain  \n[0xa]1 2[0x5]B[0x7]n[0x9]a[0x7]");
    // One delivery before each change and one at the end, not one per piece of text.
    EXPECT_EQ(screen.screen.writes, 5);
}

// The colours change the foreground only: the background and the other bits found at start
// stay, and the attributes found at start come back at the end, whatever they were.
TEST(ConsoleAttributeColours, OnlyTheForegroundChangesAndTheStartComesBack) {
    struct Case {
        std::uint16_t start;
        const char* screen;
    };
    for (const Case c : {
             // Yellow on blue, as `color 1e` leaves it.
             Case{0x1e, "plain  \n[0x1a]1 2[0x15]B[0x17]n[0x19]a[0x1e]"},
             // Bright white on red: the start's intensity bit is a foreground bit.
             Case{0x4f, "plain  \n[0x4a]1 2[0x45]B[0x47]n[0x49]a[0x4f]"},
             // Black on light grey, underlined (COMMON_LVB_UNDERSCORE).
             Case{0x8070, "plain  \n[0x807a]1 2[0x8075]B[0x8077]n[0x8079]a[0x8070]"},
         }) {
        AttributeConsole screen(c.start);
        printColourScript(screen.console);
        EXPECT_EQ(screen.screen.text, c.screen) << shown(c.start);
    }
}

TEST(ConsoleAttributeColours, NoAttributeIsSetForAColourNeverShown) {
    AttributeConsole screen(0x1e);
    screen.console.printText("x");
    screen.console.setColour(ConsoleColour::Result);
    screen.console.finish();
    EXPECT_EQ(screen.screen.text, "x");
}

// Light grey shown last is not what a console in other colours had: it is put back too.
TEST(ConsoleAttributeColours, TheStartComesBackAfterTheNormalColour) {
    AttributeConsole screen(0x1e);
    screen.console.setColour(ConsoleColour::Result);
    screen.console.printText("r");
    screen.console.setColour(ConsoleColour::Normal);
    screen.console.printText("n");
    screen.console.finish();
    EXPECT_EQ(screen.screen.text, "[0x1a]r[0x17]n[0x1e]");
}

// Output that fails at the end still leaves the console as it was found.
TEST(ConsoleAttributeColours, TheStartComesBackWhenTheLastOutputFails) {
    struct FailingOutput : OutputSink {
        void write(const char*, std::size_t) override { throw OutputError("No space left"); }
    };
    std::vector<std::uint16_t> set;
    ConsoleAttributeColours colours(0x1e,
                                    [&set](std::uint16_t attribute) { set.push_back(attribute); });
    ScriptedInput input{""};
    FailingOutput output;
    Console console(input, output, &colours);
    console.setColour(ConsoleColour::Result);
    console.printText("result");
    EXPECT_THROW(console.finish(), OutputError);
    EXPECT_EQ(set, (std::vector<std::uint16_t>{0x1a, 0x1e}));

    // After a failure in the middle of the dialogue, the program asks for the same.
    colours.apply(ConsoleColour::Banner);
    console.restoreColoursWithoutWriting();
    EXPECT_EQ(set, (std::vector<std::uint16_t>{0x1a, 0x1e, 0x15, 0x1e}));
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
