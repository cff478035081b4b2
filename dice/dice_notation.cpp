/*
 * Turns dice text such as 2x4d6k3+2 into a DiceExpression in one left-to-right pass, refusing bad
 * text with CommandError. One cursor moves through the text, and each signed term is either a
 * group of dice with its modifiers or a whole number. As a term ends, its least and greatest
 * possible values join a running total held in 128 bits, and the text is refused once that total
 * leaves the 64-bit range. The latest group can be reopened by an sN after the number that follows
 * it, so its bounds are remembered in order to be replaced.
 */
#include "dice/dice_notation.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>

#include "command/command.h"

bool DiceComparison::meets(std::int64_t face) const {
    switch (kind) {
        case Kind::Equal:
            return face == value;
        case Kind::Below:
            return face < value;
        case Kind::AtMost:
            return face <= value;
        case Kind::Above:
            return face > value;
        case Kind::AtLeast:
            return face >= value;
    }
    // Reached when kind holds none of the five enumerators; such a test is met by no face.
    return false;
}

namespace {

// GCC's and clang's 128-bit integers, outside ISO C++: room for any bound before it is
// checked against the 64-bit range.
__extension__ typedef __int128 Wide;

// Both ends are inclusive, and least must not exceed greatest: scaling and adding work on each end
// separately.
struct Bounds {
    Wide least;
    Wide greatest;
};

constexpr Wide lowest64 = std::numeric_limits<std::int64_t>::min();
constexpr Wide highest64 = std::numeric_limits<std::int64_t>::max();

// Whether some face from lowest to highest passes keep; keep changes its answer only next to
// the values of the tests, so those faces and the lowest one stand for all.
template <typename Keep>
bool someFace(std::int64_t lowest, std::int64_t highest,
              std::initializer_list<const DiceComparison*> tests, Keep keep) {
    // The range check comes before the cast, so a test value outside the die's faces is passed
    // over and nothing is narrowed that does not fit.
    const auto passes = [&](Wide face) {
        return face >= lowest && face <= highest && keep(static_cast<std::int64_t>(face));
    };
    // With d6 and the test <4, the faces tried are 1, 4 and 5: 1 speaks for 1 to 3, and 4 for 4 to
    // 6.
    bool some = passes(lowest);
    for (const DiceComparison* test : tests) {
        some = some || (test != nullptr && (passes(test->value) || passes(Wide{test->value} + 1)));
    }
    return some;
}

// The least and greatest value of one die with its explosions (all its rolls added up).
Bounds dieBounds(const DiceGroup& group) {
    const std::int64_t lowest = group.lowestFace();
    const std::int64_t highest = group.highestFace();
    if (group.explosion == DiceGroup::Explosion::None) {
        return {lowest, highest};
    }
    // Each of up to mostExplosions rolls that explode adds at most the highest face that
    // explodes (at least the lowest), and the last roll any face. Those faces are the ends
    // of the range or next to the test's value.
    const std::int64_t value = group.explodeOn.value;
    // Both start at 0 because a die may also not explode at all: positive exploding faces must not
    // raise the least value, nor negative ones lower the greatest.
    Wide highestExploding = 0, lowestExploding = 0;
    for (const Wide face :
         {Wide{lowest}, Wide{highest}, Wide{value} - 1, Wide{value}, Wide{value} + 1}) {
        // The neighbours of value may lie outside the die, so the range is tested before the face
        // is narrowed and asked about.
        if (face >= lowest && face <= highest && group.explodes(static_cast<std::int64_t>(face))) {
            highestExploding = std::max(highestExploding, face);
            lowestExploding = std::min(lowestExploding, face);
        }
    }
    // d6! explodes on 6, giving 1 to 6 + 6 * mostExplosions. dF!=-1 explodes on -1, giving -1 -
    // mostExplosions to 1.
    return {lowest + lowestExploding * mostExplosions, highest + highestExploding * mostExplosions};
}

// The least and greatest value of group, its sign and multiplier included.
Bounds groupBounds(const DiceGroup& group) {
    Bounds bounds;
    if (group.success) {
        // A roll scores from -1 to 1. Exploding dice score each extra roll separately, while a
        // compounding die adds its rolls into one value and scores once.
        const Wide rolls =
            group.explosion == DiceGroup::Explosion::Exploding ? Wide{mostExplosions} + 1 : Wide{1};
        bounds = {-rolls * static_cast<Wide>(group.count), rolls * static_cast<Wide>(group.count)};
    } else {
        const Bounds die = dieBounds(group);
        // kept has a meaning only when keep is not All; for All it may still be 0, so count is
        // used.
        const Wide dice = group.keep == DiceGroup::Keep::All ? group.count : group.kept;
        bounds = {die.least * dice, die.greatest * dice};
    }
    // The multiplier is read as a number from 0 up, so it cannot swap the two ends. Negating does
    // swap them: 2d6 spans 2 to 12, and -2d6 spans -12 to -2.
    bounds = {bounds.least * group.multiplier, bounds.greatest * group.multiplier};
    return group.negative ? Bounds{-bounds.greatest, -bounds.least} : bounds;
}

// Good for one read(): the cursor, the totals and the expression carry on from where they stand
// and are not reset.
class DiceReader {
  public:
    explicit DiceReader(std::string_view text) : text_(text) {}

