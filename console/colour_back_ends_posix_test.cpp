/*
 * Runs wantsColour on a real pseudo-terminal and a real pipe, because its answer depends on isatty
 * as well as on the two strings.
 */
#include "console/colour_back_ends_posix.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {

TEST(WantsColour, ColourOnlyOnATerminalWithoutNoColorOrDumbTerm) {
    int master = -1;
    int slave = -1;
    // The slave end passes isatty; the master stays open until the cases are done, since closing
    // it would hang up the slave.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);

    struct Case {
        int fd;
        const char* noColor;
        const char* term;
        bool expected;
    };
    // The pipe row's strings allow colour, so only isatty can make it false.
    const Case cases[] = {
        {slave, nullptr, "xterm-256color", true},
        {slave, "", "xterm", true},  // an empty NO_COLOR does not count
        {slave, nullptr, nullptr, true},
        {slave, "1", "xterm", false},
        {slave, nullptr, "dumb", false},
        {pipeEnds[1], nullptr, "xterm", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wantsColour(c.fd, c.noColor, c.term), c.expected)
            << "fd " << c.fd << " NO_COLOR " << (c.noColor ? c.noColor : "(unset)") << " TERM "
            << (c.term ? c.term : "(unset)");
    }
    close(master);
    close(slave);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

}  // namespace
