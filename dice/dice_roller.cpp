/*
 * Evaluates a parsed dice expression: it draws the dice from a DiceSource, works out the value
 * and, when given a string, writes the rolls onto it. rollDiceTree makes a Roller, whose evaluate
 * recurses through the tree by way of dice and group. Dice without modifiers are summed straight
 * from the draws; others pass through DieRoller into a RolledDice, on which keeps, tests and marks
 * then work. A roll group with keeps and a single part is walked twice, first to pool its dice and
 * then to work out its value from the kept ones. The Roller's fields hold the state of these
 * passes and of the output line, so a method that redirects them for a nested evaluation puts the
 * old values back.
 */
#include "dice/dice_roller.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "command/stack_room.h"

namespace {

// Wide enough that the sum or product of two 64-bit values cannot overflow before whole() narrows
// it. The __extension__ keeps GCC and Clang from warning about the non-standard type in pedantic
// builds.
__extension__ typedef __int128 Wide;

// The marks of one roll as --separate shows it.
enum Mark : std::uint16_t {
    // Each mark is a bit of its own, so one piece can carry several: a die that exploded and is
    // then dropped has 8 | 1 = 9.
    Dropped = 1,
    Rerolled = 2,
    UniqueRerolled = 4,
    Exploded = 8,
    Compounded = 16,
    Penetrated = 32,
    Raised = 64,
    Lowered = 128,
    CriticalSuccess = 256,
    CriticalFailure = 512,
};

struct Piece {
    // The number shown for the roll. For a die that compounds it is the total of its rolls, and
    // for a penetrating one the face after the 1 is taken off.
    std::int64_t value;
    std::uint16_t marks;
};

void appendNumber(std::string& line, std::int64_t value) {
    // The longest 64-bit value, the lowest negative one, takes 20 characters, so to_chars cannot
    // run out of room and its error code need not be looked at.
    char number[24];
    line.append(number, std::to_chars(number, number + sizeof number, value).ptr);
}

void appendPiece(std::string& line, const Piece& piece) {
    const bool dropped = (piece.marks & Dropped) != 0;
    line.append(dropped ? " (" : " ");
    appendNumber(line, piece.value);
    // At most one of these four signs is written, the first that matches; the marks after them add
    // up. A dropped die that exploded and penetrated with a value of 6 comes out as " (6!p)".
    if ((piece.marks & Rerolled) != 0) {
        line.append("r");
    } else if ((piece.marks & UniqueRerolled) != 0) {
        line.append("u");
    } else if ((piece.marks & Exploded) != 0) {
        line.append("!");
    } else if ((piece.marks & Compounded) != 0) {
        line.append("!!");
    }
    line.append((piece.marks & Penetrated) != 0 ? "p" : "");
    line.append((piece.marks & Raised) != 0 ? "^" : "");
    line.append((piece.marks & Lowered) != 0 ? "v" : "");
    line.append((piece.marks & CriticalSuccess) != 0 ? "**" : "");
    line.append((piece.marks & CriticalFailure) != 0 ? "__" : "");
    line.append(dropped ? ")" : "");
}

// The dice of one group that count, with what --separate shows of them.
struct RolledDice {
    std::vector<std::int64_t> values;     // each die that keeps, drops and tests see
    std::vector<Piece> pieces;            // every roll shown, in order
    // Indexed like values, as lastPiece is. A die with value 5 after a rerolled 1 has two pieces,
    // and its first and last piece differ by one.
    std::vector<std::size_t> firstPiece;  // per die: its first piece (rerolls before it)
    std::vector<std::size_t> lastPiece;   // per die: the piece that stands
    bool showing = true;                  // pieces kept; otherwise only the values
};

// The ranks (in ascending order of value) every keep of a pool of n keeps: [from, to).
std::pair<std::size_t, std::size_t> keptRanksOf(const std::vector<DiceKeep>& keeps, std::size_t n) {
    const auto [from, to] = keptRanks(keeps, n);
    // Keeps that leave nothing may give an end below the start; raising it to the start makes the
    // range empty, so callers can loop over it without a further check.
    return {from, std::max(from, to)};
}

// The order of values from lowest to highest; of equal ones the earlier ranks higher when
// the kept ranks reach the top and not the bottom (so that of dice that tie, the earlier
// ones are kept), else lower.
std::vector<std::size_t> ranking(const std::vector<std::int64_t>& values, bool earlierHigher) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (values[a] != values[b]) {
            return values[a] < values[b];
        }
        // Comparing positions on a tie makes the order total, so the result does not depend on how
        // std::sort treats equal elements. For 3, 5, 3 with earlierHigher the order is 2, 0, 1,
        // and keeping the highest two takes dice 1 and 0.
        return earlierHigher ? a > b : a < b;
    });
    return order;
}

