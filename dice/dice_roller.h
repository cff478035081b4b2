#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dice/dice_expression.h"
#include "random/fair_random.h"

// Where the roller's draws come from: each a value from 0 to bound - 1, as FairRandom draws.
class DiceSource {
  public:
    virtual ~DiceSource() = default;
    // One draw below bound.
    virtual std::uint64_t draw(std::uint64_t bound) = 0;
    // count draws below top + 1, in order, into out: the same as count calls of draw.
    virtual void drawMany(std::uint64_t top, std::uint64_t* out, std::size_t count) {
        for (std::size_t at = 0; at < count; ++at) {
            out[at] = draw(top + 1);
        }
    }
};

// The commands' fair source as the roller's.
class FairDiceSource final : public DiceSource {
  public:
    explicit FairDiceSource(FairRandom& random) : random_(random) {}
    std::uint64_t draw(std::uint64_t bound) override { return random_.draw(bound); }
    void drawMany(std::uint64_t top, std::uint64_t* out, std::size_t count) override {
        random_.drawManyUpTo(top, out, count);
    }

  private:
    FairRandom& random_;
};

// Rolls tree once (not its Kx repeats), left to right as the manual's RANDOMNESS says: each
// group of dice die by die, each die's rerolls and explosions right after it. With shown,
// appends the dice as --separate shows them: " 4 2 6", a group after " +" or " -" (but the
// first when added), 1r rerolled, 2u rolled again to be unique, 6! exploded (6!p when
// penetrating), 14!! compounded (14!!p), 3^ raised by min, 4v lowered by max, 20** and 1__
// critical, (2) dropped, a roll group as " {" its parts ", " apart " }", a dropped part in
// parentheses. Plain groups are summed as drawn and never held.
DiceValue rollDiceTree(const DiceTree& tree, DiceSource& source, std::string* shown);

// NdS with no modifiers, the whole of an expression: its count and sides.
struct PlainDice {
    std::uint64_t count;
    std::uint64_t sides;
};
// The plain dice tree is, if it is only that: a caller may then sum N draws below S plus N
// itself, which is what rollDiceTree draws and gives.
std::optional<PlainDice> plainDiceOf(const DiceTree& tree);
