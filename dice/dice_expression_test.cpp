#include "dice/dice_expression.h"

#include <gtest/gtest.h>

#include <string>

#include "command/command.h"
#include "dice/dice_roller.h"

namespace {

// What the parser makes of text: "read", or the refusal's words after "invalid dice 'TEXT'".
std::string refusal(const std::string& text) {
    try {
        readDiceTree(text);
        return "read";
    } catch (const CommandError& error) {
        const std::string prefix = "invalid dice '" + text + "'";
        const std::string what = error.what();
        EXPECT_EQ(what.substr(0, prefix.size()), prefix) << text;
        EXPECT_EQ(error.status, exitUsage) << text;
        return what.substr(prefix.size());
    }
}

// part, times times over.
std::string repeated(const std::string& part, int times) {
    std::string text;
    for (int time = 0; time < times; ++time) {
        text += part;
    }
    return text;
}

// Draws that are always the same face: every die shows fill + 1.
struct SameFace final : DiceSource {
    std::uint64_t fill;
    explicit SameFace(std::uint64_t face) : fill(face) {}
    std::uint64_t draw(std::uint64_t bound) override { return fill < bound ? fill : bound - 1; }
};

// The total of text when every die shows its lowest face, as printed.
std::string lowest(const std::string& text) {
    SameFace source(0);
    return formatDiceValue(rollDiceTree(readDiceTree(text), source, nullptr));
}

// Precedence and associativity are mathematics': ^ from right to left and above a unary
// minus, then * / %, then + -; parentheses first; a group's count and sides are
// sub-expressions; spaces and descriptions go between the parts.
TEST(DiceExpression, ReadsArithmeticAsMathematics) {
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"1d6+2*3", "7"},
        {"3d6+2*3", "9"},
        {"(2d6+3)*2", "10"},
        {"2^3^2", "512"},
        {"-2^2", "-4"},
        {"2^-1", "0.5"},
        {"10-4-3", "3"},
        {"100/10/5", "2"},
        {"7%4%2", "1"},
        {"-7%3", "2"},
        {"7%-3", "-2"},
        {"7%0", "7"},
        {"2**3", "8"},
        {"1d20+-5", "-4"},
        {"--3", "3"},
        {"(4-2)d10", "2"},
        {"3d(2*6)", "3"},
        {"(1d2)d6", "1"},
        {" 4d6d1 + 5 ", "8"},
        {"4d6 # fire", "4"},
        {"2d10 [cold] + 1", "3"},
        {"1 /* x */ + 2", "3"},
        {"2d6 // the rest", "2"},
        {"7", "7"},
        {"2.5*2", "5"},
        {"10/4", "2.5"},
        {"10/4-1", "1.5"},
        {"-(10/4)", "-2.5"},
        {"10/4*3", "7.5"},
        {"7.5%2", "1.5"},
        {"10/3", "3.33"},
        {"1/0", "Infinity"},
        {"-1/0", "-Infinity"},
        {"0/0", "NaN"},
        {"sqrt(-1)", "NaN"},
        {"round(-2.5)", "-3"},
        {"round(2.5)", "3"},
        {"floor(-2.5)", "-3"},
        {"ceil(-0.5)", "0"},
        {"sign(-3)", "-1"},
        {"abs(4d10-25)", "21"},
        {"min(4d6, 2d10)", "2"},
        {"max(4d6,2d10)", "4"},
        {"pow(2,10)", "1024"},
        {"log(1)", "0"},
        {"exp(0)", "1"},
        {"cos(0)", "1"},
        {"sin(0)", "0"},
        {"tan(0)", "0"},
        {"max(2, sqrt(-1))", "NaN"},
        {"min(2, sqrt(-1))", "NaN"},
        {"max(sqrt(-1), 2)", "NaN"},
        {"max(2.5, 1)", "2.5"},
        {"min(2.5, 1)", "1"},
        {"sqrt(16)", "4"},
        {"floor(sqrt(10))", "3"},
        {"d%", "1"},
        {"4dF", "-4"},
        {"dF.1", "-1"},
        {"dF.2", "-1"},
        {"{4d6, 2d10, d4}", "7"},
        {"{5,3}", "8"},
        {"{5,3}k1", "5"},
        {"{5,3}kl1", "3"},
        {"{5,3,9}dh1dl1", "5"},
        {"{5,3}>4", "1"},
        {"{4d6+5}k2", "7"},
        {"{3d20+5}>40", "0"},
        {"2^62", "4611686018427387904"},
        {"6x3d6", "3"},
        {"2d10!!-4+3", "1"},
        {"d6r1-1", "0"},
        {"d6>=3-1", "-1"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(lowest(test.text), test.value) << test.text;
    }
}

