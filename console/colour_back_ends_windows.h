#pragma once

#include <windows.h>

#include <memory>

#include "console/colour_back_ends.h"

// The colours for output on handle: console attributes when it is a console (as
// GetConsoleMode tells; a file, a pipe or NUL is not) and coloursAllowed, else null. They
// keep, and at the end bring back, the console's attributes as they are at this call.
std::unique_ptr<ColourBackEnd> consoleColoursFor(HANDLE output, bool coloursAllowed);
