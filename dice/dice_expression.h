#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The dice language as a tree: what the parser reads a DICE into, and what the roller,
// --separate and --odds walk. Numbers, groups of dice with their modifiers, roll groups
// {...}, unary minus, + - * / % ^ and functions, each a DiceNode.

// The most dice one expression rolls (before explosions), as many as one group may have.
inline constexpr std::uint64_t mostDice = 1'000'000;
// The most sides a die may have.
inline constexpr std::uint64_t mostSides = std::uint64_t{1} << 32;
// The largest whole number an expression may write (an added number, a multiplier, a count).
inline constexpr std::uint64_t largestNumber = 1'000'000'000'000'000'000;
// How many times one die explodes at most, all its extra dice together; the last one rolled
// then counts as it shows.
inline constexpr int mostExplosions = 100;
// How many times one roll of a die is rolled again at most (by r, or by u), the last face
// then stands.
inline constexpr int mostRerolls = 100;
// The most times Kx repeats an expression.
inline constexpr std::uint64_t mostRepeats = 1'000'000;

// A test a face (or a roll group's part) meets: =V, <>V (also !=V), <V, <=V, >V, >=V.
struct DiceTest {
    enum class Kind { Equal, NotEqual, Below, AtMost, Above, AtLeast };
    Kind kind = Kind::Equal;
    std::int64_t value = 0;

    // Whether a whole value meets the test.
    bool meets(std::int64_t face) const;
    // Whether a value that need not be whole meets the test (NaN meets none but <>).
    bool meets(double value) const;
};

// One keep or drop rule of a group: khN, klN, dhN, dlN (k is kh, d is dl).
struct DiceKeep {
    enum class Rule { KeepHighest, KeepLowest, DropHighest, DropLowest };
    Rule rule = Rule::KeepHighest;
    std::uint64_t count = 1;
};

// The ranks, counted from the lowest value, of n dice (or parts) that every keep keeps: from
// up to, but not including, to; none when to is not above from.
struct DiceKeptRanks {
    std::uint64_t from;
    std::uint64_t to;
};
DiceKeptRanks keptRanks(const std::vector<DiceKeep>& keeps, std::uint64_t n);

// The order --separate shows a group's dice in: as rolled, or sorted (s or sa, sd).
enum class DiceSort { None, Ascending, Descending };

// What a die's faces are: 1 to its sides, or fudge faces.
enum class DiceFaces {
    Numbered,  // 1 to sides (d%: 100 sides)
    Fudge,     // dF, dF.2: -1, 0, +1, each a third
    FudgeOne,  // dF.1: -1 and +1 a sixth each, 0 the other four sixths
};

// The modifiers of a group of dice, or (keeps, success, failure, sort only) of a roll group.
// Each is written once at most (keeps as often as wanted); the roller applies them in the
// order of the fields.
struct DiceModifiers {
    std::optional<std::int64_t> least;  // minN: every face rolled below N counts as N
    std::optional<std::int64_t> most;   // maxN: every face rolled above N counts as N
    std::optional<DiceTest> reroll;     // rTEST: rolled again while the face meets it
    bool rerollOnce = false;            // roTEST: at most once
    bool unique = false;                // u: rolled again while it equals an earlier roll's face
    bool uniqueOnce = false;            // uo: at most once
    std::optional<DiceTest> uniqueOn;   // uTEST: only faces that meet TEST must be unique
    enum class Explosion { None, Exploding, Compounding };
    Explosion explosion = Explosion::None;    // ! each roll a die of its own; !! one die
    bool penetrating = false;                 // !p, !!p: each extra roll counts one less
    DiceTest explodeOn;                       // the face tested before that one less
    std::vector<DiceKeep> keeps;              // together: the dice in every rule's kept ranks
    std::optional<DiceTest> success;          // the value is the count of dice that meet it
    std::optional<DiceTest> failure;          // ... less the count of dice that meet this
    std::optional<DiceTest> criticalSuccess;  // csTEST: marks only (cs: the highest face)
    std::optional<DiceTest> criticalFailure;  // cfTEST: marks only (cf: the lowest face)
    DiceSort sort = DiceSort::None;           // the order shown; the value is unchanged
};

// The functions of the language, as the package spells them (log is the natural one).
enum class DiceFunction {
    Abs,
    Ceil,
    Cos,
    Exp,
    Floor,
    Log,
    Max,
    Min,
    Pow,
    Round,
    Sign,
    Sin,
    Sqrt,
    Tan
};

// One node of a dice expression. Its value is whole (an exact std::int64_t, inside the
// 64-bit range for every roll: the parser refuses what could leave it) when whole is true,
// else a double (division, roots, the trigonometric functions, exp, log, a decimal number,
// ^ with a negative or non-whole exponent, and whatever takes one of those in).
struct DiceNode {
    enum class Kind {
        Number,    // integer (whole) or real (a decimal such as 2.5); no operands
        Dice,      // NdS: operands[0] the count, operands[1] the sides (none for fudge dice)
        Group,     // {A, B, ...}: operands the parts, modifiers its keeps, success, sort
        Negate,    // -A: operands[0]
        Add,       // A + B: operands[0], operands[1]
        Subtract,  // A - B
        Multiply,  // A * B
        Divide,    // A / B, never whole
        Modulo,    // A % B, floored: the sign of B; A % 0 is A
        Power,     // A ^ B (also **), right to left
        Function,  // function(operands[0]) or, for max, min and pow, (operands[0], operands[1])
    };
    Kind kind = Kind::Number;
    bool whole = true;
    std::int64_t integer = 0;                   // Number when whole
    double real = 0;                            // Number when not whole
    DiceFaces faces = DiceFaces::Numbered;      // Dice
    DiceModifiers modifiers;                    // Dice and Group
    DiceFunction function = DiceFunction::Abs;  // Function
    std::vector<DiceNode> operands;
};

// One DICE operand: Kx repeats, then the expression.
struct DiceTree {
    std::uint64_t repeats = 1;
    DiceNode root;
};

// A value of an expression: integer when whole, else real.
struct DiceValue {
    bool whole = true;
    std::int64_t integer = 0;
    double real = 0;

    // The value as a double.
    double asReal() const { return whole ? static_cast<double>(integer) : real; }
};

// value as a roll prints it: a whole one in full; another as the package prints its totals,
// rounded to two decimals (an exact half away from zero), without trailing zeros ("4.5",
// "0.33", "-0.13", "2", "0"), from 10^21 on as "1e+21", "1.5e+300", and "Infinity",
// "-Infinity", "NaN".
std::string formatDiceValue(const DiceValue& value);

// text read as dice, or CommandError "invalid dice 'TEXT'" (status 2): with the place it
// went wrong (" at 'x'", " at the end") or the rule it breaks (": a group has 1 to 1000000
// dice"). Refused too: a rule that cannot stop (every face rerolled or exploding), a count
// or sides that could be out of range or not whole, and a whole value that could leave the
// 64-bit range.
DiceTree readDiceTree(std::string_view text);
