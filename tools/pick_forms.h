#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "entries/entries.h"
#include "entries/line_slots.h"
#include "random/fair_random.h"

// The forms of pick that need every entry, or none: numbers from a range and weighted
// entries. Each prints its results with end after each one.

// The whole numbers from low to high, both included.
struct NumberRange {
    std::int64_t low;
    std::int64_t high;
};
// "LO-HI", each a 64-bit number by the command line's rule and LO not above HI; else throws
// "invalid input range 'TEXT'".
NumberRange parseRange(std::string_view text);

// The range's numbers: count different ones in random order with memory that follows count
// (all when there are fewer), or count draws of any with repeat.
void printRangeNumbers(Console& out, FairRandom& random, NumberRange range, std::uint64_t count,
                       bool repeat, char end);

// An entry stored with a line end after it (LineSlots' lines), printed with end instead.
void printWithEnd(Console& out, std::string_view lineWithEnd, char end);

// Entries "WEIGHT TEXT": count draws, each of the text whose weight's share holds a draw below
// the total; without repeat an entry drawn leaves the draws after it, which stop when no
// weight is left. An invalid weight ("PLACE: invalid weight 'X'"), a total past 2^64 - 1 and
// weights that are all 0 are refused, with exitFailure for input and exitUsage for operands;
// no entries is "nothing to pick from" when noneIsRefused, else prints nothing.
void printWeightedEntries(Console& in, Console& out, FairRandom& random,
                          const EntrySources& sources, std::uint64_t count, bool repeat,
                          bool noneIsRefused = true);
