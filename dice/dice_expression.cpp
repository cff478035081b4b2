/*
 * Reads the text of a dice roll into a tree of nodes, tests faces, picks kept dice by rank and
 * writes results the way JavaScript prints numbers. Reading is recursive descent: sum calls
 * product, then unary, power and primary, which reads a number, dice, a roll group or a function
 * and returns to sum for whatever is inside brackets. Beside each node a Range travels back
 * through a reference parameter, and operators, functions and groups of dice derive theirs from
 * their operands' ranges, so a total that could pass 64 bits is refused before anything is rolled.
 * The methods share one reading position and the running counts of nesting, operations and dice. A
 * refusal throws CommandError and abandons the reader, so none of that state is put back.
 */
#include "dice/dice_expression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "command/command.h"
#include "command/stack_room.h"

// Compares whole numbers exactly. The overload for doubles first converts the bound, which can
// round it once it passes 2^53, so whole values belong here.
bool DiceTest::meets(std::int64_t face) const {
    switch (kind) {
        case Kind::Equal:
            return face == value;
        case Kind::NotEqual:
            return face != value;
        case Kind::Below:
            return face < value;
        case Kind::AtMost:
            return face <= value;
        case Kind::Above:
            return face > value;
        case Kind::AtLeast:
            return face >= value;
    }
    return false;
}

// With NaN each comparison is false except NotEqual, so a result such as 0/0 meets a <>N test and
// no other kind.
bool DiceTest::meets(double number) const {
    const auto bound = static_cast<double>(value);
    switch (kind) {
        case Kind::Equal:
            return number == bound;
        case Kind::NotEqual:
            return number != bound;
        case Kind::Below:
            return number < bound;
        case Kind::AtMost:
            return number <= bound;
        case Kind::Above:
            return number > bound;
        case Kind::AtLeast:
            return number >= bound;
    }
    return false;
}

namespace {

// JavaScript's Number to String for a finite double: the shortest digits that read back
// as it, in positional form from 10^-7 to below 10^21, else as d.ddde+N.
std::string javaScriptNumber(double number) {
    // Also catches negative zero, which compares equal to 0, so a small negative value rounded to
    // -0.00 is written as 0 without a sign.
    if (number == 0) {
        return "0";
    }
    char text[64];
    // Scientific form without a precision gives the shortest digits that read back, with one digit
    // before the point. 12.5 becomes 1.25e+01, from which the digits 125 and the exponent 1 are
    // taken apart below.
    const auto end = std::to_chars(text, text + sizeof text, number, std::chars_format::scientific);
    const std::string written(text, end.ptr);
    const std::size_t e = written.find('e');
    std::string digits;
    const bool negative = written[0] == '-';
    for (std::size_t at = negative ? 1 : 0; at < e; ++at) {
        if (written[at] != '.') {
            digits += written[at];
        }
    }
    // stoi accepts the sign and the leading zero that to_chars writes, so +01 reads as 1 and -02
    // as -2.
    const int exponent = std::stoi(written.substr(e + 1));
    const auto count = static_cast<int>(digits.size());
    std::string out = negative ? "-" : "";
    // The exponent is that of the first digit, so 21 stands for 10^21 and -7 for 10^-7, the last
    // small value still written out in positional form.
    if (exponent >= 21 || exponent < -7) {
        out += digits.substr(0, 1);
        if (count > 1) {
            out += "." + digits.substr(1);
        }
        out += exponent >= 0 ? "e+" : "e-";
        // The exponent is written again from the integer because to_chars pads it to two digits:
        // 1e-08 has to come out as 1e-8.
        out += std::to_string(exponent >= 0 ? exponent : -exponent);
    } else if (exponent >= count - 1) {
        // All digits lie before the point and zeros fill the rest: 1500 has digits 15 and exponent
        // 3, so 3 - 2 + 1 = 2 zeros follow.
        out += digits + std::string(static_cast<std::size_t>(exponent - count + 1), '0');
    } else if (exponent >= 0) {
        // The point falls inside the digits: 125 with exponent 1 is cut after two digits and gives
        // 12.5.
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        // Below 1 the zeros after the point number one less than the exponent's size: 0.05 has
        // digit 5 and exponent -2, so one zero stands before the 5.
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return out;
}

}  // namespace

// Whole values are printed digit for digit from the integer, without passing through a double that
// could lose the last digits. Others are rounded to hundredths and then lose their trailing zeros,
// so 2.50 prints as 2.5.
std::string formatDiceValue(const DiceValue& value) {
    if (value.whole) {
        return std::to_string(value.integer);
    }
    const double number = value.real;
    if (std::isnan(number)) {
        return "NaN";
    }
    if (std::isinf(number)) {
        return number > 0 ? "Infinity" : "-Infinity";
    }
    // JavaScript's toFixed leaves numbers from 10^21 up to the ordinary number format, so no
    // rounding is done for them.
    if (std::fabs(number) >= 1e21) {
        return javaScriptNumber(number);
    }
    // toFixed(2): the nearest hundredths by the exact binary value, the larger magnitude on
    // an exact half, which only a multiple of 1/8 with an odd numerator can be.
    char text[400];
    // to_chars resolves an exact half to the even digit, so 0.125 becomes 0.12 here. The block
    // below corrects those halves to the larger magnitude.
    const auto end = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, 2);
    double rounded = 0;
    std::from_chars(text, end.ptr, rounded);
    const double eighths = number * 8;
    if (std::fabs(number) < 1e15 && eighths == std::floor(eighths) &&
        std::fmod(std::fabs(eighths), 2) == 1) {
        // For 0.125 the hundredths are 12.5, whose floor plus one is 13, giving 0.13. Working on
        // the magnitude and restoring the sign afterwards sends -0.125 to -0.13 rather than
        // towards zero.
        const double hundredths = std::fabs(number) * 100;
        const double away = (std::floor(hundredths) + 1) / 100;
        rounded = number < 0 ? -away : away;
    }
    return javaScriptNumber(rounded);
}

