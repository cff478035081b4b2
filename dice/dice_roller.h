#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "dice/dice_notation.h"

// One roll of a die as --separate shows it.
struct ShownDie {
    std::int64_t value = 0;
    bool dropped = false;     // left out by a keep or drop
    bool rerolled = false;    // rolled again: the next shown roll takes its place
    bool exploded = false;    // brought one more die (the next one shown)
    bool compounded = false;  // the total of a compounding die that exploded
};

// The dice of one group as rolled, in the order they were drawn.
struct ShownGroup {
    bool negative = false;
    std::vector<ShownDie> dice;
};

// One roll of an expression: its total and, when asked for, its dice.
struct DiceRoll {
    std::int64_t total = 0;
    std::vector<ShownGroup> groups;
};

// Where the roller's draws come from: a value from 0 to bound - 1 (FairRandom::draw).
using DiceDraw = std::function<std::uint64_t(std::uint64_t bound)>;

// Rolls expression once (not its Kx repeats): group by group, left to right, each die a
// draw below its sides for its face (1 + the draw, or the draw - 1 for fudge dice), drawn
// again right away while it meets a reroll test (up to its limit), then its explosion's
// die, and so on; with showDice the dice are kept for showing. Of dice that tie, a keep
// takes the earlier ones.
DiceRoll rollDice(const DiceExpression& expression, const DiceDraw& draw, bool showDice);
