#pragma once

#include <functional>
#include <string_view>

#include "command/command.h"
#include "console/console.h"
#include "tools/tools.h"

// Prints the eleven lines of the block-letter banner in the current colour.
void printBanner(Console& console);

// Prints the readme in the accent colour, every line filled to 65 characters (a longer one
// left as it is), then an empty line, and returns to Normal. contactAddress is the address
// its twelfth line asks users to write to.
void printReadme(Console& console, std::string_view contactAddress);

// The readme with the contact address this program was built with.
void showReadme(ToolContext& context);

// Shows the menu and runs the chosen tools until the user leaves with the Exit choice (or any
// number outside the menu) or the input ends. beforeMenu runs at the start of every pass, before
// the menu is printed.
void runMainMenu(ToolContext& context, const std::function<void()>& beforeMenu);

// The whole dialogue: the banner, an empty line, then the menu loop.
void runDialogue(ToolContext& context, const std::function<void()>& beforeMenu);

// What the program does when memory runs out: sends the output produced so far, writes the
// one line "vql: out of memory" to standard error and returns the exit status to end with.
int reportOutOfMemory(Console& console);
// The same before there is any output: only the line, and the exit status to end with.
int reportOutOfMemory();
// From now on, memory that runs out ends the program at once, without an exception (the C++
// runtime may have no memory left to throw one) when the thread that called this is the one
// that ran out: reportOutOfMemory, with console's output unless it is null, and exit. Other
// threads get std::bad_alloc as before.
void endProgramWhenMemoryRunsOut(Console* console);