// Which of values every keep keeps (true where kept).
std::vector<bool> keptOf(const std::vector<DiceKeep>& keeps,
                         const std::vector<std::int64_t>& values) {
    const auto [from, to] = keptRanksOf(keeps, values.size());
    std::vector<bool> kept(values.size(), false);
    // The flag is true for a plain keep of the highest, where the range ends at the top but does
    // not start at the bottom. If all are kept, or the lowest, the earlier of tied dice rank
    // lower.
    const std::vector<std::size_t> order = ranking(values, to == values.size() && from > 0);
    for (std::size_t rank = from; rank < to; ++rank) {
        kept[order[rank]] = true;
    }
    return kept;
}

// The sum of the values every keep keeps, without telling which they are.
Wide keptSum(const std::vector<DiceKeep>& keeps, std::vector<std::int64_t> values) {
    // Takes the values by copy because it reorders them. Ties need no rule here, since equal
    // values add the same whichever is kept.
    const auto [from, to] = keptRanksOf(keeps, values.size());
    if (from >= to) {
        return 0;
    }
    // Two partial sorts take the place of a full one. The first moves the lowest values in front
    // of from, the second splits the rest at to, and what lies between is the kept set in no
    // particular order. For 2, 6, 1, 5 with ranks [1, 4) the 1 goes to the front and the sum is
    // 13.
    if (from > 0) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(from),
                         values.end());
    }
    if (to < values.size()) {
        std::nth_element(values.begin() + static_cast<std::ptrdiff_t>(from),
                         values.begin() + static_cast<std::ptrdiff_t>(to), values.end());
    }
    Wide sum = 0;
    for (std::size_t at = from; at < to; ++at) {
        sum += values[at];
    }
    return sum;
}

double floorModulo(double a, double b) {
    if (b == 0) {
        return a;
    }
    // The result takes the sign of b, unlike std::fmod: for -7 and 3 the quotient is floored to
    // -3, which gives -7 + 9 = 2.
    return a - b * std::floor(a / b);
}

Wide floorModulo(Wide a, Wide b) {
    if (b == 0) {
        return a;
    }
    const Wide r = a % b;
    // C++ division truncates towards zero, so a remainder may have the wrong sign and is then
    // moved by one b: -7 % 3 is -1, which becomes 2. A remainder of 0 must stay as it is, or the
    // result would equal b.
    return r != 0 && ((r < 0) != (b < 0)) ? r + b : r;
}

Wide wholePower(Wide base, Wide exponent) {
    Wide result = 1;
    // The parser proved the result fits; a base of 0, 1 or -1 may have any exponent.
    if (base == 0) {
        return exponent == 0 ? 1 : 0;
    }
    if (base == 1) {
        return 1;
    }
    if (base == -1) {
        return exponent % 2 == 0 ? 1 : -1;
    }
    // With the small bases handled above, the result at least doubles in size each round, so one
    // that fits 64 bits takes no more than 63 rounds.
    for (Wide times = 0; times < exponent; ++times) {
        result *= base;
    }
    return result;
}

// How a group's value enters the expression, for the sign --separate shows before it.
enum class Entry { Added, Subtracted, Apart };

Entry flipped(Entry entry) {
    // Apart turns into Subtracted as well, so a lone negated group gets its minus sign; negating
    // twice ends at Added, not at Apart.
    return entry == Entry::Subtracted ? Entry::Added : Entry::Subtracted;
}

// Narrows without a check, so callers must bring a value that fits 64 bits.
DiceValue whole(Wide value) {
    return {true, static_cast<std::int64_t>(value), 0};
}
DiceValue real(double value) {
    return {false, 0, value};
}

class Roller {
  public:
    Roller(DiceSource& source, std::string* shown) : source_(source), shown_(shown) {}

