/*
 * Checks how readDiceExpression turns dice notation into a DiceExpression, and which texts it
 * refuses. The first test reads texts and inspects the parsed groups, repeats and constant field
 * by field. The second runs a table of texts through a helper that turns a CommandError into its
 * message, so accepted and refused texts are compared as plain strings. Many rows come in pairs,
 * one exactly at a limit and one just past it, so moving a limit by one breaks a row.
 */
#include "dice/dice_notation.h"

#include <gtest/gtest.h>

#include <string>

#include "command/command.h"

namespace {

using Keep = DiceGroup::Keep;
using Explosion = DiceGroup::Explosion;
using Kind = DiceComparison::Kind;

// Gives the message of the CommandError that reading text throws, or "read" when nothing is
// thrown. Another type of exception is not caught here and fails the test that called.
std::string refusal(const std::string& text) {
    try {
        readDiceExpression(text);
    } catch (const CommandError& error) {
        // An EXPECT rather than an ASSERT: fatal assertions need a function returning void, and
        // the message is still worth comparing when the status is wrong.
        EXPECT_EQ(error.status, exitUsage) << text;
        return error.what();
    }
    return "read";
}

// Where the notation could be read two ways, the reading chosen.
TEST(DiceNotation, ReadsEachFormAsPlayersMeanIt) {
    // Drops are stored as the keep they amount to: 5d8dh2 drops the two highest of five, so it
    // reads as Lowest with 3 kept. A bare d drops one, leaving 4 of 5. Dropping more dice than
    // there are leaves 0 kept, as in 4d6d9, while keeping at least as many as there are reads as
    // All.
    const struct {
        const char* text;
        std::uint64_t count, sides;
        Keep keep;
        std::uint64_t kept;
    } keeps[] = {
        {"4d6kh3", 4, 6, Keep::Highest, 3}, {"4d6k3", 4, 6, Keep::Highest, 3},
        {"2d20kl", 2, 20, Keep::Lowest, 1}, {"2d20k", 2, 20, Keep::Highest, 1},
        {"5d8dh2", 5, 8, Keep::Lowest, 3},  {"5d8dl2", 5, 8, Keep::Highest, 3},
        {"5d8d", 5, 8, Keep::Highest, 4},   {"4d6s1", 4, 6, Keep::Highest, 3},
        {"4d6kh4", 4, 6, Keep::All, 4},     {"4d6kh9", 4, 6, Keep::All, 4},
        {"4d6d9", 4, 6, Keep::Highest, 0},  {"d%", 1, 100, Keep::All, 0},
        {"3dF", 3, 3, Keep::All, 0},
    };
    for (const auto& test : keeps) {
        const DiceExpression read = readDiceExpression(test.text);
        // Fatal, because groups[0] is read next and would be out of bounds in an empty vector.
        ASSERT_EQ(read.groups.size(), 1u) << test.text;
        const DiceGroup& group = read.groups[0];
        EXPECT_EQ(group.count, test.count) << test.text;
        EXPECT_EQ(group.sides, test.sides) << test.text;
        EXPECT_EQ(group.keep, test.keep) << test.text;
        // Under Keep::All the kept count is left unchecked, so the 4 or 0 in those rows is only a
        // filler.
        if (test.keep != Keep::All) {
            EXPECT_EQ(group.kept, test.kept) << test.text;
        }
    }
    // The count and sides of 3dF are those of 3d3, so this flag is what tells them apart.
    EXPECT_TRUE(readDiceExpression("3dF").groups[0].fudge);

    // A comparison right after ! or r is theirs; the next one counts successes.
    const DiceGroup pool = readDiceExpression("10d10!10>=8f1").groups[0];
    EXPECT_EQ(pool.explosion, Explosion::Exploding);
    // A bare number after ! is an equality test: !10 explodes on 10 alone, and the >=8 that
    // follows is left for successes.
    EXPECT_EQ(pool.explodeOn.kind, Kind::Equal);
    EXPECT_EQ(pool.explodeOn.value, 10);
    ASSERT_TRUE(pool.success && pool.failure);
    EXPECT_EQ(pool.success->kind, Kind::AtLeast);
    EXPECT_EQ(pool.success->value, 8);
    EXPECT_EQ(pool.failure->value, 1);
    const DiceGroup high = readDiceExpression("10d10!>=8").groups[0];
    EXPECT_EQ(high.explodeOn.kind, Kind::AtLeast);
    // The explosion has taken >=8, so no success test remains and the dice are added up.
    EXPECT_FALSE(high.success);
    // Without a comparison, ! explodes on the highest face: 6 for d6, but 1 for dF, whose sides
    // count is 3.
    EXPECT_EQ(readDiceExpression("d6!").groups[0].explodeOn.value, 6);
    EXPECT_EQ(readDiceExpression("dF!").groups[0].explodeOn.value, 1);
    EXPECT_EQ(readDiceExpression("d6!!").groups[0].explosion, Explosion::Compounding);
    const DiceGroup reroll = readDiceExpression("2d6ro<3").groups[0];
    EXPECT_TRUE(reroll.rerollOnce);
    EXPECT_EQ(reroll.reroll->kind, Kind::Below);
    // The minus belongs to the number compared with, and is not a subtraction from the total.
    EXPECT_EQ(readDiceExpression("4dF>-1").groups[0].success->value, -1);
    EXPECT_EQ(readDiceExpression("5d6>4").groups[0].success->kind, Kind::Above);
    EXPECT_EQ(readDiceExpression("5d6<=2").groups[0].success->kind, Kind::AtMost);

    // rolldice's order: Kx first, the multiplier before the number added, sN after it.
    const DiceExpression rolldice = readDiceExpression("6x4d6*2+3s1");
    EXPECT_EQ(rolldice.repeats, 6u);
    EXPECT_EQ(rolldice.constant, 3);
    EXPECT_EQ(rolldice.groups[0].multiplier, 2);
    // The s1 comes after +3 yet still applies to the dice: one of four is dropped, leaving 3.
    EXPECT_EQ(rolldice.groups[0].kept, 3u);
    const DiceExpression sum = readDiceExpression("2d6+1d4-d8-3+10");
    ASSERT_EQ(sum.groups.size(), 3u);
    EXPECT_FALSE(sum.groups[1].negative);
    EXPECT_TRUE(sum.groups[2].negative);
    // A die written without a count is one die; its minus sign is held in negative, not in the
    // count.
    EXPECT_EQ(sum.groups[2].count, 1u);
    // Plain numbers fold into one signed constant: -3 + 10 = 7.
    EXPECT_EQ(sum.constant, 7);
}

// The limits, on both sides, and the rules that could never stop.
TEST(DiceNotation, RefusesPastEachLimitAndTakesUpToIt) {
    // Endless rules are judged on the faces that can still stand: d6r<6! leaves only 6, which
    // explodes, while d6ro<6! rerolls once and may then stand on a lower face. Range rows sit
    // around 2^63, about 9.22 * 10^18: nine subtractions of 10^18 fit and ten do not.
    const struct {
        std::string text;
        // A lone "-" means the message ends after the quoted text; other complaints are appended
        // to it.
        std::string complaint;  // empty: taken
    } cases[] = {
        {"1000000d1", ""},
        {"1000001d1", ": a group has 1 to 1000000 dice"},
        {"0d6", ": a group has 1 to 1000000 dice"},
        {"500000d1+500000d1", ""},
        {"500000d1+500001d1", ": more than 1000000 dice"},
        {"d4294967296", ""},
        {"d4294967297", ": dice have 1 to 4294967296 sides"},
        {"d0", ": dice have 1 to 4294967296 sides"},
        {"1000000xd6", ""},
        {"1000001xd6", ": it repeats 1 to 1000000 times"},
        {"0xd6", ": it repeats 1 to 1000000 times"},
        {"d6+1000000000000000000", ""},
        {"d6-1000000000000000001", ": numbers go up to 1000000000000000000"},
        {"d6*1000000000000000000", ""},
        {"d6*1000000000000000001", ": numbers go up to 1000000000000000000"},
        {"d6>=1000000000000000000", ""},
        {"d6>=-1000000000000000001", ": faces go up to 1000000000000000000"},
        // 10^6 dice of 2^32 sides times 2147 stays below 2^63; times 2148 does not.
        {"1000000d4294967296*2147", ""},
        {"1000000d4294967296*2148", ": its total could pass the 64-bit range"},
        {"1-1000000d4294967296*2147", ""},
        {"1-1000000d4294967296*2148", ": its total could pass the 64-bit range"},
        {"d1-1000000000000000000-1000000000000000000-1000000000000000000-1000000000000000000-"
         "1000000000000000000-1000000000000000000-1000000000000000000-1000000000000000000-"
         "1000000000000000000",
         ""},
        {"d1-1000000000000000000-1000000000000000000-1000000000000000000-1000000000000000000-"
         "1000000000000000000-1000000000000000000-1000000000000000000-1000000000000000000-"
         "1000000000000000000-1000000000000000000",
         ": its total could pass the 64-bit range"},
        // An exploding die adds up to 101 rolls: 101 * 2^32 * 10^6 * 21 < 2^63 < ... * 22.
        {"1000000d4294967296!*21", ""},
        {"1000000d4294967296!*22", ": its total could pass the 64-bit range"},
        // Fudge dice that explode on -1 only go down: 101 * 10^6 * 91320515216 < 2^63.
        {"1000000dF!<0*91320515216", ""},
        {"1000000dF!<0*91320515217", ": its total could pass the 64-bit range"},
        {"1000000dF!*91320515217", ": its total could pass the 64-bit range"},
        {"1000000dF!=0*9000000000000", ""},
        {"d6*0", ""},
        // A success count is at most one a die, or 101 a die when each roll of it counts.
        {"1000000d6=6*9223372036854", ""},
        {"1000000d6=6*9223372036855", ": its total could pass the 64-bit range"},
        {"1000000d10!10>=8*91320515216", ""},
        {"1000000d10!10>=8*91320515217", ": its total could pass the 64-bit range"},
        {"d6r<=6", ": it rerolls every face"},
        {"d6r<=5", ""},
        {"d6ro<=6", ""},
        {"d1r1", ": it rerolls every face"},
        {"d1!", ": it explodes on every face"},
        {"d2!>=1", ": it explodes on every face"},
        {"d2!>=2", ""},
        {"d6r<6!", ": it explodes on every face"},
        {"d6ro<6!", ""},
        {"d6r1!>1", ": it explodes on every face"},
        {"dF!>-2", ": it explodes on every face"},
        {"d6!7", ""},
        {"4d6!kh3", ": exploding dice are kept or dropped as compounding ones (!!)"},
        {"4d6!!kh3", ""},
        {"4d6>=5kh2", ": a group keeps or drops dice, or counts successes, not both"},
        {"4d6f1", ": failures are counted with successes, as in 10d10>=8f1"},
        {"4d6kh1kl1", ": a group takes one keep or drop"},
        {"4d6s1+2s1", ": a group takes one keep or drop"},
        {"d6r1r2", ": a group takes one reroll"},
        {"4d6!!!", ": a group takes one explosion"},
        {"d6*2*3", ": a group takes one multiplier"},
        {"10d10>=8>=5", ": a group takes one success count"},
        {"10d10>=8f1f2", ": a group takes one failure count"},
        // Syntax: where the text stops making sense, or the text alone when it ends early.
        {"3x6", "-"},
        {"d6+3+1s1", " at 's1'"},
        {"3D6", " at 'D6'"},
        {"d6+1x", " at 'x'"},
        {"d6r", "-"},
        {"d6r<", "-"},
        {"d6*", "-"},
        {"d6 ", " at ' '"},
        {"+d6", "-"},
        {"d6!>", "-"},
        {"d6++1", " at '+1'"},
        {"", "-"},
        {"6", "-"},
    };
    for (const auto& test : cases) {
        // The whole message is compared, so rewording one in the parser means changing it here
        // too. For 3D6 this builds "invalid dice '3D6' at 'D6'", and for d6r just "invalid dice
        // 'd6r'". The "read" must match what refusal returns on success.
        const std::string expected = test.complaint.empty()
                                         ? "read"
                                         : "invalid dice '" + test.text + "'" +
                                               (test.complaint == "-" ? "" : test.complaint);
        EXPECT_EQ(refusal(test.text), expected);
    }
}

}  // namespace
