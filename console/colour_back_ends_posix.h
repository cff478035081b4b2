#pragma once

// Whether colours should be written to the terminal on fd: only when fd is a terminal,
// noColor (the NO_COLOR variable, may be null) is unset or empty, and term (TERM, may be
// null) is not "dumb".
bool wantsColour(int fd, const char* noColor, const char* term);
