#pragma once

#include <functional>

#include "console/console.h"
#include "tools/tools.h"

// Prints the eleven lines of the block-letter banner in the current colour.
void printBanner(Console& console);

// Prints the readme in the accent colour, then an empty line, and returns to Normal.
void showReadme(ToolContext& context);

// Shows the menu and runs the chosen tools until the user leaves with 9 (or any number
// outside 1 to 9) or the input ends. beforeMenu runs at the start of every pass, before the
// menu is printed.
void runMainMenu(ToolContext& context, const std::function<void()>& beforeMenu);

// The whole dialogue: the banner, an empty line, then the menu loop.
void runDialogue(ToolContext& context, const std::function<void()>& beforeMenu);
