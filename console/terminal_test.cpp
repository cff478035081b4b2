/*
 * Compares against literal escape bytes instead of the header's constants, so an accidental change
 * to one of those constants fails here.
 */
#include "console/terminal.h"

#include <gtest/gtest.h>

namespace {

TEST(Terminal, EachColourHasItsOwnForegroundSequence) {
    EXPECT_EQ(terminal::colourSequence(ConsoleColour::Banner), "\x1b[35m");
    EXPECT_EQ(terminal::colourSequence(ConsoleColour::Normal), "\x1b[39m");
    EXPECT_EQ(terminal::colourSequence(ConsoleColour::Accent), "\x1b[94m");
    EXPECT_EQ(terminal::colourSequence(ConsoleColour::Result), "\x1b[92m");
}

}  // namespace