    DiceValue evaluate(const DiceNode& node, Entry entry) {
        // The recursion is as deep as the expression is nested, so room on the stack is checked at
        // each level before going further down.
        ensureStackRoom();
        using Kind = DiceNode::Kind;
        // Set during the second walk of a pooled group. Dice and nested groups are looked up by
        // the address of their node and answered with the value already found, before their count
        // or sides are reached, so nothing is drawn twice.
        if (replay_ != nullptr && (node.kind == Kind::Dice || node.kind == Kind::Group)) {
            const auto found = replay_->find(&node);
            if (found != replay_->end()) {
                return found->second;
            }
        }
        switch (node.kind) {
            case Kind::Number:
                return node.whole ? whole(node.integer) : real(node.real);
            case Kind::Dice:
                return dice(node, entry);
            case Kind::Group:
                return group(node, entry);
            case Kind::Negate: {
                const DiceValue a = evaluate(node.operands[0], flipped(entry));
                return node.whole ? whole(-Wide{a.integer}) : real(-a.asReal());
            }
            case Kind::Add:
            case Kind::Subtract: {
                // Something to the left of a plus or minus is a term of a sum, so Apart becomes
                // Added. The entry is handed down through brackets: in 1d6-(1d4+1d8) both the d4
                // and the d8 arrive as Subtracted and each shows a minus.
                const Entry left = entry == Entry::Apart ? Entry::Added : entry;
                const DiceValue a = evaluate(node.operands[0], left);
                const bool subtract = node.kind == Kind::Subtract;
                // The left operand is evaluated in a statement of its own before the right one,
                // which fixes the order of the draws and of the text.
                const DiceValue b = evaluate(node.operands[1], subtract ? flipped(left) : left);
                if (node.whole) {
                    return whole(subtract ? Wide{a.integer} - b.integer
                                          : Wide{a.integer} + b.integer);
                }
                return real(subtract ? a.asReal() - b.asReal() : a.asReal() + b.asReal());
            }
            default:
                break;
        }
        // The other operators start their operands' signs afresh, but rolldice's 3d6*10: a
        // group times a number enters the sum as the group.
        std::vector<DiceValue> operands;
        const bool scaled = node.kind == Kind::Multiply && node.operands[1].kind == Kind::Number &&
                            node.operands[0].kind == Kind::Dice;
        // While the first operand is evaluated the vector is still empty, so of a scaled product
        // only the dice take over the entry. In 1d8-3d6*10 the 3d6 therefore shows a minus.
        for (const DiceNode& operand : node.operands) {
            operands.push_back(
                evaluate(operand, scaled && operands.empty() ? entry : Entry::Apart));
        }
        // In the collecting pass dice give 0 as a placeholder, so the operands are walked for
        // their dice alone. Working on would divide by, or take the logarithm of, values that mean
        // nothing yet.
        if (collecting_ > 0) {
            return whole(0);
        }
        const DiceValue& a = operands[0];
        // Functions of one argument get a default second value, which they do not read.
        const DiceValue b = operands.size() > 1 ? operands[1] : DiceValue{};
        switch (node.kind) {
            case Kind::Multiply:
                return node.whole ? whole(Wide{a.integer} * b.integer)
                                  : real(a.asReal() * b.asReal());
            case Kind::Divide:
                // Division gives a real result even for whole operands: 7/2 is 3.5.
                return real(a.asReal() / b.asReal());
            case Kind::Modulo:
                return node.whole ? whole(floorModulo(Wide{a.integer}, Wide{b.integer}))
                                  : real(floorModulo(a.asReal(), b.asReal()));
            case Kind::Power:
                return node.whole ? whole(wholePower(a.integer, b.integer))
                                  : real(std::pow(a.asReal(), b.asReal()));
            case Kind::Function:
                return function(node, a, b);
            default:
                return whole(0);
        }
    }

  private:
    // A whole result of a function of a value that need not be whole; NaN counts as 0 (the
    // parser refuses what could be infinite).
    static DiceValue wholeOf(double value) {
        return whole(std::isfinite(value) ? static_cast<Wide>(value) : 0);
    }

    DiceValue function(const DiceNode& node, const DiceValue& a, const DiceValue& b) {
        const double x = a.asReal();
        switch (node.function) {
            case DiceFunction::Abs:
                return node.whole ? whole(a.integer < 0 ? -Wide{a.integer} : Wide{a.integer})
                                  : real(std::fabs(x));
            case DiceFunction::Sign:
                // NaN fails both comparisons and so gives 0.
                return whole(x > 0 ? 1 : x < 0 ? -1 : 0);
            case DiceFunction::Ceil:
                return a.whole ? a : wholeOf(std::ceil(x));
            case DiceFunction::Floor:
                return a.whole ? a : wholeOf(std::floor(x));
            case DiceFunction::Round:
                // std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
                return a.whole ? a : wholeOf(std::round(x));
            case DiceFunction::Max:
                if (node.whole) {
                    return whole(std::max(a.integer, b.integer));
                }
                // std::max returns its first argument when the comparison fails, so with NaN the
                // result would depend on the order of the operands; the test makes it NaN either
                // way.
                return real(std::isnan(x) || std::isnan(b.asReal()) ? NAN
                                                                    : std::max(x, b.asReal()));
            case DiceFunction::Min:
                if (node.whole) {
                    return whole(std::min(a.integer, b.integer));
                }
                return real(std::isnan(x) || std::isnan(b.asReal()) ? NAN
                                                                    : std::min(x, b.asReal()));
            case DiceFunction::Pow:
                return node.whole ? whole(wholePower(a.integer, b.integer))
                                  : real(std::pow(x, b.asReal()));
            case DiceFunction::Exp:
                return real(std::exp(x));
            case DiceFunction::Log:
                return real(std::log(x));
            case DiceFunction::Sqrt:
                return real(std::sqrt(x));
            case DiceFunction::Sin:
                return real(std::sin(x));
            case DiceFunction::Cos:
                return real(std::cos(x));
            case DiceFunction::Tan:
                return real(std::tan(x));
        }
        return whole(0);
    }

