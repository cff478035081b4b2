#pragma once

#include <string_view>

#include "console/console_colour.h"

// Every escape sequence the program writes lives here. Only foreground colours are ever
// changed, so the background stays whatever the user's terminal theme has.
namespace terminal {

// SGR 39: back to the terminal's default foreground colour.
inline constexpr std::string_view defaultForeground = "\x1b[39m";
// SGR 35: magenta from the basic eight colours, the darker of the two magentas.
inline constexpr std::string_view darkMagentaForeground = "\x1b[35m";
// SGR 94: bright blue from the aixterm set that every current terminal understands.
inline constexpr std::string_view brightBlueForeground = "\x1b[94m";
// SGR 92: bright green, aixterm set likewise.
inline constexpr std::string_view brightGreenForeground = "\x1b[92m";

// The sequence that switches the foreground to colour.
std::string_view colourSequence(ConsoleColour colour);

// Whether the user lets colours be shown at all: noColor (the NO_COLOR variable, may be
// null) is unset or empty and term (TERM, may be null) is not "dumb".
bool coloursAllowed(const char* noColor, const char* term);

// Whether the locale the variables name (each may be null) encodes characters in UTF-8: the
// first of lcAll (LC_ALL), lcCtype (LC_CTYPE) and lang (LANG) that is set and not empty
// decides, by naming UTF-8 or utf8 in any case.
bool localeIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace terminal
