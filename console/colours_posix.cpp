/*
 * Picks the colour back end for standard output: one shared static object, or null when
 * terminal::wantsColour declines.
 */
#include <unistd.h>

#include <cstdlib>

#include "console/colours.h"
#include "console/terminal.h"

ColourBackEnd* standardOutputColours() {
    static TerminalColours colours;
    return terminal::wantsColour(STDOUT_FILENO, std::getenv("NO_COLOR"), std::getenv("TERM"))
               ? &colours
               : nullptr;
}