    DiceExpression read() {
        // The digits are only looked at until an x is seen after them; otherwise the cursor stays
        // at 0 and they are read again as a count or a number.
        if (const std::size_t digits = digitsAt(0); digits > 0 && peek(digits) == 'x') {
            expression_.repeats = number(1, mostRepeats, "it repeats 1 to 1000000 times");
            ++at_;
        }
        bool first = true;
        // The first pass runs even on empty text, which then fails in number() for want of a
        // digit. A sign at the end fails the same way, since another term must follow it.
        while (first || at_ < text_.size()) {
            bool negative = false;
            if (!first) {
                // A term stops at the first character it does not know, so unknown modifiers and
                // stray text are refused here.
                if (peek() != '+' && peek() != '-') {
                    refuseHere();
                }
                negative = text_[at_++] == '-';
            }
            first = false;
            // Looks past the digits without moving, since 4d6 and 4 begin alike and only the d
            // tells them apart.
            if (peek() == 'd' || (digitsAt(at_) > 0 && peek(at_ + digitsAt(at_)) == 'd')) {
                readGroup(negative);
                termsSinceGroup_ = 0;
            } else {
                const auto value = static_cast<Wide>(
                    number(0, largestNumber, "numbers go up to 1000000000000000000"));
                addToTotal({negative ? -value : value, negative ? -value : value});
                expression_.constant += static_cast<std::int64_t>(negative ? -value : value);
                // rolldice's order, [N]dS[*M][+A|-A][sD]: the dice to drop come after the
                // number added to them.
                if (++termsSinceGroup_ == 1 && peek() == 's') {
                    // The list cannot be empty here: the count of terms reaches 1 only after a
                    // group has set it to 0.
                    DiceGroup& group = expression_.groups.back();
                    ++at_;
                    readKeep(group, DiceGroup::Keep::Highest, true);
                    // The group's old bounds must go before finishGroup adds the new ones, or it
                    // would count twice. In 4d6+2s1 the total is 6 to 26, falls to 2 to 2, then
                    // takes 3 to 18 for the three dice kept and ends at 5 to 20.
                    total_.least -= lastGroup_.least;
                    total_.greatest -= lastGroup_.greatest;
                    finishGroup(group);
                }
            }
        }
        // Numbers alone, such as 5+3, are not dice.
        if (expression_.groups.empty()) {
            throw CommandError(invalid());
        }
        return expression_;
    }

  private:
    char peek() const { return peek(at_); }
    // Past the end this gives '\0', which matches no notation character, so callers can look ahead
    // without checking the length.
    char peek(std::size_t where) const { return where < text_.size() ? text_[where] : '\0'; }
    bool isDigit(char c) const { return c >= '0' && c <= '9'; }
    std::size_t digitsAt(std::size_t where) const {
        std::size_t end = where;
        while (isDigit(peek(end))) {
            ++end;
        }
        return end - where;
    }

    std::string invalid() const { return "invalid dice '" + std::string(text_) + "'"; }
    [[noreturn]] void refuse(const std::string& reason) const {
        throw CommandError(invalid() + ": " + reason);
    }
    // Refuses the text from here on, or the whole text when it ends too soon.
    [[noreturn]] void refuseHere() const {
        // At 0 the rest is the whole text, which the message already quotes.
        if (at_ == 0 || at_ >= text_.size()) {
            throw CommandError(invalid());
        }
        throw CommandError(invalid() + " at '" + std::string(text_.substr(at_)) + "'");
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
            // Tests before multiplying, so value cannot overflow however many digits follow. With
            // most 1000000 and value 100000, a digit 0 passes (100000 is not above 100000), but a
            // digit 1 does not (100000 is above 99999).
            tooLarge = tooLarge || value > (most - digit) / 10;
            value = tooLarge ? value : value * 10 + digit;
        }
        if (tooLarge || value < least) {
            refuse(reason);
        }
        return value;
    }
    // An optional count after a keep or drop; 1 when none is written.
    std::uint64_t optionalCount() {
        // A written 0 is accepted, so k0 keeps no dice and d0 drops none.
        return digitsAt(at_) > 0 ? number(0, largestNumber, "numbers go up to 1000000000000000000")
                                 : 1;
    }

