/*
 * Combines isatty with environment variables to decide whether standard output gets colours and
 * whether it counts as a UTF-8 terminal.
 */
#include "console/colour_back_ends_posix.h"

#include <unistd.h>

#include <cstdlib>

#include "console/colour_back_ends.h"
#include "console/terminal.h"

bool wantsColour(int fd, const char* noColor, const char* term) {
    return terminal::coloursAllowed(noColor, term) && isatty(fd) == 1;
}

ColourBackEnd* standardOutputColours() {
    // Static, so the pointer outlives the call; the environment and descriptor are checked again
    // each time.
    static TerminalColours colours;
    return wantsColour(STDOUT_FILENO, std::getenv("NO_COLOR"), std::getenv("TERM")) ? &colours
                                                                                    : nullptr;
}

bool standardOutputIsUtf8Terminal() {
    return isatty(STDOUT_FILENO) == 1 &&
           terminal::localeIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                  std::getenv("LANG"));
}