// Which values are whole is known before a roll: a whole one is exact in 64 bits.
TEST(DiceExpression, KnowsWhichValuesAreWhole) {
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        {"3d6", true},          {"4/2", false},       {"2^3", true},      {"2^-1", false},
        {"2^(d6-3)", false},    {"floor(7/2)", true}, {"sqrt(4)", false}, {"2.5", false},
        {"max(1, 2.5)", false}, {"max(1, 2)", true},  {"{d6/2}>1", true}, {"{d6/2, 1}", false},
        {"abs(-3)", true},      {"sign(1/3)", true},  {"7%2", true},      {"7.5%2", false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(readDiceTree(test.text).root.whole, test.whole) << test.text;
    }
}

// A text as deep or as long as a command line allows is refused, not followed until the
// stack runs out; the most that is read is rolled.
TEST(DiceExpression, RefusesWhatIsTooDeepOrTooLong) {
    EXPECT_EQ(refusal(repeated("(", 60000) + "d6" + repeated(")", 60000)),
              ": it nests more than 100 deep");
    EXPECT_EQ(refusal(repeated("-", 100000) + "3"), ": it nests more than 100 deep");
    EXPECT_EQ(refusal(repeated("2^", 50000) + "1"), ": it nests more than 100 deep");
    EXPECT_EQ(refusal(repeated("-", 99) + "3"), "read");
    EXPECT_EQ(refusal(repeated("(", 99) + "2" + repeated(")", 99)), "read");
    EXPECT_EQ(refusal(repeated("(", 100) + "2" + repeated(")", 100)),
              ": it nests more than 100 deep");
    // A group of dice counts as one operation, as each + does.
    EXPECT_EQ(refusal("d1" + repeated("+d1", 499)), "read");
    EXPECT_EQ(refusal("d1" + repeated("+d1", 500)), ": it has more than 1000 operations");
    EXPECT_EQ(refusal("1" + repeated("+1", 60000)), ": it has more than 1000 operations");
    EXPECT_EQ(lowest("1" + repeated("+1", 1000)), "1001");
    EXPECT_EQ(lowest(repeated("-", 99) + "3"), "-3");
}