    // Starts a group's dice on the line: its sign, unless it is the first and added.
    void showSign(Entry entry) {
        if (shown_ == nullptr) {
            return;
        }
        // A minus is written even before the first group, since leaving it out would change the
        // meaning; a plus or bar appears only between groups. Two groups that are multiplied, both
        // Apart, read like " 3 4 | 2".
        if (entry == Entry::Subtracted) {
            shown_->append(" -");
        } else if (!firstShown_) {
            shown_->append(entry == Entry::Added ? " +" : " |");
        }
        // Cleared whatever was written, so that the next group on this line gets its separator.
        firstShown_ = false;
    }

  public:
    // Whether a group of dice has no modifiers: summed as drawn.
    static bool plain(const DiceNode& node) {
        const DiceModifiers& m = node.modifiers;
        // One-in-six fudge dice are left out because their faces are not the draw plus a constant,
        // which plainDice relies on. The failure test need not be asked about, as valueOf reads it
        // only together with success.
        return node.faces != DiceFaces::FudgeOne && !m.least && !m.most && !m.reroll && !m.unique &&
               m.explosion == DiceModifiers::Explosion::None && m.keeps.empty() && !m.success &&
               !m.criticalSuccess && !m.criticalFailure && m.sort == DiceSort::None;
    }

  private:
    DiceValue dice(const DiceNode& node, Entry entry) {
        // A count and sides are rolled for what they are, in a roll group's pool or not.
        const int collecting = std::exchange(collecting_, 0);
        const auto count =
            static_cast<std::uint64_t>(evaluate(node.operands[0], Entry::Apart).integer);
        const std::uint64_t sides =
            node.faces == DiceFaces::Numbered
                ? static_cast<std::uint64_t>(evaluate(node.operands[1], Entry::Apart).integer)
            : node.faces == DiceFaces::Fudge ? 3
                                             : 6;
        collecting_ = collecting;
        // When a pool is being collected even plain dice must be held one by one, because the
        // outer keeps may drop some of them.
        if (plain(node) && collecting_ == 0) {
            return plainDice(node, count, sides, entry);
        }
        // One roller serves the whole group, since uniqueness is judged against the faces of the
        // dice before.
        DieRoller roller(node, sides, source_);
        RolledDice rolled;
        // Pieces are needed for a pool even when nothing is shown, because pooledGroup marks
        // dropped dice on them regardless.
        rolled.showing = shown_ != nullptr || collecting_ > 0;
        // Without separate explosions each die gives exactly one value; with them the final number
        // is not known beforehand.
        if (node.modifiers.explosion != DiceModifiers::Explosion::Exploding) {
            rolled.values.reserve(count);
        }
        for (std::uint64_t die = 0; die < count; ++die) {
            roller.rollDie(rolled);
        }
        const DiceModifiers& m = node.modifiers;
        // When only the total matters, which dice are kept need not be found out, so the cheaper
        // keptSum does. Success tests look at single dice and cannot take this way.
        if (shown_ == nullptr && collecting_ == 0 && !m.success) {
            return whole(m.keeps.empty()
                             ? std::accumulate(rolled.values.begin(), rolled.values.end(), Wide{0})
                             : keptSum(m.keeps, std::move(rolled.values)));
        }
        std::vector<bool> kept;
        if (!m.keeps.empty()) {
            kept = keptOf(m.keeps, rolled.values);
        }
        // An empty kept stands for no keeps at all, in which case every die counts.
        const auto counts = [&](std::size_t die) { return kept.empty() || kept[die]; };
        for (std::size_t die = 0; rolled.showing && die < rolled.values.size(); ++die) {
            // Marks go on the piece that stands, so rolls that were replaced are shown neither as
            // dropped nor as critical. The critical tests see the value after compounding and
            // penetration.
            Piece& piece = rolled.pieces[rolled.lastPiece[die]];
            piece.marks |= counts(die) ? 0 : Dropped;
            const std::int64_t face = piece.value;
            piece.marks |=
                m.criticalSuccess && m.criticalSuccess->meets(face) ? CriticalSuccess : 0;
            piece.marks |=
                m.criticalFailure && m.criticalFailure->meets(face) ? CriticalFailure : 0;
        }
        if (collecting_ > 0) {
            // A roll group pools the dice that count here; the value follows from them.
            Pooled pooled{&node, entry, std::move(rolled), {}};
            for (std::size_t die = 0; die < pooled.rolled.values.size(); ++die) {
                if (counts(die)) {
                    // Positions are pooled rather than values, so that pooledGroup can find the
                    // piece of a die it drops. Dice that the group's own keeps dropped stay out
                    // and cannot be chosen again.
                    pooled.inPool.push_back(die);
                }
            }
            pool_.push_back(std::move(pooled));
            return whole(0);
        }
        Wide value = 0;
        for (std::size_t die = 0; die < rolled.values.size(); ++die) {
            if (counts(die)) {
                // Without a success test this adds the die itself, with one it adds 1, 0 or -1.
                value += valueOf(node, rolled.values[die]);
            }
        }
        if (shown_ != nullptr) {
            showSign(entry);
            showDice(node, rolled);
        }
        return whole(value);
    }