    // A test here: =N, <N, <=N, >N or >=N; with bareEqual, a bare N for =N.
    std::optional<DiceComparison> comparison(bool bareEqual) {
        DiceComparison test;
        if (peek() == '=') {
            ++at_;
        } else if (peek() == '<' || peek() == '>') {
            const bool below = text_[at_++] == '<';
            const bool orEqual = peek() == '=';
            at_ += orEqual ? 1 : 0;
            using Kind = DiceComparison::Kind;
            test.kind = below ? (orEqual ? Kind::AtMost : Kind::Below)
                              : (orEqual ? Kind::AtLeast : Kind::Above);
        } else if (!bareEqual || digitsAt(at_) == 0) {
            return std::nullopt;
        }
        const bool negative = peek() == '-';
        at_ += negative ? 1 : 0;
        const auto value = static_cast<std::int64_t>(
            number(0, largestNumber, "faces go up to 1000000000000000000"));
        test.value = negative ? -value : value;
        return test;
    }
    DiceComparison requiredComparison() {
        const auto test = comparison(true);
        if (!test) {
            refuseHere();
        }
        return *test;
    }

    // The caller's flag is set by the first use, so a second one is refused rather than replacing
    // the first.
    void once(bool& seen, const char* what) {
        if (seen) {
            refuse(std::string("a group takes one ") + what);
        }
        seen = true;
    }

    // khN, klN, dhN, dlN, dN, sN after the letter k, d or s: which dice count and how many.
    void readKeep(DiceGroup& group, DiceGroup::Keep highestWhenPlain, bool drop) {
        once(keepSeen_, "keep or drop");
        DiceGroup::Keep rule = highestWhenPlain;
        if (peek() == 'h' || peek() == 'l') {
            rule = text_[at_++] == 'h' ? DiceGroup::Keep::Highest : DiceGroup::Keep::Lowest;
            if (drop) {
                // Dropping the highest keeps the lowest, and the other way round.
                rule = rule == DiceGroup::Keep::Highest ? DiceGroup::Keep::Lowest
                                                        : DiceGroup::Keep::Highest;
            }
        }
        // Capped at count so that the subtraction below cannot wrap: 4d6d9 drops four dice and
        // keeps none.
        const std::uint64_t named = std::min(optionalCount(), group.count);
        group.keep = rule;
        // Drops are stored as the dice left over: 4d6dh1 becomes keep the lowest 3, and 4d6d1 keep
        // the highest 3.
        group.kept = drop ? group.count - named : named;
    }

    void readGroup(bool negative) {
        DiceGroup group;
        group.negative = negative;
        if (peek() != 'd') {
            group.count = number(1, mostDice, "a group has 1 to 1000000 dice");
        }
        // Steps over the d, which read() has already seen here or after the digits.
        ++at_;
        if (peek() == '%') {
            ++at_;
            group.sides = 100;
        } else if (peek() == 'F') {
            ++at_;
            group.sides = 3;
            group.fudge = true;
        } else {
            group.sides = number(1, mostSides, "dice have 1 to 4294967296 sides");
        }
        // The limit holds for all groups together, not just for each one.
        diceInAll_ += group.count;
        if (diceInAll_ > mostDice) {
            refuse("more than 1000000 dice");
        }
        keepSeen_ = false;
        bool rerollSeen = false, explosionSeen = false, multiplierSeen = false;
        // Modifiers may come in any order; the first character that starts none ends the group and
        // is left for read().
        for (bool more = true; more;) {
            switch (peek()) {
                case '!':
                    once(explosionSeen, "explosion");
                    ++at_;
                    group.explosion = DiceGroup::Explosion::Exploding;
                    if (peek() == '!') {
                        ++at_;
                        group.explosion = DiceGroup::Explosion::Compounding;
                    }
                    // The default needs sides and fudge to be set already: 6 for d6, 1 for dF. A
                    // comparison right after ! belongs to the explosion, so a success count has to
                    // come before a bare ! or after a full test.
                    group.explodeOn = comparison(true).value_or(
                        DiceComparison{DiceComparison::Kind::Equal, group.highestFace()});
                    break;
                case 'r':
                    once(rerollSeen, "reroll");
                    ++at_;
                    group.rerollOnce = peek() == 'o';
                    at_ += group.rerollOnce ? 1 : 0;
                    group.reroll = requiredComparison();
                    break;
                case 'k':
                    ++at_;
                    readKeep(group, DiceGroup::Keep::Highest, false);
                    break;
                case 'd':
                case 's':
                    ++at_;
                    readKeep(group, DiceGroup::Keep::Highest, true);
                    break;
                case '=':
                case '<':
                case '>':
                    if (group.success) {
                        refuse("a group takes one success count");
                    }
                    // The case labels guarantee an operator here, so a test is returned or the
                    // text refused.
                    group.success = comparison(false);
                    break;
                case 'f':
                    if (group.failure) {
                        refuse("a group takes one failure count");
                    }
                    ++at_;
                    group.failure = requiredComparison();
                    break;
                case '*':
                    once(multiplierSeen, "multiplier");
                    ++at_;
                    group.multiplier = static_cast<std::int64_t>(
                        number(0, largestNumber, "numbers go up to 1000000000000000000"));
                    break;
                default:
                    more = false;
            }
        }
        expression_.groups.push_back(group);
        // Works on the stored copy, since the change made to keep there has to reach the
        // expression.
        finishGroup(expression_.groups.back());
    }

