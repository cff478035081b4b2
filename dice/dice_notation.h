#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dice/dice_expression.h"

// Dice as players write them: rolldice's notation and the keep, drop, explode, reroll and
// success forms of the virtual tabletops, read into an expression that the roller draws and
// the odds are computed from.

// A test a face meets: equal to, below, at most, above or at least value.
struct DiceComparison {
    enum class Kind { Equal, Below, AtMost, Above, AtLeast };
    Kind kind = Kind::Equal;
    std::int64_t value = 0;

    // Whether face meets the test.
    bool meets(std::int64_t face) const;
};

// One group of dice, [N]dS and what follows it, and its sign in the sum.
struct DiceGroup {
    enum class Keep { All, Highest, Lowest };
    enum class Explosion { None, Exploding, Compounding };

    std::uint64_t count = 1;
    std::uint64_t sides = 6;  // 3 for fudge dice
    bool fudge = false;       // faces -1, 0 and +1 in place of 1 to sides
    bool negative = false;    // subtracted from the sum
    std::optional<DiceComparison> reroll;
    bool rerollOnce = false;
    Explosion explosion = Explosion::None;
    DiceComparison explodeOn;
    Keep keep = Keep::All;
    std::uint64_t kept = 0;  // how many dice keep counts, at most count
    std::optional<DiceComparison> success;
    std::optional<DiceComparison> failure;
    std::int64_t multiplier = 1;

    // The value a draw below sides gives on this die's face.
    std::int64_t face(std::uint64_t drawn) const {
        return fudge ? static_cast<std::int64_t>(drawn) - 1 : static_cast<std::int64_t>(drawn) + 1;
    }
    // The lowest and highest face.
    std::int64_t lowestFace() const { return fudge ? -1 : 1; }
    std::int64_t highestFace() const { return fudge ? 1 : static_cast<std::int64_t>(sides); }
    // Whether a face is rolled again: it meets the reroll test.
    bool rerolls(std::int64_t faceShown) const { return reroll && reroll->meets(faceShown); }
    // How often one roll is rolled again at most.
    int rerollLimit() const { return reroll ? (rerollOnce ? 1 : mostRerolls) : 0; }
    // Whether a roll showing faceShown brings another die (or adds one, compounding).
    bool explodes(std::int64_t faceShown) const {
        return explosion != Explosion::None && explodeOn.meets(faceShown);
    }
    // A die's score in a success count: +1 for a success, -1 for a failure, both for both.
    std::int64_t score(std::int64_t value) const {
        return (success && success->meets(value) ? 1 : 0) -
               (failure && failure->meets(value) ? 1 : 0);
    }
};

// One DICE operand: Kx (repeats), then groups and whole numbers added and subtracted.
struct DiceExpression {
    std::uint64_t repeats = 1;
    std::vector<DiceGroup> groups;
    std::int64_t constant = 0;  // the whole numbers, added up with their signs
};

// text read as dice, or CommandError "invalid dice 'TEXT'" (status 2), with the part that
// is wrong or the rule it breaks after it where that helps (": a group has 1 to 1000000
// dice", " at 'x'"). Refused too: a rule that cannot stop (every face rerolled or
// exploding) and an expression whose total could leave the 64-bit range.
DiceExpression readDiceExpression(std::string_view text);