    static std::int64_t valueOf(const DiceNode& node, std::int64_t die) {
        const DiceModifiers& m = node.modifiers;
        if (!m.success) {
            return die;
        }
        // A die that meets both tests counts 0, as the two cancel out.
        return (m.success->meets(die) ? 1 : 0) - (m.failure && m.failure->meets(die) ? 1 : 0);
    }

    void showDice(const DiceNode& node, const RolledDice& rolled) {
        if (node.modifiers.sort == DiceSort::None) {
            for (const Piece& piece : rolled.pieces) {
                appendPiece(*shown_, piece);
            }
            return;
        }
        std::vector<std::size_t> order(rolled.values.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        const bool descending = node.modifiers.sort == DiceSort::Descending;
        // Sorting positions and not pieces keeps the rerolls of a die in front of it. The sort is
        // stable, so equal dice stay in the order they were rolled.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return descending ? rolled.values[a] > rolled.values[b]
                              : rolled.values[a] < rolled.values[b];
        });
        for (const std::size_t die : order) {
            for (std::size_t at = rolled.firstPiece[die]; at <= rolled.lastPiece[die]; ++at) {
                appendPiece(*shown_, rolled.pieces[at]);
            }
        }
    }

    // Dice with no modifiers: summed as drawn, a block of draws at a time, never held.
    DiceValue plainDice(const DiceNode& node, std::uint64_t count, std::uint64_t sides,
                        Entry entry) {
        // Turns a draw from 0 into a face: +1 makes 0..5 into 1..6, and -1 makes the fudge draws
        // 0..2 into -1..1. The fudge dice with six sides do not get here, since plain refuses
        // them.
        const std::int64_t offset = node.faces == DiceFaces::Numbered ? 1 : -1;
        showSign(entry);
        Wide sum = 0;
        constexpr std::size_t block = 256;
        std::uint64_t draws[block];
        for (std::uint64_t done = 0; done < count;) {
            const auto now = static_cast<std::size_t>(std::min<std::uint64_t>(block, count - done));
            // This call is given sides - 1, while rollFace passes draw the number of sides itself.
            source_.drawMany(sides - 1, draws, now);
            // Nine sides is the limit because the face must be a single character: '1' plus a draw
            // of 8 is '9'. The text is then exactly two characters a die and can be sized before
            // it is filled.
            if (shown_ != nullptr && offset == 1 && sides <= 9) {
                // One digit a die, as most dice are, written a block at a time.
                const std::size_t from = shown_->size();
                shown_->resize(from + 2 * now);
                char* const to = shown_->data() + from;
                for (std::size_t at = 0; at < now; ++at) {
                    to[2 * at] = ' ';
                    to[2 * at + 1] = static_cast<char>('1' + draws[at]);
                }
            } else if (shown_ != nullptr) {
                for (std::size_t at = 0; at < now; ++at) {
                    shown_->push_back(' ');
                    appendNumber(*shown_, static_cast<std::int64_t>(draws[at]) + offset);
                }
            }
            std::uint64_t part = 0;
            for (std::size_t at = 0; at < now; ++at) {
                part += draws[at];
            }
            // The offset is added once for the block instead of once a die: the d6 draws 0, 3 and
            // 5 give 8 + 3 = 11, the same as 1 + 4 + 6.
            sum += Wide{part} + Wide{offset} * static_cast<Wide>(now);
            done += now;
        }
        return whole(sum);
    }

    // Rolls one die after another with its rerolls, uniqueness and explosions.
    class DieRoller {
      public:
        DieRoller(const DiceNode& node, std::uint64_t sides, DiceSource& source)
            : node_(node), m_(node.modifiers), sides_(sides), source_(source) {}

        // Appends one value to rolled, or with separate explosions one more for each explosion.
        // Take d6 rolls of 6, 6 and 2 that explode on 6: separate gives the values 6, 6, 2 and
        // compounding the single value 14; with penetration they become 6, 5, 1 and 12.
        void rollDie(RolledDice& rolled) {
            if (rolled.showing) {
                rolled.firstPiece.push_back(rolled.pieces.size());
            }
            const bool separate = m_.explosion == DiceModifiers::Explosion::Exploding;
            Wide total = 0;
            bool exploded = false;
            for (int explosions = 0;; ++explosions) {
                std::uint16_t marks = 0;
                const std::int64_t face = rollOnce(rolled, marks);
                // The test looks at the face before penetration takes its 1 off, so a penetrating
                // 6 still explodes although it counts 5. The limit ends the chain for dice whose
                // every face explodes.
                const bool again = m_.explosion != DiceModifiers::Explosion::None &&
                                   explosions < mostExplosions && m_.explodeOn.meets(face);
                const std::int64_t counted = face - (m_.penetrating && explosions > 0 ? 1 : 0);
                // Stores the face that stands, after rerolls and before penetration, so later dice
                // are compared with faces and not with reduced values.
                if (m_.unique) {
                    seen_.insert(face);
                }
                if (separate) {
                    std::uint16_t pieceMarks = marks;
                    pieceMarks |= again ? Exploded : 0;
                    pieceMarks |= again && m_.penetrating ? Penetrated : 0;
                    rolled.values.push_back(counted);
                    if (rolled.showing) {
                        rolled.pieces.push_back({counted, pieceMarks});
                        rolled.lastPiece.push_back(rolled.pieces.size() - 1);
                        // The explosion is a die of its own whose pieces start where the next one
                        // will be appended. This keeps firstPiece as long as values and lastPiece.
                        if (again) {
                            rolled.firstPiece.push_back(rolled.pieces.size());
                        }
                    }
                } else {
                    total += counted;
                    lastMarks_ = marks;
                }
                exploded = exploded || again;
                if (!again) {
                    break;
                }
            }
            if (!separate) {
                // A total of several rolls is not one face, so the raised or lowered mark of the
                // last roll is shown only if the die did not explode.
                std::uint16_t marks = exploded ? std::uint16_t{Compounded} : lastMarks_;
                marks |= exploded && m_.penetrating ? Penetrated : 0;
                rolled.values.push_back(static_cast<std::int64_t>(total));
                if (rolled.showing) {
                    rolled.pieces.push_back({static_cast<std::int64_t>(total), marks});
                    rolled.lastPiece.push_back(rolled.pieces.size() - 1);
                }
            }
        }

      private:
        // A face as drawn, then held to min and max.
        std::int64_t rollFace(std::uint16_t& marks) {
            const std::uint64_t drawn = source_.draw(sides_);
            std::int64_t face;
            switch (node_.faces) {
                case DiceFaces::Numbered:
                    face = static_cast<std::int64_t>(drawn) + 1;
                    break;
                case DiceFaces::Fudge:
                    face = static_cast<std::int64_t>(drawn) - 1;
                    break;
                default:
                    // Six equally likely draws with one minus, one plus and four blanks: 0 gives
                    // -1, 5 gives 1, and 1 to 4 give 0.
                    face = drawn == 0 ? -1 : drawn == 5 ? 1 : 0;
            }
            // Cleared on each roll, so a reroll does not inherit the mark of the face it replaces.
            marks = 0;
            if (m_.least && face < *m_.least) {
                face = *m_.least;
                marks = Raised;
            }
            if (m_.most && face > *m_.most) {
                face = *m_.most;
                marks = Lowered;
            }
            return face;
        }

        // One roll of the die with its rerolls: the face that stands.
        std::int64_t rollOnce(RolledDice& rolled, std::uint16_t& marks) {
            std::int64_t face = rollFace(marks);
            if (m_.reroll) {
                // The limit ends the loop even if every face asks for a reroll; the last face
                // rolled then stands although it still meets the condition.
                for (int again = m_.rerollOnce ? 1 : mostRerolls;
                     again > 0 && m_.reroll->meets(face); --again) {
                    if (rolled.showing) {
                        rolled.pieces.push_back(
                            {face, static_cast<std::uint16_t>(marks | Rerolled)});
                    }
                    face = rollFace(marks);
                }
            }
            if (m_.unique) {
                // Runs after the ordinary rerolls, and the new face is not checked against their
                // condition again. Without uniqueOn each repeated face is rerolled. The seventh of
                // 7d6 can find no fresh face, so it stops at the limit and keeps a repeated one.
                for (int again = m_.uniqueOnce ? 1 : mostRerolls;
                     again > 0 && (!m_.uniqueOn || m_.uniqueOn->meets(face)) &&
                     seen_.count(face) > 0;
                     --again) {
                    if (rolled.showing) {
                        rolled.pieces.push_back(
                            {face, static_cast<std::uint16_t>(marks | UniqueRerolled)});
                    }
                    face = rollFace(marks);
                }
            }
            return face;
        }

        // References into the tree and to the source, which must both outlive the roller.
        const DiceNode& node_;
        const DiceModifiers& m_;
        std::uint64_t sides_;
        DiceSource& source_;
        std::unordered_set<std::int64_t> seen_;
        std::uint16_t lastMarks_ = 0;
    };

    // A group of dice inside a roll group of one part with keeps: its dice join the pool.
    struct Pooled {
        const DiceNode* node;
        Entry entry;
        RolledDice rolled;
        std::vector<std::size_t> inPool;
    };

    DiceValue group(const DiceNode& node, Entry entry) {
        ensureStackRoom();
        if (collecting_ > 0) {
            // A roll group inside a pooled one keeps its own dice.
            const int collecting = std::exchange(collecting_, 0);
            // The outer pool is set aside so that the inner group cannot add to it. The value is
            // recorded under its node, which lets the second walk of the outer group reuse it
            // instead of rolling again.
            std::vector<Pooled> outer = std::move(pool_);
            pool_.clear();
            const DiceValue value = group(node, entry);
            pool_ = std::move(outer);
            collecting_ = collecting;
            recorded_.emplace_back(&node, value);
            return value;
        }
        const DiceModifiers& m = node.modifiers;
        // With one part the keeps choose among its dice, with several among the parts: {4d6}kh3
        // keeps three dice, while {4d6,2d8}kh1 keeps the larger sum.
        if (node.operands.size() == 1 && !m.keeps.empty()) {
            return pooledGroup(node, entry);
        }
        std::string* const line = shown_;
        const bool first = firstShown_;
        std::vector<std::string> parts;
        std::vector<DiceValue> values;
        for (const DiceNode& part : node.operands) {
            std::string text;
            // Each part writes to a string of its own, as if at the start of a line, because
            // whether it needs brackets is known only after all parts have values.
            shown_ = line != nullptr ? &text : nullptr;
            firstShown_ = true;
            values.push_back(evaluate(part, Entry::Apart));
            parts.push_back(std::move(text));
        }
        shown_ = line;
        firstShown_ = first;
        std::vector<bool> kept(values.size(), true);
        if (!m.keeps.empty()) {
            std::vector<std::int64_t> order(values.size());
            // Parts that are not whole are ranked by value as well: by their order as doubles.
            std::vector<std::size_t> byValue(values.size());
            std::iota(byValue.begin(), byValue.end(), std::size_t{0});
            // What is no number ranks lowest.
            const auto key = [&](std::size_t part) {
                const double value = values[part].asReal();
                // A NaN compares false with everything, which would break the ordering
                // std::stable_sort requires; minus infinity gives it a fixed place.
                return std::isnan(value) ? -HUGE_VAL : value;
            };
            std::stable_sort(byValue.begin(), byValue.end(),
                             [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
            // Equal parts share a rank, so that the dice's rule for ties decides between them.
            for (std::size_t rank = 0; rank < byValue.size(); ++rank) {
                const bool tie = rank > 0 && key(byValue[rank]) == key(byValue[rank - 1]);
                // Parts worth 7, 4 and 7 get the ranks 1, 0 and 1. With the highest one kept, the
                // tie then goes to the first part.
                order[byValue[rank]] =
                    tie ? order[byValue[rank - 1]] : static_cast<std::int64_t>(rank);
            }
            kept = keptOf(m.keeps, order);
        }
        if (shown_ != nullptr) {
            showSign(entry);
            shown_->append(" {");
            for (std::size_t part = 0; part < parts.size(); ++part) {
                shown_->append(part > 0 ? "," : "");
                if (parts[part].empty()) {
                    // A part without dice shows its value.
                    parts[part] = " " + formatDiceValue(values[part]);
                }
                if (kept[part]) {
                    shown_->append(parts[part]);
                } else {
                    // The text of a part starts with a space, which is cut off here and put before
                    // the bracket: " 3 4" becomes " (3 4)".
                    shown_->append(" (").append(parts[part].substr(1)).append(")");
                }
            }
            shown_->append(" }");
        }
        if (m.success) {
            Wide score = 0;
            for (std::size_t part = 0; part < values.size(); ++part) {
                if (kept[part]) {
                    const DiceValue& v = values[part];
                    const bool success =
                        v.whole ? m.success->meets(v.integer) : m.success->meets(v.real);
                    const bool failure = m.failure && (v.whole ? m.failure->meets(v.integer)
                                                               : m.failure->meets(v.real));
                    // With a success test the group counts its kept parts instead of adding them:
                    // values 9, 4 and 7 tested for at least 7 give 2.
                    score += (success ? 1 : 0) - (failure ? 1 : 0);
                }
            }
            return whole(score);
        }
        if (node.whole) {
            Wide sum = 0;
            for (std::size_t part = 0; part < values.size(); ++part) {
                sum += kept[part] ? values[part].integer : 0;
            }
            return whole(sum);
        }
        double sum = 0;
        for (std::size_t part = 0; part < values.size(); ++part) {
            // A dropped part adds a plain 0, so a NaN in it does not reach the sum.
            sum += kept[part] ? values[part].asReal() : 0;
        }
        return real(sum);
    }

    // {A}k...: the dice of A's groups ranked together, the keeps drop from them all, and A
    // is worked out again without the dropped ones (nothing is drawn again).
    DiceValue pooledGroup(const DiceNode& node, Entry entry) {
        // Take {2d6+1d8}kh2 with rolls of 3 and 5, then 7. The pool is 3, 5, 7 and the 3 is
        // dropped, so the replay holds 5 for the 2d6 and 7 for the 1d8. The second walk adds them
        // to 12, and the line reads " { (3) 5 + 7 }".
        std::vector<Pooled> outer = std::move(pool_);
        pool_.clear();
        auto outerRecorded = std::move(recorded_);
        recorded_.clear();
        std::string* const line = shown_;
        const bool firstOnLine = firstShown_;
        std::string nested;
        // Takes what is written during the collecting pass, namely nested roll groups and dice
        // rolled for a count or sides. The pooled dice are written later, once it is known which
        // are dropped.
        shown_ = line != nullptr ? &nested : nullptr;
        ++collecting_;
        // The value is thrown away, as it was worked out with placeholders; what matters is what
        // this fills into pool_ and recorded_.
        evaluate(node.operands[0], Entry::Apart);
        --collecting_;
        std::vector<Pooled> pooled = std::move(pool_);
        pool_ = std::move(outer);
        std::vector<std::int64_t> values;
        for (const Pooled& group : pooled) {
            for (const std::size_t die : group.inPool) {
                values.push_back(group.rolled.values[die]);
            }
        }
        const std::vector<bool> kept = keptOf(node.modifiers.keeps, values);
        // Starts with the nested groups of the first pass; the dice groups are added below, so the
        // second walk finds an answer for both.
        std::unordered_map<const DiceNode*, DiceValue> replay(recorded_.begin(), recorded_.end());
        recorded_ = std::move(outerRecorded);
        std::size_t at = 0;
        std::string text;
        bool first = true;
        for (Pooled& group : pooled) {
            Wide value = 0;
            for (const std::size_t die : group.inPool) {
                // One counter runs over all groups, so this loop must visit the dice in the same
                // order as the one that filled values.
                if (kept[at++]) {
                    value += valueOf(*group.node, group.rolled.values[die]);
                } else {
                    group.rolled.pieces[group.rolled.lastPiece[die]].marks |= Dropped;
                }
            }
            replay[group.node] = whole(value);
            if (line != nullptr) {
                shown_ = &text;
                firstShown_ = first;
                showSign(group.entry);
                showDice(*group.node, group.rolled);
                first = false;
            }
        }
        // The text is complete by now, so the second walk must not write anything.
        shown_ = nullptr;
        const auto* outerReplay = replay_;
        replay_ = &replay;
        const DiceValue value = evaluate(node.operands[0], Entry::Apart);
        // The map is a local of this call, so the pointer to it must be gone before the return.
        replay_ = outerReplay;
        shown_ = line;
        firstShown_ = firstOnLine;
        if (shown_ != nullptr) {
            showSign(entry);
            shown_->append(" {").append(text).append(nested).append(" }");
        }
        if (node.modifiers.success) {
            // The test is made once, on the finished total, and gives 1, 0 or -1.
            const bool success = value.whole ? node.modifiers.success->meets(value.integer)
                                             : node.modifiers.success->meets(value.real);
            const bool failure = node.modifiers.failure &&
                                 (value.whole ? node.modifiers.failure->meets(value.integer)
                                              : node.modifiers.failure->meets(value.real));
            return whole((success ? 1 : 0) - (failure ? 1 : 0));
        }
        return value;
    }

    DiceSource& source_;
    // Null when no text is wanted. Groups point it at strings of their own for a while and then
    // back at the line.
    std::string* shown_;
    // Whether no group has been written yet on the line shown_ points at, so it is saved and
    // restored together with shown_.
    bool firstShown_ = true;
    // Above 0 during the first walk of a pooled group, when dice go to pool_ and give 0.
    int collecting_ = 0;
    std::vector<Pooled> pool_;
    // Nested groups already worked out in the current collecting pass, with their values.
    std::vector<std::pair<const DiceNode*, DiceValue>> recorded_;
    const std::unordered_map<const DiceNode*, DiceValue>* replay_ = nullptr;
};

}  // namespace

DiceValue rollDiceTree(const DiceTree& tree, DiceSource& source, std::string* shown) {
    Roller roller(source, shown);
    // The Roller lives for one call, so no pool or line state carries over to the next roll. The
    // root is Apart, as it is not a term of any sum.
    return roller.evaluate(tree.root, Entry::Apart);
}

std::optional<PlainDice> plainDiceOf(const DiceTree& tree) {
    const DiceNode& root = tree.root;
    // The order of the tests matters: operands[1] is read only once the faces are known to be
    // numbered, just as dice reads it. 2d6 gives {2, 6}, while 2d6+1 and (1d4)d6 give nothing.
    if (root.kind != DiceNode::Kind::Dice || !Roller::plain(root) ||
        root.faces != DiceFaces::Numbered || root.operands[0].kind != DiceNode::Kind::Number ||
        root.operands[1].kind != DiceNode::Kind::Number) {
        return std::nullopt;
    }
    return PlainDice{static_cast<std::uint64_t>(root.operands[0].integer),
                     static_cast<std::uint64_t>(root.operands[1].integer)};
}