namespace {

// 128 bits, so that bounds can pass the 64-bit limits during the arithmetic and be compared with
// them afterwards, where a 64-bit sum or product would already have overflowed. __extension__
// keeps pedantic builds quiet about the non-standard type.
__extension__ typedef __int128 Wide;

constexpr Wide lowest64 = std::numeric_limits<std::int64_t>::min();
constexpr Wide highest64 = std::numeric_limits<std::int64_t>::max();
constexpr double infinity = std::numeric_limits<double>::infinity();

Wide absolute(Wide value) {
    return value < 0 ? -value : value;
}

// Every value a node can take lies from least to greatest (whole nodes exactly, others in
// doubles, which may be infinite). A value that is no number (0/0) is left out: what must
// be whole of it is 0.
struct Range {
    // Exact bounds, meaningful for whole nodes alone; realRange leaves them at 0.
    Wide least = 0;
    Wide greatest = 0;
    // Bounds as doubles, filled for whole nodes too, so an operation with one whole and one real
    // operand can work on low and high of both.
    double low = 0;
    double high = 0;
};

Range wholeRange(Wide least, Wide greatest) {
    return {least, greatest, static_cast<double>(least), static_cast<double>(greatest)};
}

// A bound that is NaN says nothing about the value, so the range widens to both infinities instead
// of letting later comparisons with NaN go wrong silently.
Range realRange(double low, double high) {
    if (std::isnan(low) || std::isnan(high)) {
        return {0, 0, -infinity, infinity};
    }
    return {0, 0, low, high};
}

// The names an expression may call, each with its exact number of operands. primary reads that
// many, separated by commas, so an entry with a wrong count would change what text is accepted.
const struct {
    const char* name;
    DiceFunction function;
    int operands;
} functions[] = {
    {"abs", DiceFunction::Abs, 1},     {"ceil", DiceFunction::Ceil, 1},
    {"cos", DiceFunction::Cos, 1},     {"exp", DiceFunction::Exp, 1},
    {"floor", DiceFunction::Floor, 1}, {"log", DiceFunction::Log, 1},
    {"max", DiceFunction::Max, 2},     {"min", DiceFunction::Min, 2},
    {"pow", DiceFunction::Pow, 2},     {"round", DiceFunction::Round, 1},
    {"sign", DiceFunction::Sign, 1},   {"sin", DiceFunction::Sin, 1},
    {"sqrt", DiceFunction::Sqrt, 1},   {"tan", DiceFunction::Tan, 1},
};

// How deep parts may nest, and how many operations an expression may have: enough for any
// roll a player writes, and few enough that reading, rolling and freeing a tree recurse only
// so far.
constexpr int mostNesting = 100;
// The nesting limit alone would not bound the tree: 1+1+1 is read in a loop, yet each further +
// puts the sum so far one level deeper on the left. Counting operations limits the depth of such
// chains as well.
constexpr int mostOperations = 1000;

// Reads one expression and checks it on the way. It holds a position that only fits a single pass,
// so each text gets a reader of its own.
class TreeReader {
  public:
    explicit TreeReader(std::string_view text) : text_(text) {}

    // Reads an optional repeat count, one sum and then requires the end of the text. Without that
    // last check, trailing text that no rule accepts, such as the second number in 2d6 5, would be
    // dropped without a word.
    DiceTree read() {
        DiceTree tree;
        skipSpaces();
        // The x has to follow the digits directly: 3x2d6 repeats 2d6 three times. Looking ahead
        // before moving leaves the digits in place for sum when no x follows.
        if (const std::size_t digits = digitsAt(at_); digits > 0 && peek(at_ + digits) == 'x') {
            tree.repeats = number(1, mostRepeats, "it repeats 1 to 1000000 times");
            ++at_;
        }
        Range range;
        tree.root = sum(range);
        skipSpaces();
        if (at_ < text_.size()) {
            refuseHere();
        }
        return tree;
    }

