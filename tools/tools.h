#pragma once

#include "console/console.h"
#include "random/clocks.h"
#include "random/random_source.h"

// What every tool works with: the console, the shared random source and the clocks.
struct ToolContext {
    Console& console;
    RandomSource& random;
    const Clocks& clocks;
    // Whether the number table and the list picker seed the random source from the clocks;
    // false when the user gave the seed, so that the whole run follows from it.
    bool reseed = true;
};

// Each tool runs one whole dialogue and returns to the menu. A number read that finds the
// input ended throws EndOfInput out of the tool.

// Asks for bounds and a size and prints a table of random numbers.
void runNumberTable(ToolContext& context);
// Flips a coin as often as asked, then prints the tally.
void runCoinFlip(ToolContext& context);
// Draws one number from a lower limit up to, but not including, an upper limit.
void runSingleNumber(ToolContext& context);
// Names a relative direction or a compass point.
void runDirectionPicker(ToolContext& context);
// Answers every word typed like a fortune-telling eight ball, until the word "end".
void runMagic8Ball(ToolContext& context);
// Collects words until "done" and picks one of them.
void runListPicker(ToolContext& context);
// Names one of the fifty US states.
void runStatePicker(ToolContext& context);