// Limits are exact on both sides, and every refusal says why or where.
TEST(DiceExpression, RefusesWithTheReasonOrThePlace) {
    const struct {
        const char* text;
        const char* complaint;
    } cases[] = {
        {"1000000d1", "read"},
        {"1000001d1", ": a group has 1 to 1000000 dice"},
        {"500000d1+500001d1", ": more than 1000000 dice"},
        {"(d6-1)d6", ": a group has 1 to 1000000 dice"},
        {"(1000000+d2)d6", ": a group has 1 to 1000000 dice"},
        {"(999998+d1)d6", "read"},
        {"(999999+d1)d6", ": more than 1000000 dice"},
        {"d(4294967295+d1)", "read"},
        {"d(4294967295+d2)", ": dice have 1 to 4294967296 sides"},
        {"d(d6-1)", ": dice have 1 to 4294967296 sides"},
        {"d(6/4)", ": a group's count and sides are whole numbers"},
        {"(6/4)d6", ": a group's count and sides are whole numbers"},
        {"d(d6)!", ": dice of sides rolled explode on a test written out, as d(d6)!>=6"},
        {"d(d6)!>=6", "read"},
        {"1000000d4294967296*2147", "read"},
        {"1000000d4294967296*2148", ": its total could pass the 64-bit range"},
        {"2^62+2^62", ": its total could pass the 64-bit range"},
        {"2^62+2^61", "read"},
        {"2^63", ": its total could pass the 64-bit range"},
        {"(-2)^62", "read"},
        {"d6^24", "read"},
        {"d6^25", ": its total could pass the 64-bit range"},
        {"d6^d6^d6", ": its total could pass the 64-bit range"},
        {"floor(1/d6*1000000000000000000*10)", ": its total could pass the 64-bit range"},
        {"floor(d6/(d6-1))", ": its total could pass the 64-bit range"},
        {"d6/(d6-1)", "read"},
        {"1000000d6=6*9223372036854", "read"},
        {"1000000d6=6*9223372036855", ": its total could pass the 64-bit range"},
        {"1000000d4294967296!*21", "read"},
        {"1000000d4294967296!*22", ": its total could pass the 64-bit range"},
        {"1000000dF!=0*9000000000000", "read"},
        // Kept one roll at a time, an exploding die's rolls each count one less at most.
        {"1000000dF!pkh1*45660257608", "read"},
        {"1000000dF!pkh1*45660257609", ": its total could pass the 64-bit range"},
        // Half a million dice kept or left of a million.
        {"1000000d4294967296kh500000*4294", "read"},
        {"1000000d4294967296kh500000*4295", ": its total could pass the 64-bit range"},
        {"1000000d4294967296dl500000*4294", "read"},
        {"1000000d4294967296dl500000*4295", ": its total could pass the 64-bit range"},
        {"1000000d4294967296kl500000dh1*4294", "read"},
        {"(ceil(abs(d6/4-1)))d6", ": a group has 1 to 1000000 dice"},
        {"d(ceil({d6/2, 4294967290}))", "read"},
        {"d(ceil({d6/2, 4294967294}))", ": dice have 1 to 4294967296 sides"},
        {"d(ceil({d6/2, 4294967294})-1)", "read"},
        {"d(ceil({d6/2, 4}k1)-1)", ": dice have 1 to 4294967296 sides"},
        {"((d6-1)^2)d6", ": a group has 1 to 1000000 dice"},
        {"((d6-1)^2+1)d6", "read"},
        {"(abs(d6-3))d6", ": a group has 1 to 1000000 dice"},
        {"(abs(d6+2)-2)d6", "read"},
        {"(abs(-d6))d6", "read"},
        {"d(4294967296+d6%-3)", "read"},
        {"d(4294967297+d6%-3)", ": dice have 1 to 4294967296 sides"},
        {"d(floor(d6/2%((d2-2)/2))+4294967294)", ": dice have 1 to 4294967296 sides"},
        {"d(floor(d6/2%((d2+2)/2))+4294967294)", "read"},
        {"((d2-1)^2+999998)d6", "read"},
        {"(d6%-3+3)d6", "read"},
        {"(d6%-3+2)d6", ": a group has 1 to 1000000 dice"},
        {"(d6%3+1)d6", "read"},
        {"(d6%3)d6", ": a group has 1 to 1000000 dice"},
        {"(sign(d1)+999998)d6", "read"},
        {"(sign(-d1)+1000000)d6", "read"},
        {"(ceil(abs(d6/4-2)))d6", "read"},
        {"{1000000d4294967296*2147}k1", "read"},
        // A divisor that a keep may drop could be 0.
        {"round({2d8/d6}k1)", ": its total could pass the 64-bit range"},
        {"{2d8/d6}k1", "read"},
        {"round({2d8/d6})", "read"},
        // Dice dropped from one part may leave it larger than any roll of it could.
        {"{1000000000000000000*9+223372036854775807-1000000d2+1000000}", "read"},
        {"{1000000000000000000*9+223372036854775807-1000000d2+1000000}k1",
         ": its total could pass the 64-bit range"},
        {"{1000000d4294967296*2147, 1000000000000000000}",
         ": its total could pass the 64-bit range"},
        {"d6r<=6", ": it rerolls every face"},
        {"d6ro<=6", "read"},
        {"d6r", "read"},
        {"d6min6r6", ": it rerolls every face"},
        {"d1!", ": it explodes on every face"},
        {"d6!>0", ": it explodes on every face"},
        {"d6!p>0", ": it explodes on every face"},
        {"d6max3!<=3", ": it explodes on every face"},
        {"4d6f1", ": failures are counted with successes, as in 10d10>=8f1"},
        {"{4d6}f1", ": failures are counted with successes, as in 10d10>=8f1"},
        {"d6r1r2", ": a group takes one reroll"},
        {"4d6!!!", ": a group takes one explosion"},
        {"10d10>=8>=5", ": a group takes one success count"},
        {"4d6uu", ": a group takes one unique"},
        {"4d6ss", ": a group takes one sort"},
        {"d6+1000000000000000001", ": numbers go up to 1000000000000000000"},
        {"d6>=-1000000000000000001", ": faces go up to 1000000000000000000"},
        {"1000001xd6", ": it repeats 1 to 1000000 times"},
        // Syntax: where the text stops making sense.
        {"2d", " at the end"},
        {"d", " at the end"},
        {"", ""},
        {"d6+", " at the end"},
        {"(2d6", " at the end"},
        {"{2d6", " at the end"},
        {"min(1)", " at ')'"},
        {"max(1,2", " at the end"},
        {"3D6", " at 'D6'"},
        {"4d6 d1", " at 'd1'"},
        {"2d6)", " at ')'"},
        {"d6+3+1s1", " at 's1'"},
        {"+d6", ""},
        {"2dx", " at 'x'"},
        {"4d6c", " at 'c'"},
        {"10d10>=8f", " at the end"},
        {"10d10>=8fx", " at 'x'"},
        {"4d6m3", " at 'm3'"},
        {"floor 2", ""},
        {"2.", " at '.'"},
        {"d6.5", " at '.5'"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(refusal(test.text), test.complaint) << test.text;
    }
}

// The limits of the notation that came before the language, on both sides, hold in it as
// they did; what it refused that the language reads (kept exploding dice, several keeps,
// 3x6, a plain number) is read.
TEST(DiceExpression, KeepsTheLimitsOfTheNotationBeforeIt) {
    const struct {
        std::string text;
        const char* complaint;
    } cases[] = {
        {"1000000d1", "read"},
        {"1000001d1", ": a group has 1 to 1000000 dice"},
        {"0d6", ": a group has 1 to 1000000 dice"},
        {"500000d1+500000d1", "read"},
        {"500000d1+500001d1", ": more than 1000000 dice"},
        {"d4294967296", "read"},
        {"d4294967297", ": dice have 1 to 4294967296 sides"},
        {"d0", ": dice have 1 to 4294967296 sides"},
        {"1000000xd6", "read"},
        {"1000001xd6", ": it repeats 1 to 1000000 times"},
        {"0xd6", ": it repeats 1 to 1000000 times"},
        {"d6+1000000000000000000", "read"},
        {"d6-1000000000000000001", ": numbers go up to 1000000000000000000"},
        {"d6*1000000000000000000", "read"},
        {"d6*1000000000000000001", ": numbers go up to 1000000000000000000"},
        {"d6>=1000000000000000000", "read"},
        {"d6>=-1000000000000000001", ": faces go up to 1000000000000000000"},
        // 10^6 dice of 2^32 sides times 2147 stays below 2^63; times 2148 does not.
        {"1000000d4294967296*2147", "read"},
        {"1000000d4294967296*2148", ": its total could pass the 64-bit range"},
        {"1-1000000d4294967296*2147", "read"},
        {"1-1000000d4294967296*2148", ": its total could pass the 64-bit range"},
        {"d1" + repeated("-1000000000000000000", 9), "read"},
        {"d1" + repeated("-1000000000000000000", 10), ": its total could pass the 64-bit range"},
        // An exploding die adds up to 101 rolls: 101 * 2^32 * 10^6 * 21 < 2^63 < ... * 22.
        {"1000000d4294967296!*21", "read"},
        {"1000000d4294967296!*22", ": its total could pass the 64-bit range"},
        // Fudge dice that explode on -1 only go down: 101 * 10^6 * 91320515216 < 2^63.
        {"1000000dF!<0*91320515216", "read"},
        {"1000000dF!<0*91320515217", ": its total could pass the 64-bit range"},
        {"1000000dF!*91320515217", ": its total could pass the 64-bit range"},
        {"1000000dF!=0*9000000000000", "read"},
        {"d6*0", "read"},
        // A success count is at most one a die, or 101 a die when each roll of it counts.
        {"1000000d6=6*9223372036854", "read"},
        {"1000000d6=6*9223372036855", ": its total could pass the 64-bit range"},
        {"1000000d10!10>=8*91320515216", "read"},
        {"1000000d10!10>=8*91320515217", ": its total could pass the 64-bit range"},
        {"d6r<=6", ": it rerolls every face"},
        {"d6r<=5", "read"},
        {"d6ro<=6", "read"},
        {"d1r1", ": it rerolls every face"},
        {"d1!", ": it explodes on every face"},
        {"d2!>=1", ": it explodes on every face"},
        {"d2!>=2", "read"},
        {"d6r<6!", ": it explodes on every face"},
        {"d6ro<6!", "read"},
        {"d6r1!>1", ": it explodes on every face"},
        {"dF!>-2", ": it explodes on every face"},
        {"d6!7", "read"},
        {"4d6!kh3", "read"},
        {"4d6!!kh3", "read"},
        {"4d6>=5kh2", "read"},
        {"4d6f1", ": failures are counted with successes, as in 10d10>=8f1"},
        {"4d6kh1kl1", "read"},
        {"4d6s1+2s1", "read"},
        {"d6r1r2", ": a group takes one reroll"},
        {"4d6!!!", ": a group takes one explosion"},
        {"d6*2*3", "read"},
        {"10d10>=8>=5", ": a group takes one success count"},
        {"10d10>=8f1f2", ": a group takes one failure count"},
        // Syntax: where the text stops making sense, or the text alone when it ends early.
        {"3x6", "read"},
        {"d6+3+1s1", " at 's1'"},
        {"3D6", " at 'D6'"},
        {"d6+1x", " at 'x'"},
        {"d6r", "read"},
        {"d6r<", " at the end"},
        {"d6*", " at the end"},
        {"d6 ", "read"},
        {"+d6", ""},
        {"d6!>", " at the end"},
        {"d6++1", " at '+1'"},
        {"", ""},
        {"6", "read"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.text), c.complaint) << c.text;
    }
}

}  // namespace