  private:
    char peek() const { return peek(at_); }
    // Reading past the end gives a null character, which matches no rule. That lets the callers
    // look one or two characters ahead without checking the length first.
    char peek(std::size_t where) const { return where < text_.size() ? text_[where] : '\0'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    std::size_t digitsAt(std::size_t where) const {
        std::size_t end = where;
        while (isDigit(peek(end))) {
            ++end;
        }
        return end - where;
    }
    // substr throws when at_ is beyond the size, so at_ may reach the end of the text but must
    // never pass it.
    bool startsWith(std::string_view word) const { return text_.substr(at_).starts_with(word); }
    // Moves on only when the whole word matches. Callers trying several words must therefore try a
    // longer one before its own prefix.
    bool take(std::string_view word) {
        if (!startsWith(word)) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    // Spaces and descriptions between the parts: [text], # or // to the end, /* text */.
    void skipSpaces() {
        for (;;) {
            if (peek() == ' ' || peek() == '\t') {
                ++at_;
            } else if (peek() == '[') {
                // A description that is never closed runs to the end of the text instead of being
                // refused.
                const std::size_t end = text_.find(']', at_);
                at_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (peek() == '#' || startsWith("//")) {
                at_ = text_.size();
            } else if (startsWith("/*")) {
                const std::size_t end = text_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    std::string invalid() const { return "invalid dice '" + std::string(text_) + "'"; }
    [[noreturn]] void refuse(const std::string& reason) const {
        throw CommandError(invalid() + ": " + reason);
    }
    // Refuses the text from here on, or names the end when it ends too soon; the whole text
    // when it is wrong from the start.
    [[noreturn]] void refuseHere() const {
        if (at_ == 0) {
            throw CommandError(invalid());
        }
        if (at_ >= text_.size()) {
            throw CommandError(invalid() + " at the end");
        }
        throw CommandError(invalid() + " at '" + std::string(text_.substr(at_)) + "'");
    }
    // Does not skip spaces itself, so callers that allow them before the character call skipSpaces
    // first.
    void expect(char c) {
        if (peek() != c) {
            refuseHere();
        }
        ++at_;
    }

    // Decimal digits here, from least to most (or the rule named by reason).
    std::uint64_t number(std::uint64_t least, std::uint64_t most, const char* reason) {
        const std::size_t digits = digitsAt(at_);
        if (digits == 0) {
            refuseHere();
        }
        std::uint64_t value = 0;
        bool tooLarge = false;
        for (std::size_t end = at_ + digits; at_ < end; ++at_) {
            const auto digit = static_cast<std::uint64_t>(text_[at_] - '0');
            // Asks whether value * 10 + digit would pass most without computing it, so nothing
            // overflows. With most 1000000, the last digit of 1000001 compares 100000 with 999999
            // / 10 = 99999 and is too large, while that of 1000000 compares with 100000 and fits.
            tooLarge = tooLarge || value > (most - digit) / 10;
            value = tooLarge ? value : value * 10 + digit;
        }
        if (tooLarge || value < least) {
            refuse(reason);
        }
        return value;
    }
    std::uint64_t plainNumber() {
        return number(0, largestNumber, "numbers go up to 1000000000000000000");
    }

    // A whole number's node and range.
    static DiceNode wholeNumber(std::int64_t value, Range& range) {
        DiceNode node;
        node.integer = value;
        range = wholeRange(value, value);
        return node;
    }

    // Checks a whole node's range against the 64-bit one.
    void checkWhole(const Range& range) const {
        if (range.least < lowest64 || range.greatest > highest64) {
            refuse("its total could pass the 64-bit range");
        }
    }

    // sum: product (+|- product)..., and rolldice's sN after a number added to a group.
    DiceNode sum(Range& range) {
        DiceNode left = product(range);
        for (;;) {
            skipSpaces();
            if (peek() != '+' && peek() != '-') {
                return left;
            }
            const bool add = text_[at_++] == '+';
            skipSpaces();
            Range rightRange;
            DiceNode right = product(rightRange);
            // In 3d6+2s1 the s1 stands after the 2 but drops the lowest die of 3d6. Dice on the
            // right would already have consumed an s as their own modifier, so only a plain whole
            // number can leave one here.
            if (right.kind == DiceNode::Kind::Number && right.whole && peek() == 's' &&
                isDigit(peek(at_ + 1))) {
                DiceNode* dice = lastDice(left);
                if (dice == nullptr) {
                    refuseHere();
                }
                ++at_;
                dice->modifiers.keeps.push_back({DiceKeep::Rule::DropLowest, plainNumber()});
                // The dice were checked when they were read, but the rule added now changes their
                // value, so the check is repeated. The range of everything on the left is then
                // worked out anew, or the sum below would build on the old one.
                checkDice(*dice, rangeOf(dice->operands[0]), sidesRangeOf(*dice));
                range = rangeOf(left);
            }
            left = binary(add ? DiceNode::Kind::Add : DiceNode::Kind::Subtract, std::move(left),
                          range, std::move(right), rightRange);
        }
    }

    // The group of dice that term ends with, as in rolldice's NdS*M+A: the term itself, its
    // last added part or what a number multiplies.
    static DiceNode* lastDice(DiceNode& term) {
        ensureStackRoom();
        using Kind = DiceNode::Kind;
        if (term.kind == Kind::Dice) {
            return &term;
        }
        if (term.kind == Kind::Add || term.kind == Kind::Subtract) {
            return lastDice(term.operands[1]);
        }
        // Looks at dice times number only, the shape that 3d6*10+4s1 leaves on the left; a number
        // times dice yields null.
        if (term.kind == Kind::Multiply && term.operands[1].kind == Kind::Number &&
            term.operands[0].kind == Kind::Dice) {
            return &term.operands[0];
        }
        return nullptr;
    }

    // product: unary (*|/|% unary)..., and rolldice's *M followed by more of its group.
    DiceNode product(Range& range) {
        DiceNode left = unary(range);
        for (;;) {
            skipSpaces();
            DiceNode::Kind kind;
            // A double star is the power sign and belongs to power, so it must not be taken for a
            // multiplication here.
            if (peek() == '*' && peek(at_ + 1) != '*') {
                kind = DiceNode::Kind::Multiply;
            } else if (peek() == '/' && peek(at_ + 1) != '/' && peek(at_ + 1) != '*') {
                kind = DiceNode::Kind::Divide;
            } else if (peek() == '%') {
                kind = DiceNode::Kind::Modulo;
            } else {
                return left;
            }
            ++at_;
            skipSpaces();
            Range rightRange;
            DiceNode right = unary(rightRange);
            if (kind == DiceNode::Kind::Multiply && left.kind == DiceNode::Kind::Dice &&
                right.kind == DiceNode::Kind::Number && right.whole && startsModifier()) {
                // rolldice's 3d6*10 lets the group's modifiers go on after the multiplier.
                modifiers(left, rangeOf(left.operands[0]), sidesRangeOf(left));
                range = rangeOf(left);
            }
            left = binary(kind, std::move(left), range, std::move(right), rightRange);
        }
    }

    // Every way into a deeper part passes here: parentheses, roll groups, functions, counts
    // and sides, a unary minus and an exponent.
    DiceNode unary(Range& range) {
        ensureStackRoom();
        // Counts the levels that are open now, not those passed in all: the decrement at the end
        // lets (1)+(2) stay shallow however long the sum gets. A refusal skips the decrement,
        // which does no harm since the reader ends with it.
        if (++nesting_ > mostNesting) {
            refuse("it nests more than 100 deep");
        }
        skipSpaces();
        DiceNode node;
        if (peek() == '-') {
            ++at_;
            Range operand;
            node.kind = DiceNode::Kind::Negate;
            countOperation();
            // The minus takes a whole unary, including any power after it, so -2^2 is -(2^2) = -4.
            node.operands.push_back(unary(operand));
            node = finish(std::move(node), {operand}, range);
        } else {
            node = power(range);
        }
        --nesting_;
        return node;
    }

    // Counts one more operation, function, group or dice, and refuses more than the most.
    void countOperation() {
        if (++operations_ > mostOperations) {
            refuse("it has more than 1000 operations");
        }
    }

    // The exponent is read by unary, which allows 2^-1 and makes powers group from the right:
    // 2^3^2 is 2^(3^2) = 2^9 = 512.
    DiceNode power(Range& range) {
        DiceNode base = primary(range);
        skipSpaces();
        if (peek() == '^' || startsWith("**")) {
            at_ += peek() == '^' ? 1 : 2;
            Range exponentRange;
            DiceNode exponent = unary(exponentRange);
            return binary(DiceNode::Kind::Power, std::move(base), range, std::move(exponent),
                          exponentRange);
        }
        return base;
    }

    // left kind right; range holds left's range and becomes the result's.
    DiceNode binary(DiceNode::Kind kind, DiceNode left, Range& range, DiceNode right,
                    const Range& rightRange) {
        DiceNode node;
        node.kind = kind;
        countOperation();
        node.operands.push_back(std::move(left));
        node.operands.push_back(std::move(right));
        const Range leftRange = range;
        return finish(std::move(node), {leftRange, rightRange}, range);
    }

    // Chooses by the first character. On success at_ stands directly after the part and range
    // holds its bounds; text that fits no case is refused where it starts.
    DiceNode primary(Range& range) {
        skipSpaces();
        const char c = peek();
        if (c == '(') {
            ++at_;
            DiceNode inner = sum(range);
            skipSpaces();
            expect(')');
            // A bracketed sum directly before a d is a count, as in (1d4)d6, and range still holds
            // the bounds of that count when dice reads it.
            if (startsDice()) {
                return dice(std::move(inner), range);
            }
            if (peek() == 'd') {
                // Steps over the d so the message names what is wrong after it: 3dx is refused at
                // 'x', and 3d at the end.
                ++at_;
                refuseHere();
            }
            return inner;
        }
        if (c == '{') {
            return group(range);
        }
        if (isDigit(c)) {
            const std::size_t start = at_;
            if (const std::size_t digits = digitsAt(at_); peek(at_ + digits) == 'd') {
                // startsDice looks at the current position, so at_ moves to the d for the question
                // and back again. The digits are then read as a count with its own limits if dice
                // follow, or as a plain number if not.
                at_ += digits;
                const bool isDice = startsDice();
                at_ = start;
                if (isDice) {
                    const auto count = static_cast<std::int64_t>(
                        number(1, mostDice, "a group has 1 to 1000000 dice"));
                    return dice(wholeNumber(count, range), range);
                }
            }
            // The whole part keeps the limit for plain numbers even when a fraction follows. For a
            // fraction the digits are read a second time from start, to convert the number in one
            // piece.
            const std::uint64_t whole = plainNumber();
            if (peek() == '.' && isDigit(peek(at_ + 1))) {
                ++at_;
                while (isDigit(peek())) {
                    ++at_;
                }
                DiceNode node;
                node.whole = false;
                std::from_chars(text_.data() + start, text_.data() + at_, node.real);
                range = realRange(node.real, node.real);
                return node;
            }
            DiceNode count = wholeNumber(static_cast<std::int64_t>(whole), range);
            if (peek() == 'd') {
                ++at_;
                refuseHere();
            }
            return count;
        }
        if (c == 'd') {
            if (!startsDice()) {
                ++at_;
                refuseHere();
            }
            range = wholeRange(1, 1);
            return dice(wholeNumber(1, range), range);
        }
        for (const auto& entry : functions) {
            const std::string_view name = entry.name;
            if (startsWith(name)) {
                std::size_t after = at_ + name.size();
                while (peek(after) == ' ') {
                    ++after;
                }
                // A name without an opening bracket is not a function call, so the search goes on
                // and the text is refused at the name in the end.
                if (peek(after) != '(') {
                    continue;
                }
                at_ = after + 1;
                DiceNode node;
                node.kind = DiceNode::Kind::Function;
                countOperation();
                node.function = entry.function;
                std::vector<Range> operands;
                for (int operand = 0; operand < entry.operands; ++operand) {
                    if (operand > 0) {
                        skipSpaces();
                        expect(',');
                    }
                    // The entry is added before its operand is read, since sum writes the range
                    // straight into it. Nested calls use vectors of their own, so the reference
                    // stays valid meanwhile.
                    operands.emplace_back();
                    node.operands.push_back(sum(operands.back()));
                }
                skipSpaces();
                expect(')');
                return finish(std::move(node), operands, range);
            }
        }
        refuseHere();
    }

    // Whether a d here starts dice sides: d followed by digits, %, F or (.
    bool startsDice() const {
        if (peek() != 'd') {
            return false;
        }
        const char next = peek(at_ + 1);
        return isDigit(next) || next == '%' || next == 'F' || next == '(';
    }

    bool startsModifier() const {
        switch (peek()) {
            case '!':
            case 'r':
            case 'u':
            case 'k':
            case 'd':
            case 's':
            case '=':
            case '<':
            case '>':
            case 'f':
            case 'c':
            case 'm':
                return true;
            default:
                return false;
        }
    }

    // A group of dice from its count on; range becomes its range.
    DiceNode dice(DiceNode count, Range& range) {
        const Range countRange = range;
        DiceNode node;
        node.kind = DiceNode::Kind::Dice;
        countOperation();
        checkCount(count, countRange);
        node.operands.push_back(std::move(count));
        ++at_;  // d
        Range sidesRange;
        if (peek() == '%') {
            ++at_;
            node.operands.push_back(wholeNumber(100, sidesRange));
        } else if (peek() == 'F') {
            ++at_;
            // Fudge dice get no operand for their sides, so operands[1] exists for numbered dice
            // only and has to be guarded by a look at faces.
            node.faces = DiceFaces::Fudge;
            if (take(".1")) {
                node.faces = DiceFaces::FudgeOne;
            } else {
                take(".2");
            }
        } else if (peek() == '(') {
            ++at_;
            DiceNode sides = sum(sidesRange);
            skipSpaces();
            expect(')');
            checkSides(sides, sidesRange);
            node.operands.push_back(std::move(sides));
        } else {
            const std::uint64_t sides = number(1, mostSides, "dice have 1 to 4294967296 sides");
            node.operands.push_back(wholeNumber(static_cast<std::int64_t>(sides), sidesRange));
        }
        // Adds the largest count this group could have. In (1d6)d8 the inner die adds 1 and the
        // outer group up to 6, together 7. Repeats of the whole expression and extra rolls from
        // explosions are not part of this sum.
        diceInAll_ += countRange.greatest;
        if (diceInAll_ > static_cast<Wide>(mostDice)) {
            refuse("more than 1000000 dice");
        }
        modifiers(node, countRange, sidesOf(node, sidesRange));
        range = diceRange(node, countRange, sidesOf(node, sidesRange), false);
        return node;
    }

    // The range of the sides of node: 3 for fudge dice.
    static Range sidesOf(const DiceNode& node, const Range& sides) {
        return node.faces == DiceFaces::Numbered ? sides : wholeRange(3, 3);
    }
    // Works out the bounds of the sides again from the tree, for dice that get more modifiers
    // after they were read. sidesOf does the same from bounds still at hand.
    Range sidesRangeOf(DiceNode& node) {
        return node.faces == DiceFaces::Numbered ? rangeOf(node.operands[1]) : wholeRange(3, 3);
    }

    void checkCount(const DiceNode& count, const Range& range) const {
        if (!count.whole) {
            refuse("a group's count and sides are whole numbers");
        }
        // The whole span must fit, not just the likely values: (1d6-1)d6 is refused because its
        // count could be 0.
        if (range.least < 1 || range.greatest > static_cast<Wide>(mostDice)) {
            refuse("a group has 1 to 1000000 dice");
        }
    }
    void checkSides(const DiceNode& sides, const Range& range) const {
        if (!sides.whole) {
            refuse("a group's count and sides are whole numbers");
        }
        if (range.least < 1 || range.greatest > static_cast<Wide>(mostSides)) {
            refuse("dice have 1 to 4294967296 sides");
        }
    }

    // A test here: =N, <>N, !=N, <N, <=N, >N or >=N; with bareEqual, a bare N for =N.
    std::optional<DiceTest> comparison(bool bareEqual) {
        DiceTest test;
        using Kind = DiceTest::Kind;
        // Two-character signs come before their first characters. If < were tried first, <=3 would
        // be taken as < and then fail on the =.
        if (take("<>") || take("!=")) {
            test.kind = Kind::NotEqual;
        } else if (take("<=")) {
            test.kind = Kind::AtMost;
        } else if (take(">=")) {
            test.kind = Kind::AtLeast;
        } else if (take("<")) {
            test.kind = Kind::Below;
        } else if (take(">")) {
            test.kind = Kind::Above;
        } else if (take("=")) {
            test.kind = Kind::Equal;
        } else if (!bareEqual || digitsAt(at_) == 0) {
            // A bare face has no sign: d6!-4 is d6! less 4.
            return std::nullopt;
        }
        const bool negative = take("-");
        const auto value = static_cast<std::int64_t>(
            number(0, largestNumber, "faces go up to 1000000000000000000"));
        // The limit of 10^18 lies well inside 64 bits, so both the conversion and the negation are
        // exact.
        test.value = negative ? -value : value;
        return test;
    }
    DiceTest requiredComparison() {
        const auto test = comparison(true);
        if (!test) {
            refuseHere();
        }
        return *test;
    }
    std::int64_t signedNumber() {
        const bool negative = take("-");
        const auto value = static_cast<std::int64_t>(plainNumber());
        return negative ? -value : value;
    }

    void once(bool seen, const char* what) const {
        if (seen) {
            refuse(std::string("a group takes one ") + what);
        }
    }

    // An optional count after a keep or drop; 1 when none is written.
    std::uint64_t optionalCount() { return digitsAt(at_) > 0 ? plainNumber() : 1; }

    // Called after the k or d is consumed. Without h or l a keep means the highest and a drop the
    // lowest, so k is kh1 and d2 is dl2. Rules pile up in the list and are combined later by
    // keptRanks.
    void keep(DiceModifiers& modifiers, bool drop) {
        bool highest = !drop;
        if (peek() == 'h' || peek() == 'l') {
            highest = text_[at_++] == 'h';
        }
        using Rule = DiceKeep::Rule;
        const Rule rule = drop ? (highest ? Rule::DropHighest : Rule::DropLowest)
                               : (highest ? Rule::KeepHighest : Rule::KeepLowest);
        modifiers.keeps.push_back({rule, optionalCount()});
    }

    // The modifiers after a group of dice, in any order.
    void modifiers(DiceNode& node, const Range& count, const Range& sides) {
        DiceModifiers& m = node.modifiers;
        // Default faces for tests left out: a bare r on a d6 rerolls 1, and on fudge dice -1.
        const std::int64_t lowest = node.faces == DiceFaces::Numbered ? 1 : -1;
        const std::int64_t highest =
            node.faces == DiceFaces::Numbered ? static_cast<std::int64_t>(sides.greatest) : 1;
        const bool fixedSides = sides.least == sides.greatest;
        for (bool more = true; more;) {
            switch (peek()) {
                // A ! always starts an explosion here, so d6!=6 explodes on 6 and is no unequal
                // test. The != sign works only after another modifier letter, as in d6r!=3.
                case '!': {
                    once(m.explosion != DiceModifiers::Explosion::None, "explosion");
                    ++at_;
                    m.explosion = take("!") ? DiceModifiers::Explosion::Compounding
                                            : DiceModifiers::Explosion::Exploding;
                    m.penetrating = take("p");
                    if (const auto test = comparison(true)) {
                        m.explodeOn = *test;
                    } else if (!fixedSides) {
                        // With sides that are themselves rolled there is no single highest face to
                        // explode on, so the test has to be written.
                        refuse("dice of sides rolled explode on a test written out, as d(d6)!>=6");
                    } else {
                        m.explodeOn = {DiceTest::Kind::Equal, highest};
                    }
                    break;
                }
                case 'r':
                    once(m.reroll.has_value(), "reroll");
                    ++at_;
                    m.rerollOnce = take("o");
                    m.reroll = comparison(true).value_or(DiceTest{DiceTest::Kind::Equal, lowest});
                    break;
                case 'u':
                    once(m.unique, "unique");
                    ++at_;
                    m.unique = true;
                    m.uniqueOnce = take("o");
                    // Stays empty when no test is written, unlike reroll, which falls back to the
                    // lowest face.
                    m.uniqueOn = comparison(true);
                    break;
                case 'k':
                    ++at_;
                    keep(m, false);
                    break;
                case 'd':
                    ++at_;
                    keep(m, true);
                    break;
                case 's':
                    ++at_;
                    // s followed by a digit is rolldice's drop of the lowest N; s alone or with a
                    // letter sorts.
                    if (isDigit(peek())) {
                        m.keeps.push_back({DiceKeep::Rule::DropLowest, plainNumber()});
                    } else {
                        once(m.sort != DiceSort::None, "sort");
                        m.sort = take("d") ? DiceSort::Descending : DiceSort::Ascending;
                        take("a");
                    }
                    break;
                case '=':
                case '<':
                case '>':
                    once(m.success.has_value(), "success count");
                    // The case already saw a comparison sign, so a test is always found or the
                    // text refused.
                    m.success = comparison(false);
                    break;
                case 'f':
                    once(m.failure.has_value(), "failure count");
                    ++at_;
                    m.failure = requiredComparison();
                    break;
                case 'c':
                    if (take("cs")) {
                        once(m.criticalSuccess.has_value(), "critical success");
                        m.criticalSuccess =
                            comparison(true).value_or(DiceTest{DiceTest::Kind::Equal, highest});
                    } else if (take("cf")) {
                        once(m.criticalFailure.has_value(), "critical failure");
                        m.criticalFailure =
                            comparison(true).value_or(DiceTest{DiceTest::Kind::Equal, lowest});
                    } else {
                        refuseHere();
                    }
                    break;
                case 'm':
                    if (take("min")) {
                        once(m.least.has_value(), "min");
                        m.least = signedNumber();
                    } else if (take("max")) {
                        once(m.most.has_value(), "max");
                        m.most = signedNumber();
                    } else {
                        refuseHere();
                    }
                    break;
                default:
                    more = false;
            }
        }
        // Checked after the last modifier because the order is free: in 10d10f1>=8 the failures
        // come before the successes they depend on.
        checkDice(node, count, sides);
    }

    // The faces a die of node can show: its lowest and highest (sides at their widest).
    struct Faces {
        std::int64_t lowest;
        std::int64_t highest;
    };
    Faces facesOf(const DiceNode& node, const Range& sides) const {
        Faces faces = node.faces == DiceFaces::Numbered
                          ? Faces{1, static_cast<std::int64_t>(sides.greatest)}
                          : Faces{-1, 1};
        const DiceModifiers& m = node.modifiers;
        // The upper limit is applied last, so it wins where the two contradict each other.
        // d6min2max5 shows 2 to 5.
        const auto clamp = [&](std::int64_t face) {
            face = m.least ? std::max(face, *m.least) : face;
            return m.most ? std::min(face, *m.most) : face;
        };
        return {clamp(faces.lowest), clamp(faces.highest)};
    }

    // Whether some face that node can show passes keep; its answer changes only next to the
    // tests' values, so those faces and the ends stand for all.
    template <typename Keep>
    bool someFace(const DiceNode& node, const Range& sides, Keep keep) const {
        const Faces faces = facesOf(node, sides);
        // Neighbours of a test's value may lie outside the die, such as 0 or 7 on a d6, so the
        // bounds are checked before keep is asked.
        const auto passes = [&](Wide face) {
            return face >= faces.lowest && face <= faces.highest &&
                   keep(static_cast<std::int64_t>(face));
        };
        bool some = passes(faces.lowest) || passes(faces.highest);
        const DiceModifiers& m = node.modifiers;
        for (const std::optional<DiceTest>& test :
             {m.reroll, std::optional<DiceTest>(m.explodeOn)}) {
            some = some || (test && (passes(Wide{test->value} - 1) || passes(test->value) ||
                                     passes(Wide{test->value} + 1)));
        }
        return some;
    }

    // Refuses a rule that cannot stop and a group whose value could leave the 64-bit range.
    void checkDice(const DiceNode& node, const Range& count, const Range& sides) const {
        const DiceModifiers& m = node.modifiers;
        if (m.failure && !m.success) {
            refuse("failures are counted with successes, as in 10d10>=8f1");
        }
        // A reroll that happens once ends by itself and is left out; only endless rerolls can trap
        // a die.
        const auto rerolls = [&](std::int64_t face) {
            return m.reroll && !m.rerollOnce && m.reroll->meets(face);
        };
        if (m.reroll && !m.rerollOnce &&
            !someFace(node, sides, [&](std::int64_t face) { return !rerolls(face); })) {
            refuse("it rerolls every face");
        }
        // A face that is rerolled cannot end the chain either. In d6r1!>=2 the 1 is rolled again
        // and 2 to 6 explode, so no face is left to stop on, although neither rule covers every
        // face alone.
        if (m.explosion != DiceModifiers::Explosion::None &&
            !someFace(node, sides, [&](std::int64_t face) {
                return !m.explodeOn.meets(face) && !rerolls(face);
            })) {
            refuse("it explodes on every face");
        }
        checkWhole(diceRange(node, count, sides, false));
    }

    // The range of a group of dice's value; pooled, of any part of its dice.
    Range diceRange(const DiceNode& node, const Range& count, const Range& sides,
                    bool pooled) const {
        const DiceModifiers& m = node.modifiers;
        const Faces faces = facesOf(node, sides);
        const bool explodes = m.explosion != DiceModifiers::Explosion::None;
        const Wide rollsPerDie = explodes ? Wide{mostExplosions} + 1 : 1;
        const bool separate = m.explosion == DiceModifiers::Explosion::Exploding;
        if (m.success) {
            // Each die adds 1 as a success or takes 1 away as a failure, so 10d10>=8f1 lies
            // between -10 and 10. Dice that explode separately can count once for every roll.
            const Wide most = (separate ? rollsPerDie : 1) * count.greatest;
            return wholeRange(-most, most);
        }
        // One die with its explosions: every roll that explodes adds at most the highest face
        // that explodes, at least the lowest (one less when penetrating), and the last roll
        // any face. Those faces are the ends or next to the test's value.
        const Wide penalty = m.penetrating ? 1 : 0;
        Wide least = faces.lowest;
        Wide greatest = faces.highest;
        if (explodes) {
            Wide lowestExploding = 0, highestExploding = 0;
            const std::int64_t value = m.explodeOn.value;
            for (const Wide face : {Wide{faces.lowest}, Wide{faces.highest}, Wide{value} - 1,
                                    Wide{value}, Wide{value} + 1}) {
                if (face >= faces.lowest && face <= faces.highest &&
                    m.explodeOn.meets(static_cast<std::int64_t>(face))) {
                    lowestExploding = std::min(lowestExploding, face);
                    highestExploding = std::max(highestExploding, face);
                }
            }
            // For d6! the least stays 1 and the greatest is 6 + 6 * mostExplosions. When
            // penetrating, each extra roll may count one less, so the least falls to 1 -
            // mostExplosions.
            least += std::min(Wide{0}, lowestExploding - penalty) * mostExplosions;
            greatest += highestExploding * mostExplosions;
        }
        const bool fixedCount = count.least == count.greatest;
        if (!pooled && fixedCount && m.keeps.empty()) {
            return wholeRange(least * count.greatest, greatest * count.greatest);
        }
        // The number of kept dice is known here: 4d6k3 keeps 3, giving 3 to 18. A compounding die
        // remains one value however often it explodes, so it can be ranked like a plain one.
        if (!pooled && fixedCount && !separate) {
            const Wide dice = keptOf(m.keeps, count.greatest);
            return wholeRange(least * dice, greatest * dice);
        }
        if (separate) {
            // Kept or dropped one roll at a time.
            least = Wide{faces.lowest} - penalty;
            greatest = faces.highest;
        }
        const Wide dice = count.greatest * (separate ? rollsPerDie : 1);
        // How many dice count is not fixed here, so the bounds include 0 and reach to the most
        // dice: (1d4)d6 gives 0 to 24.
        return wholeRange(std::min(Wide{0}, least) * dice, std::max(Wide{0}, greatest) * dice);
    }

    // How many of n dice every keep together keeps.
    static Wide keptOf(const std::vector<DiceKeep>& keeps, Wide n) {
        const auto [from, to] = keptRanks(keeps, static_cast<std::uint64_t>(n));
        // Rules can cancel each other out: dropping the two lowest and the two highest of 3 dice
        // gives from 2 and to 1, which keeps none. Subtracting unsigned ranks without this test
        // would wrap.
        return to > from ? Wide(to - from) : 0;
    }

    // Reads comma-separated sums up to the closing brace and then the modifiers that apply to the
    // parts. finish comes last because keeps and a success count change the range.
    DiceNode group(Range& range) {
        ++at_;  // {
        DiceNode node;
        node.kind = DiceNode::Kind::Group;
        countOperation();
        std::vector<Range> parts;
        for (;;) {
            parts.emplace_back();
            node.operands.push_back(sum(parts.back()));
            skipSpaces();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            expect('}');
            break;
        }
        DiceModifiers& m = node.modifiers;
        for (bool more = true; more;) {
            switch (peek()) {
                case 'k':
                    ++at_;
                    keep(m, false);
                    break;
                case 'd':
                    ++at_;
                    keep(m, true);
                    break;
                case 's':
                    ++at_;
                    once(m.sort != DiceSort::None, "sort");
                    m.sort = take("d") ? DiceSort::Descending : DiceSort::Ascending;
                    take("a");
                    break;
                case '=':
                case '<':
                case '>':
                    once(m.success.has_value(), "success count");
                    m.success = comparison(false);
                    break;
                case 'f':
                    once(m.failure.has_value(), "failure count");
                    ++at_;
                    m.failure = requiredComparison();
                    break;
                default:
                    more = false;
            }
        }
        if (m.failure && !m.success) {
            refuse("failures are counted with successes, as in 10d10>=8f1");
        }
        return finish(std::move(node), parts, range);
    }

    // The range of a node whose operands' ranges are given, its whole flag set; refuses a
    // whole value that could leave the 64-bit range.
    DiceNode finish(DiceNode node, const std::vector<Range>& operands, Range& range) {
        bool whole = true;
        for (const DiceNode& operand : node.operands) {
            whole = whole && operand.whole;
        }
        using Kind = DiceNode::Kind;
        const auto hull = [](std::initializer_list<double> values) {
            double low = infinity, high = -infinity;
            for (const double value : values) {
                if (std::isnan(value)) {
                    // inf - inf and 0 * inf: any value on either side.
                    return realRange(-infinity, infinity);
                }
                low = std::min(low, value);
                high = std::max(high, value);
            }
            return realRange(low, high);
        };
        const Range& a = operands[0];
        const Range b = operands.size() > 1 ? operands[1] : Range{};
        switch (node.kind) {
            case Kind::Group: {
                if (node.modifiers.success) {
                    // Each part counts as one success or failure, whatever its value, so the
                    // result is whole even when the parts are not.
                    const auto parts = static_cast<Wide>(operands.size());
                    range = wholeRange(-parts, parts);
                    whole = true;
                    break;
                }
                const bool keeps = !node.modifiers.keeps.empty();
                if (keeps && operands.size() == 1) {
                    // The part with any of its dice dropped.
                    range = rangeOf(node.operands[0], true);
                    break;
                }
                if (!whole) {
                    // With keeps, any of the parts may be left out.
                    double low = 0, high = 0;
                    for (const Range& part : operands) {
                        low += keeps ? std::min(0.0, part.low) : part.low;
                        high += keeps ? std::max(0.0, part.high) : part.high;
                    }
                    range = realRange(low, high);
                    break;
                }
                Wide least = 0, greatest = 0;
                for (const Range& part : operands) {
                    // A part left out adds 0, so its least counts only when negative. For
                    // {2d6,1d8-3}k1 with parts 2 to 12 and -2 to 5 this gives -2 to 17, however
                    // many are kept.
                    least += keeps ? std::min(Wide{0}, part.least) : part.least;
                    greatest += keeps ? std::max(Wide{0}, part.greatest) : part.greatest;
                }
                range = wholeRange(least, greatest);
                break;
            }
            case Kind::Negate:
                // Negation swaps the ends: 1 to 6 becomes -6 to -1.
                range = whole ? wholeRange(-a.greatest, -a.least) : realRange(-a.high, -a.low);
                break;
            case Kind::Add:
                range = whole ? wholeRange(a.least + b.least, a.greatest + b.greatest)
                              : hull({a.low + b.low, a.high + b.high});
                break;
            case Kind::Subtract:
                range = whole ? wholeRange(a.least - b.greatest, a.greatest - b.least)
                              : hull({a.low - b.high, a.high - b.low});
                break;
            case Kind::Multiply:
                if (whole) {
                    // With negative bounds any of the four corners can be the extreme: -1 to 1
                    // times 2 to 3 gives -2, -3, 2 and 3, so -3 to 3. Two 64-bit factors reach at
                    // most 2^126, which Wide holds.
                    const Wide products[] = {a.least * b.least, a.least * b.greatest,
                                             a.greatest * b.least, a.greatest * b.greatest};
                    range = wholeRange(*std::min_element(std::begin(products), std::end(products)),
                                       *std::max_element(std::begin(products), std::end(products)));
                } else {
                    range = hull({a.low * b.low, a.low * b.high, a.high * b.low, a.high * b.high});
                }
                break;
            case Kind::Divide:
                // A quotient is never whole, not even 6/3, so it needs floor, ceil or round before
                // it can be a count or sides.
                whole = false;
                // A divisor whose range touches 0 can make the quotient as large as one likes, so
                // no finite bound holds.
                if (b.low <= 0 && b.high >= 0) {
                    range = realRange(-infinity, infinity);
                } else {
                    range = hull({a.low / b.low, a.low / b.high, a.high / b.low, a.high / b.high});
                }
                break;
            case Kind::Modulo:
                if (whole) {
                    // The remainder stays below the divisor's largest magnitude, with bounds on
                    // the side of the divisor's sign: 1d20%6 gives 0 to 5. If the divisor can be
                    // 0, the left side's own bounds are joined in, so 1d20%(1d6-1) gives 0 to 20.
                    const Wide divisor = std::max(absolute(b.least), absolute(b.greatest));
                    Wide least = b.least < 0 ? 1 - divisor : 0;
                    Wide greatest = b.greatest > 0 ? divisor - 1 : 0;
                    if (b.least <= 0 && b.greatest >= 0) {
                        least = std::min(least, a.least);
                        greatest = std::max(greatest, a.greatest);
                    }
                    range = wholeRange(least, greatest);
                } else {
                    const double divisor = std::max(std::fabs(b.low), std::fabs(b.high));
                    range = hull({-divisor, divisor, b.low <= 0 && b.high >= 0 ? a.low : 0,
                                  b.low <= 0 && b.high >= 0 ? a.high : 0});
                }
                break;
            case Kind::Power:
                // A negative exponent makes fractions, so one that merely could be negative, as in
                // 2^(1d4-2), turns the node real.
                whole = whole && b.least >= 0;
                if (whole) {
                    range = powerRange(a, b);
                } else {
                    range = realRange(-infinity, infinity);
                }
                break;
            case Kind::Function:
                range = functionRange(node.function, a, b, whole);
                break;
            default:
                break;
        }
        node.whole = whole;
        if (whole) {
            checkWhole(range);
        }
        return node;
    }

    // base ^ exponent for whole ranges, the exponent never negative: the powers of the
    // largest magnitude bound every other.
    Range powerRange(const Range& base, const Range& exponent) const {
        const Wide magnitude = std::max(absolute(base.least), absolute(base.greatest));
        Wide power = 1;
        // The test of the magnitude ends the loop at once for bases 0 and 1, where a huge exponent
        // would otherwise be counted through. From 2 up the power at least doubles each time, so
        // the limit stops it within 63 rounds.
        for (Wide times = 0; times < exponent.greatest && magnitude > 1; ++times) {
            power *= magnitude;
            if (power > highest64) {
                refuse("its total could pass the 64-bit range");
            }
        }
        // At least 1, as anything to the power 0 is 1. A base that can be negative gives either
        // sign, so (-3)^3 is bounded by -27 and 27.
        const Wide top = std::max(Wide{1}, power);
        if (base.least >= 0) {
            return wholeRange(0, top);
        }
        return wholeRange(-top, top);
    }

    // whole comes in telling whether all operands are whole and goes out telling whether the
    // result is. Each case that changes this must set it, since finish stores it in the node and
    // checks the 64-bit range by it.
    Range functionRange(DiceFunction function, const Range& a, const Range& b, bool& whole) const {
        const auto wholeOf = [&](double low, double high) {
            // Written as a negated condition so that NaN is refused as well as infinities. 9.2e18
            // lies just inside the 64-bit limit of about 9.22e18, so the bounds convert without
            // overflow.
            if (!(low >= -9.2e18 && high <= 9.2e18)) {
                refuse("its total could pass the 64-bit range");
            }
            whole = true;
            return wholeRange(static_cast<Wide>(low), static_cast<Wide>(high));
        };
        switch (function) {
            case DiceFunction::Abs:
                if (whole) {
                    // A range that crosses 0 has 0 as its smallest magnitude: -5 to 3 gives 0 to
                    // 5, where the ends alone would suggest 3.
                    const Wide least = a.least <= 0 && a.greatest >= 0
                                           ? 0
                                           : std::min(absolute(a.least), absolute(a.greatest));
                    return wholeRange(least, std::max(absolute(a.least), absolute(a.greatest)));
                }
                return realRange(
                    a.low <= 0 && a.high >= 0 ? 0 : std::min(std::fabs(a.low), std::fabs(a.high)),
                    std::max(std::fabs(a.low), std::fabs(a.high)));
            case DiceFunction::Sign:
                whole = true;
                return wholeRange(a.low < 0   ? -1
                                  : a.low > 0 ? 1
                                              : 0,
                                  a.high > 0   ? 1
                                  : a.high < 0 ? -1
                                               : 0);
            case DiceFunction::Ceil:
                // Rounding never reverses order, so the rounded ends bound the result, and a whole
                // operand passes unchanged. This makes floor(7/2) a whole 3, while rounding
                // something unbounded is refused.
                return whole ? a : wholeOf(std::ceil(a.low), std::ceil(a.high));
            case DiceFunction::Floor:
                return whole ? a : wholeOf(std::floor(a.low), std::floor(a.high));
            case DiceFunction::Round:
                return whole ? a : wholeOf(std::round(a.low), std::round(a.high));
            case DiceFunction::Max:
                // Each end is taken on its own: max(1d6,1d4+3) has 1 to 6 and 4 to 7, so it lies
                // between 4 and 7.
                return whole ? wholeRange(std::max(a.least, b.least),
                                          std::max(a.greatest, b.greatest))
                             : realRange(std::max(a.low, b.low), std::max(a.high, b.high));
            case DiceFunction::Min:
                return whole ? wholeRange(std::min(a.least, b.least),
                                          std::min(a.greatest, b.greatest))
                             : realRange(std::min(a.low, b.low), std::min(a.high, b.high));
            case DiceFunction::Pow:
                // The same rule as for the ^ sign: whole only if the exponent cannot be negative.
                if (whole && b.least >= 0) {
                    return powerRange(a, b);
                }
                whole = false;
                return realRange(-infinity, infinity);
            case DiceFunction::Exp:
                whole = false;
                return realRange(std::exp(a.low), std::exp(a.high));
            case DiceFunction::Log:
                whole = false;
                // Logarithms fall without limit towards 0, so an operand that can reach 0 or below
                // has no finite lower bound.
                return realRange(a.low > 0 ? std::log(a.low) : -infinity,
                                 a.high > 0 ? std::log(a.high) : -infinity);
            case DiceFunction::Sqrt:
                whole = false;
                return realRange(a.low > 0 ? std::sqrt(a.low) : 0,
                                 a.high > 0 ? std::sqrt(a.high) : 0);
            case DiceFunction::Sin:
            case DiceFunction::Cos:
                whole = false;
                return realRange(-1, 1);
            case DiceFunction::Tan:
                whole = false;
                return realRange(-infinity, infinity);
        }
        return a;
    }

    // The range of a node already read, from its operands' (with pooled, every group of
    // dice in it as if any of its dice were dropped, as a roll group's keep does).
    Range rangeOf(DiceNode& node, bool pooled = false) {
        ensureStackRoom();
        using Kind = DiceNode::Kind;
        if (node.kind == Kind::Number) {
            return node.whole ? wholeRange(node.integer, node.integer)
                              : realRange(node.real, node.real);
        }
        if (node.kind == Kind::Dice) {
            return diceRange(node, rangeOf(node.operands[0]), sidesRangeOf(node), pooled);
        }
        std::vector<Range> operands;
        for (DiceNode& operand : node.operands) {
            // A roll group inside is not loosened further: its parts are ranged as usual and its
            // own modifiers decide.
            operands.push_back(rangeOf(operand, pooled && node.kind != Kind::Group));
        }
        Range range;
        // finish consumes the node, so it is moved out and the result put back in its place. This
        // is why the tree is passed by non-const reference though only its range is wanted.
        node = finish(std::move(node), operands, range);
        return range;
    }

    // Only a view: the caller's text must stay alive until read returns.
    std::string_view text_;
    std::size_t at_ = 0;
    Wide diceInAll_ = 0;
    int nesting_ = 0;
    int operations_ = 0;
};

}  // namespace

// Throws CommandError for text that breaks a rule; a tree that is returned has passed the checks
// on size and range.
DiceTree readDiceTree(std::string_view text) {
    return TreeReader(text).read();
}

// Gives the ranks to keep, counted upwards from the lowest die at 0, from inclusive and to
// exclusive. Each rule only narrows the span, so their order does not matter. 4d6k3 gives 1 to 4,
// and a further dh1 gives 1 to 3, the two middle dice. When nothing is kept, to may be less than
// from.
DiceKeptRanks keptRanks(const std::vector<DiceKeep>& keeps, std::uint64_t n) {
    std::uint64_t from = 0, to = n;
    for (const DiceKeep& rule : keeps) {
        // Limits the count to n, so that n - count cannot wrap and keeping 5 of 3 dice keeps all
        // 3.
        const std::uint64_t count = std::min(rule.count, n);
        switch (rule.rule) {
            case DiceKeep::Rule::KeepHighest:
                from = std::max(from, n - count);
                break;
            case DiceKeep::Rule::KeepLowest:
                to = std::min(to, count);
                break;
            case DiceKeep::Rule::DropHighest:
                to = std::min(to, n - count);
                break;
            case DiceKeep::Rule::DropLowest:
                from = std::max(from, count);
                break;
        }
    }
    return {from, to};
}
