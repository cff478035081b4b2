#include "console/terminal.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {

TEST(Terminal, EachColourHasItsOwnForegroundSequence) {
    EXPECT_EQ(terminal::colourSequence(ConsoleColour::Banner), "\x1b[35m");
    EXPECT_EQ(terminal::colourSequence(ConsoleColour::Normal), "\x1b[39m");
    EXPECT_EQ(terminal::colourSequence(ConsoleColour::Accent), "\x1b[94m");
    EXPECT_EQ(terminal::colourSequence(ConsoleColour::Result), "\x1b[92m");
}

TEST(Terminal, ColourOnlyOnATerminalWithoutNoColorOrDumbTerm) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);

    struct Case {
        int fd;
        const char* noColor;
        const char* term;
        bool expected;
    };
    const Case cases[] = {
        {slave, nullptr, "xterm-256color", true},
        {slave, "", "xterm", true},  // an empty NO_COLOR does not count
        {slave, nullptr, nullptr, true},
        {slave, "1", "xterm", false},
        {slave, nullptr, "dumb", false},
        {pipeEnds[1], nullptr, "xterm", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal::wantsColour(c.fd, c.noColor, c.term), c.expected)
            << "fd " << c.fd << " NO_COLOR " << (c.noColor ? c.noColor : "(unset)") << " TERM "
            << (c.term ? c.term : "(unset)");
    }
    close(master);
    close(slave);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

}  // namespace
