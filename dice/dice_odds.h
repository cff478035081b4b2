#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dice/dice_expression.h"

// Counts of equally likely ways, where they fit: GCC's and clang's 128-bit integers.
__extension__ typedef unsigned __int128 DiceWays;

// One result an expression can give and its chance, from 0 to 1.
struct DiceOutcome {
    DiceValue value;
    long double chance = 0;
};

// The exact odds of one expression.
struct DiceOdds {
    // Every possible result in order with its chance; for exploding dice only those from
    // where the chance of a lower one falls below oddsTail to where that of a higher one does.
    std::vector<DiceOutcome> outcomes;
    // The chance of a result below the first listed and above the last (exploding dice).
    long double below = 0;
    long double above = 0;
    // Where every outcome is equally likely and their number fits 128 bits: how many of them
    // give each listed result, and how many there are in all (0 where they do not fit).
    std::vector<DiceWays> ways;
    DiceWays allWays = 0;
    long double mean = 0;
    long double deviation = 0;
    DiceValue least;  // NaN when no result is a number
    DiceValue greatest;
};

// How unlikely the results of exploding dice beyond the listed ones are, together.
inline constexpr long double oddsTail = 1e-12L;

// The odds of tree (its Kx repeats aside): independent parts combined exactly, keeps and
// drops over any dice, roll groups and their parts, unique dice and success counts; from the
// counts of its outcomes where they fit 128 bits, else in long double with an error far
// below 10^-12, following explosions and rerolls to their limits. Results that are not whole
// are listed as a roll prints them, one row for each way it prints. More than a few hundred
// million steps of work is refused as CommandError "too much to work out for the odds of
// 'TEXT'" (status 2), text the operand; so are the few forms it does not follow (unique
// dice that explode, penetrating dice each a die of its own that are kept or dropped, a
// one-part roll group's keeps over anything but added and subtracted groups of dice).
DiceOdds diceOdds(const DiceTree& tree, std::string_view text);

// The odds as --odds prints them: a line "TEXT:", one line per result (right-aligned, its
// chance in percent with four decimals, or in scientific notation below 0.0001%, and a bar
// as long as its chance against the most likely result's, 40 columns, in block characters
// when blocks, else in '#'), lines "<LEAST" and ">GREATEST" for the chances beyond the
// listed results, then "mean M, standard deviation D, least L, greatest G".
std::string oddsTable(std::string_view text, const DiceOdds& odds, bool blocks);