    // Checks a group as written so far and adds its bounds to the total's (a later sN takes
    // them off again first).
    void finishGroup(DiceGroup& group) {
        if (group.failure && !group.success) {
            refuse("failures are counted with successes, as in 10d10>=8f1");
        }
        // Goes by keepSeen_ rather than keep, so a rule that keeps every die, as in 4d6k4>=5, is
        // refused too.
        if (keepSeen_ && group.success) {
            refuse("a group keeps or drops dice, or counts successes, not both");
        }
        if (keepSeen_ && group.explosion == DiceGroup::Explosion::Exploding) {
            refuse("exploding dice are kept or dropped as compounding ones (!!)");
        }
        // Keeping every die is the same as having no rule, so 4d6k4 and 4d6d0 are stored as All.
        if (group.keep != DiceGroup::Keep::All && group.kept == group.count) {
            group.keep = DiceGroup::Keep::All;
        }
        const std::int64_t lowest = group.lowestFace();
        const std::int64_t highest = group.highestFace();
        const DiceComparison* reroll = group.reroll ? &*group.reroll : nullptr;
        // With ro the second roll stands, so rerolling every face still ends. 1d6r<7 is refused,
        // while 1d6r<6 leaves the 6.
        if (reroll && !group.rerollOnce &&
            !someFace(lowest, highest, {reroll},
                      [&](std::int64_t face) { return !group.rerolls(face); })) {
            refuse("it rerolls every face");
        }
        // A face that is rerolled without limit cannot be the one that ends the chain. In d6r<6!
        // only 6 survives the rerolls and it explodes, so no face stops it.
        if (group.explosion != DiceGroup::Explosion::None &&
            !someFace(lowest, highest, {reroll, &group.explodeOn}, [&](std::int64_t face) {
                return !group.explodes(face) && (group.rerollOnce || !group.rerolls(face));
            })) {
            refuse("it explodes on every face");
        }
        // Remembered so that a later sN can take exactly these bounds off again.
        lastGroup_ = groupBounds(group);
        addToTotal(lastGroup_);
    }

    void addToTotal(Bounds term) {
        total_.least += term.least;
        total_.greatest += term.greatest;
        // Checked after each term, so the running total has to fit as well as the final one.
        // Repeats are not multiplied in.
        if (total_.least < lowest64 || total_.greatest > highest64) {
            refuse("its total could pass the 64-bit range");
        }
    }

    // Not owned: the characters must outlive the reader, which readDiceExpression uses within a
    // single call.
    std::string_view text_;
    std::size_t at_ = 0;
    DiceExpression expression_;
    Bounds total_{0, 0};
    Bounds lastGroup_{0, 0};
    std::uint64_t diceInAll_ = 0;
    // Must not start at 0: a leading number would make it 1, and an s after it would reach for a
    // group that does not exist.
    int termsSinceGroup_ = 2;  // none yet
    // A member, unlike the other modifier flags, because an sN read after readGroup has returned
    // must still see whether the group has a keep or drop.
    bool keepSeen_ = false;
};

}  // namespace

DiceExpression readDiceExpression(std::string_view text) {
    return DiceReader(text).read();
}
