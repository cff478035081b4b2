#include "dice/dice_odds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <tuple>

#include "command/command.h"
#include "command/stack_room.h"
#include "console/signals.h"

namespace {

__extension__ typedef __int128 Wide;
using Chance = long double;

// The most multiply-adds the odds of one expression may take: well under a second.
constexpr double mostWork = 3e8;
// The most dice a keep or drop works out the odds of: their binomial coefficients stay
// inside long double.
constexpr std::uint64_t mostKeptDice = 10'000;
// Below this, the far end of an exploding die's values is left out: it cannot move any
// chance shown, nor the mean.
constexpr Chance negligible = 1e-40L;

class Work {
  public:
    explicit Work(std::string_view text)
        : text_(text),
          complaint_("too much to work out for the odds of '" + std::string(text) + "'") {}
    void charge(double steps) {
        // Work that is charged is long work: a signal ends it here, between its steps.
        attendToSignals();
        expect(steps);
        used_ += steps;
    }
    // Refuses now what steps more would take past the limit.
    void expect(double steps) const {
        if (used_ + steps > mostWork) {
            refuse();
        }
    }
    [[noreturn]] void refuse() const { throw CommandError(complaint_); }
    // Refuses a roll group's pool that is not followed.
    [[noreturn]] void unpooled() const {
        throw CommandError("no odds for '" + std::string(text_) +
                           "': keeps on a roll group of one part take only groups of dice "
                           "added or subtracted, without keeps, counts or explosions of "
                           "their own");
    }

  private:
    std::string_view text_;
    std::string complaint_;
    double used_ = 0;
};

// Weights over the values least, least + step, ...: counts of ways (DiceWays) or chances
// (Chance). lowest and greatest are the values that can come up, exactly, even where the
// weights leave out what is negligible.
template <typename Weight>
struct Distribution {
    Wide least = 0;
    Wide step = 1;
    std::vector<Weight> weights;
    Wide lowest = 0;
    Wide highest = 0;
    // Whether the weights read the same from either end, by how they were made.
    bool mirrored = false;

    Wide valueAt(std::size_t index) const { return least + static_cast<Wide>(index) * step; }
};

template <typename Weight>
Distribution<Weight> single(Wide value, Weight weight) {
    return {value, 1, {weight}, value, value};
}

template <typename Weight>
Weight total(const Distribution<Weight>& distribution) {
    return std::accumulate(distribution.weights.begin(), distribution.weights.end(), Weight{0});
}

Wide gcd(Wide a, Wide b) {
    while (b != 0) {
        const Wide rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

// The same weights over a step that divides the present one.
template <typename Weight>
void restep(Distribution<Weight>& distribution, Wide step, Work& work) {
    if (distribution.weights.size() == 1) {
        distribution.step = step;
    }
    if (distribution.step == step) {
        return;
    }
    const auto spread = static_cast<std::size_t>(distribution.step / step);
    work.charge(static_cast<double>(distribution.weights.size()) * static_cast<double>(spread));
    std::vector<Weight> spreadOut((distribution.weights.size() - 1) * spread + 1, Weight{0});
    for (std::size_t index = 0; index < distribution.weights.size(); ++index) {
        spreadOut[index * spread] = distribution.weights[index];
    }
    distribution.weights = std::move(spreadOut);
    distribution.step = step;
}

// The distribution of the sum of a and b, drawn independently.
template <typename Weight>
Distribution<Weight> convolve(Distribution<Weight> a, Distribution<Weight> b, Work& work) {
    const Wide step = a.weights.size() == 1   ? b.step
                      : b.weights.size() == 1 ? a.step
                                              : gcd(a.step, b.step);
    restep(a, step, work);
    restep(b, step, work);
    work.charge(static_cast<double>(a.weights.size()) * static_cast<double>(b.weights.size()));
    const std::size_t n = a.weights.size(), m = b.weights.size();
    Distribution<Weight> sum{a.least + b.least,
                             step,
                             std::vector<Weight>(n + m - 1, Weight{0}),
                             a.lowest + b.lowest,
                             a.highest + b.highest,
                             a.mirrored && b.mirrored};
    // Of two sums that read the same from either end, so does theirs: its first half is
    // enough.
    const std::size_t computed = sum.mirrored ? (n + m) / 2 : n + m - 1;
    const Weight* const x = a.weights.data();
    const Weight* const y = b.weights.data();
    for (std::size_t k = 0; k < computed; ++k) {
        attendToSignals();
        const std::size_t from = k + 1 > m ? k + 1 - m : 0;
        const std::size_t to = std::min(k, n - 1);
        Weight total{0};
        for (std::size_t i = from; i <= to; ++i) {
            total += x[i] * y[k - i];
        }
        sum.weights[k] = total;
    }
    for (std::size_t k = computed; k < n + m - 1; ++k) {
        sum.weights[k] = sum.weights[n + m - 2 - k];
    }
    return sum;
}

template <typename Weight>
Distribution<Weight> negated(Distribution<Weight> distribution) {
    distribution.least = -distribution.valueAt(distribution.weights.size() - 1);
    std::reverse(distribution.weights.begin(), distribution.weights.end());
    const Wide lowest = distribution.lowest;
    distribution.lowest = -distribution.highest;
    distribution.highest = -lowest;
    return distribution;
}

template <typename Weight>
Distribution<Weight> multiplied(Distribution<Weight> distribution, std::int64_t multiplier) {
    if (multiplier == 0) {
        return single<Weight>(0, total(distribution));
    }
    distribution.least *= multiplier;
    distribution.step *= multiplier;
    distribution.lowest *= multiplier;
    distribution.highest *= multiplier;
    return distribution;
}

// Which ends of an exploding die's values grow with its explosions, those that are trimmed.
struct Ends {
    bool low = true;
    bool high = true;
};

// Leaves out the negligible weights at the ends that grow (chances only); lowest and highest
// stay. An end that does not grow is kept whole: however unlikely, its results are counted
// in the "<LEAST" or ">GREATEST" line.
void trim(Distribution<Chance>& distribution, Ends ends) {
    auto& weights = distribution.weights;
    distribution.mirrored = distribution.mirrored && !ends.low && !ends.high;
    std::size_t first = 0;
    while (ends.low && first + 1 < weights.size() && weights[first] < negligible) {
        ++first;
    }
    std::size_t end = weights.size();
    while (ends.high && end > first + 1 && weights[end - 1] < negligible) {
        --end;
    }
    weights.erase(weights.begin() + static_cast<std::ptrdiff_t>(end), weights.end());
    weights.erase(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(first));
    distribution.least += static_cast<Wide>(first) * distribution.step;
}

// count independent copies of unit added up, by repeated squaring; the negligible weights at
// the ends trimmed left out as they come.
template <typename Weight>
Distribution<Weight> power(const Distribution<Weight>& unit, std::uint64_t count, Work& work,
                           Ends trimmed) {
    const auto trimmedIf = [&](Distribution<Weight>& distribution) {
        if constexpr (std::is_same_v<Weight, Chance>) {
            trim(distribution, trimmed);
        }
    };
    // The last convolution takes about a quarter of the sum's width squared: refuse now what
    // cannot be done.
    const double width =
        static_cast<double>(unit.weights.size() - 1) * static_cast<double>(count) + 1;
    work.expect(count < 2 ? 0 : width * width / 4);
    Distribution<Weight> sum = unit;
    Distribution<Weight> square = unit;
    bool started = false;
    for (std::uint64_t rest = count;;) {
        if (rest % 2 == 1) {
            if (started) {
                sum = convolve(std::move(sum), square, work);
                trimmedIf(sum);
            } else {
                sum = square;
                started = true;
            }
        }
        rest /= 2;
        if (rest == 0) {
            break;
        }
        square = convolve(square, square, work);
        trimmedIf(square);
    }
    return sum;
}

// The weights of the faces of roll that pass keep, moved to value(face), on values of step 1.
template <typename Weight, typename Value, typename Keep>
Distribution<Weight> mapped(const Distribution<Weight>& roll, Value value, Keep keep) {
    Wide least = 0, greatest = 0;
    bool any = false;
    for (std::size_t index = 0; index < roll.weights.size(); ++index) {
        if (roll.weights[index] != Weight{0} && keep(roll.valueAt(index))) {
            const Wide to = value(roll.valueAt(index));
            least = any ? std::min(least, to) : to;
            greatest = any ? std::max(greatest, to) : to;
            any = true;
        }
    }
    Distribution<Weight> out{least, 1, {}, least, greatest};
    out.weights.assign(any ? static_cast<std::size_t>(greatest - least) + 1 : 0, Weight{0});
    for (std::size_t index = 0; index < roll.weights.size(); ++index) {
        if (roll.weights[index] != Weight{0} && keep(roll.valueAt(index))) {
            out.weights[static_cast<std::size_t>(value(roll.valueAt(index)) - least)] +=
                roll.weights[index];
        }
    }
    return out;
}

const auto everyFace = [](Wide) { return true; };

// Adds part's weights into sum, both on values of step 1.
void addInto(Distribution<Chance>& sum, const Distribution<Chance>& part, Work& work) {
    sum.mirrored = false;
    if (sum.weights.empty()) {
        sum.least = part.least;
        sum.weights = part.weights;
        return;
    }
    const Wide least = std::min(sum.least, part.least);
    const Wide end =
        std::max(sum.valueAt(sum.weights.size() - 1), part.valueAt(part.weights.size() - 1));
    std::vector<Chance> weights(static_cast<std::size_t>(end - least) + 1, 0);
    work.charge(static_cast<double>(weights.size()));
    for (std::size_t index = 0; index < sum.weights.size(); ++index) {
        weights[static_cast<std::size_t>(sum.least - least) + index] += sum.weights[index];
    }
    for (std::size_t index = 0; index < part.weights.size(); ++index) {
        weights[static_cast<std::size_t>(part.least - least) + index] += part.weights[index];
    }
    sum.least = least;
    sum.weights = std::move(weights);
}

// The ends that a chain of the exploding values of again moves away to.
Ends growingEnds(const Distribution<Chance>& again) {
    if (again.weights.empty()) {
        return {false, false};
    }
    return {again.lowest<0, again.highest> 0};
}

// Whether a value meets test.
bool meetsTest(const DiceTest& test, Wide value) {
    return test.meets(static_cast<std::int64_t>(value));
}

bool meetsTest(const DiceTest& test, double value) {
    return test.meets(value);
}

// +1 for a success, -1 for a failure, both for both.
template <typename Value>
Wide scoreUnder(const DiceModifiers& modifiers, Value value) {
    return (modifiers.success && meetsTest(*modifiers.success, value) ? 1 : 0) -
           (modifiers.failure && meetsTest(*modifiers.failure, value) ? 1 : 0);
}

// Whether the dice are counted as successes and failures, not added up.
bool counts(const DiceModifiers& modifiers) {
    return modifiers.success || modifiers.failure;
}

double realOf(const DiceValue& value) {
    return value.asReal();
}

DiceValue wholeValue(Wide value) {
    return {true, static_cast<std::int64_t>(value), 0};
}

DiceValue realValue(double value) {
    return {false, 0, value};
}

// The arithmetic of the roller, bit for bit: a whole power, a floored remainder of doubles.
Wide wholePower(Wide base, Wide exponent) {
    if (base == 0) {
        return exponent == 0 ? 1 : 0;
    }
    if (base == 1) {
        return 1;
    }
    if (base == -1) {
        return exponent % 2 == 0 ? 1 : -1;
    }
    Wide result = 1;
    for (Wide times = 0; times < exponent; ++times) {
        result *= base;
    }
    return result;
}

double realModulo(double a, double b) {
    if (b == 0) {
        return a;
    }
    return a - b * std::floor(a / b);
}

// A whole result of a function of a value that need not be whole; NaN counts as 0.
DiceValue wholeOf(double value) {
    return wholeValue(std::isnan(value) ? 0 : static_cast<Wide>(value));
}

// The value of an operator (Negate takes a alone) on whole or double values.
DiceValue applyOperator(DiceNode::Kind kind, bool whole, const DiceValue& a, const DiceValue& b) {
    using Kind = DiceNode::Kind;
    if (whole && a.whole && b.whole) {
        const std::int64_t x = a.integer, y = b.integer;
        switch (kind) {
            case Kind::Negate:
                return wholeValue(-Wide{x});
            case Kind::Add:
                return wholeValue(Wide{x} + y);
            case Kind::Subtract:
                return wholeValue(Wide{x} - y);
            case Kind::Multiply:
                return wholeValue(Wide{x} * y);
            case Kind::Modulo: {
                if (y == 0) {
                    return wholeValue(x);
                }
                Wide rest = Wide{x} % y;
                if (rest != 0 && (rest < 0) != (y < 0)) {
                    rest += y;
                }
                return wholeValue(rest);
            }
            case Kind::Power:
                return wholeValue(wholePower(x, y));
            default:
                break;
        }
    }
    const double x = realOf(a), y = realOf(b);
    switch (kind) {
        case Kind::Negate:
            return realValue(-x);
        case Kind::Add:
            return realValue(x + y);
        case Kind::Subtract:
            return realValue(x - y);
        case Kind::Multiply:
            return realValue(x * y);
        case Kind::Divide:
            return realValue(x / y);
        case Kind::Modulo:
            return realValue(realModulo(x, y));
        case Kind::Power:
            return realValue(std::pow(x, y));
        default:
            return realValue(std::nan(""));
    }
}

// The value of a function (b for max, min and pow only).
DiceValue applyFunction(DiceFunction function, bool whole, const DiceValue& a, const DiceValue& b) {
    const double x = realOf(a);
    switch (function) {
        case DiceFunction::Abs:
            return a.whole ? wholeValue(a.integer < 0 ? -Wide{a.integer} : Wide{a.integer})
                           : realValue(std::fabs(x));
        case DiceFunction::Ceil:
            return a.whole ? a : wholeOf(std::ceil(x));
        case DiceFunction::Floor:
            return a.whole ? a : wholeOf(std::floor(x));
        case DiceFunction::Round:
            return a.whole ? a : wholeOf(std::round(x));
        case DiceFunction::Sign:
            return wholeValue(x > 0 ? 1 : x < 0 ? -1 : 0);
        case DiceFunction::Sqrt:
            return realValue(std::sqrt(x));
        case DiceFunction::Exp:
            return realValue(std::exp(x));
        case DiceFunction::Log:
            return realValue(std::log(x));
        case DiceFunction::Sin:
            return realValue(std::sin(x));
        case DiceFunction::Cos:
            return realValue(std::cos(x));
        case DiceFunction::Tan:
            return realValue(std::tan(x));
        case DiceFunction::Max:
        case DiceFunction::Min: {
            const bool highest = function == DiceFunction::Max;
            if (whole && a.whole && b.whole) {
                return highest ? (a.integer >= b.integer ? a : b)
                               : (a.integer <= b.integer ? a : b);
            }
            const double y = realOf(b);
            if (std::isnan(x) || std::isnan(y)) {
                return realValue(std::nan(""));
            }
            return realValue(highest ? std::max(x, y) : std::min(x, y));
        }
        case DiceFunction::Pow:
            return applyOperator(DiceNode::Kind::Power, whole, a, b);
    }
    return realValue(std::nan(""));
}

// The order of non-whole values: by value, -0 before 0, NaN last; equal when the same.
bool realBefore(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return !std::isnan(a) && std::isnan(b);
    }
    return a < b || (a == b && std::signbit(a) && !std::signbit(b));
}

bool realSame(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// The odds of one node: a whole one's on a lattice (sums) or at scattered points (products,
// powers), another's at its double values.
template <typename Weight>
struct NodeOdds {
    bool whole = true;
    bool dense = true;
    Distribution<Weight> lattice;                  // whole and dense
    std::vector<std::pair<Wide, Weight>> points;   // whole, not dense: in order
    std::vector<std::pair<double, Weight>> reals;  // not whole: in realBefore's order

    // The least and greatest whole values that can come up (whole only).
    Wide lowest() const { return dense ? lattice.lowest : points.front().first; }
    Wide highest() const { return dense ? lattice.highest : points.back().first; }
    // How many values are held.
    std::size_t size() const {
        return !whole ? reals.size() : dense ? lattice.weights.size() : points.size();
    }
    // Calls each(value, weight) for every value held with a weight.
    template <typename Each>
    void forEach(Each each) const {
        if (!whole) {
            for (const auto& [value, weight] : reals) {
                each(realValue(value), weight);
            }
        } else if (!dense) {
            for (const auto& [value, weight] : points) {
                each(wholeValue(value), weight);
            }
        } else {
            for (std::size_t index = 0; index < lattice.weights.size(); ++index) {
                if (lattice.weights[index] != Weight{0}) {
                    each(wholeValue(lattice.valueAt(index)), lattice.weights[index]);
                }
            }
        }
    }
};

// The odds of a whole node on a lattice.
template <typename Weight>
NodeOdds<Weight> latticeOdds(Distribution<Weight> lattice) {
    NodeOdds<Weight> odds;
    odds.lattice = std::move(lattice);
    return odds;
}

// Whole values and their weights, in any order and repeated, as odds: on a lattice where
// that is not much wider than the values, else at points.
template <typename Weight>
NodeOdds<Weight> wholeOdds(std::vector<std::pair<Wide, Weight>> values, Work& work) {
    work.charge(static_cast<double>(values.size()) *
                std::log2(static_cast<double>(values.size()) + 2));
    std::sort(values.begin(), values.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<Wide, Weight>> merged;
    for (const auto& [value, weight] : values) {
        if (!merged.empty() && merged.back().first == value) {
            merged.back().second += weight;
        } else {
            merged.emplace_back(value, weight);
        }
    }
    NodeOdds<Weight> odds;
    Wide step = 0;
    for (const auto& [value, weight] : merged) {
        step = gcd(step, value - merged.front().first);
    }
    step = step == 0 ? 1 : step;
    const Wide span = (merged.back().first - merged.front().first) / step + 1;
    if (span <= static_cast<Wide>(merged.size()) * 4 + 64) {
        odds.lattice = {merged.front().first, step,
                        std::vector<Weight>(static_cast<std::size_t>(span), Weight{0}),
                        merged.front().first, merged.back().first};
        for (const auto& [value, weight] : merged) {
            odds.lattice.weights[static_cast<std::size_t>((value - merged.front().first) / step)] =
                weight;
        }
    } else {
        odds.dense = false;
        odds.points = std::move(merged);
    }
    return odds;
}

// Values that are not whole and their weights, in any order and repeated, as odds.
template <typename Weight>
NodeOdds<Weight> realOdds(std::vector<std::pair<double, Weight>> values, Work& work) {
    work.charge(static_cast<double>(values.size()) *
                std::log2(static_cast<double>(values.size()) + 2));
    std::sort(values.begin(), values.end(),
              [](const auto& a, const auto& b) { return realBefore(a.first, b.first); });
    NodeOdds<Weight> odds;
    odds.whole = false;
    for (const auto& [value, weight] : values) {
        if (!odds.reals.empty() && realSame(odds.reals.back().first, value)) {
            odds.reals.back().second += weight;
        } else {
            odds.reals.emplace_back(std::isnan(value) ? std::nan("") : value, weight);
        }
    }
    return odds;
}

// Collects values with weights into whole or non-whole odds.
template <typename Weight>
class Collected {
  public:
    explicit Collected(bool whole) : whole_(whole) {}
    void add(const DiceValue& value, Weight weight) {
        if (whole_) {
            wholes_.emplace_back(value.integer, weight);
            compactOnce(
                wholes_, [](Wide a, Wide b) { return a < b; },
                [](Wide a, Wide b) { return a == b; });
        } else {
            reals_.emplace_back(value.asReal(), weight);
            compactOnce(reals_, realBefore, realSame);
        }
    }
    NodeOdds<Weight> odds(Work& work) {
        return whole_ ? wholeOdds(std::move(wholes_), work) : realOdds(std::move(reals_), work);
    }

  private:
    // Values in the millions are merged as they come, to hold no more than the distinct ones
    // and a million more.
    template <typename Value, typename Before, typename Same>
    void compactOnce(std::vector<std::pair<Value, Weight>>& values, Before before, Same same) {
        if (values.size() < compacted_ + (std::size_t{1} << 20)) {
            return;
        }
        std::sort(values.begin(), values.end(),
                  [&](const auto& a, const auto& b) { return before(a.first, b.first); });
        std::size_t kept = 0;
        for (std::size_t index = 0; index < values.size(); ++index) {
            if (kept > 0 && same(values[kept - 1].first, values[index].first)) {
                values[kept - 1].second += values[index].second;
            } else {
                values[kept++] = values[index];
            }
        }
        values.resize(kept);
        compacted_ = kept;
    }

    bool whole_;
    std::size_t compacted_ = 0;
    std::vector<std::pair<Wide, Weight>> wholes_;
    std::vector<std::pair<double, Weight>> reals_;
};

// f of a's values.
template <typename Weight, typename F>
NodeOdds<Weight> mappedOdds(const NodeOdds<Weight>& a, bool whole, F f, Work& work) {
    work.charge(static_cast<double>(a.size()));
    Collected<Weight> out(whole);
    a.forEach([&](const DiceValue& value, Weight weight) { out.add(f(value), weight); });
    NodeOdds<Weight> odds = out.odds(work);
    if (whole && a.whole && a.dense && odds.dense) {
        // Keep the extremes of a trimmed die, as far as f is monotone there.
        const Wide low = f(wholeValue(a.lowest())).integer;
        const Wide high = f(wholeValue(a.highest())).integer;
        odds.lattice.lowest = std::min({odds.lattice.lowest, low, high});
        odds.lattice.highest = std::max({odds.lattice.highest, low, high});
    }
    return odds;
}

// f of independent values of a and b.
template <typename Weight, typename F>
NodeOdds<Weight> pairedOdds(const NodeOdds<Weight>& a, const NodeOdds<Weight>& b, bool whole, F f,
                            Work& work) {
    // Each pair is ordered among the others: a few dozen multiply-adds' time.
    work.charge(24 * static_cast<double>(a.size()) * static_cast<double>(b.size()));
    Collected<Weight> out(whole);
    a.forEach([&](const DiceValue& x, Weight wx) {
        attendToSignals();
        b.forEach([&](const DiceValue& y, Weight wy) { out.add(f(x, y), wx * wy); });
    });
    NodeOdds<Weight> odds = out.odds(work);
    if (whole && a.whole && b.whole && odds.dense) {
        // The corners of the extremes are values too (those of trimmed dice).
        for (const Wide x : {a.lowest(), a.highest()}) {
            for (const Wide y : {b.lowest(), b.highest()}) {
                const Wide corner = f(wholeValue(x), wholeValue(y)).integer;
                odds.lattice.lowest = std::min(odds.lattice.lowest, corner);
                odds.lattice.highest = std::max(odds.lattice.highest, corner);
            }
        }
    }
    return odds;
}

// The kept ranks, counted from the highest, of n dice (or parts) under keeps: those every
// rule keeps, [first, end).
std::pair<std::uint64_t, std::uint64_t> keptFromHighest(const std::vector<DiceKeep>& keeps,
                                                        std::uint64_t n) {
    const auto [from, to] = keptRanks(keeps, n);
    return {n - to, std::max(n - to, n - from)};
}

// The sum of contribution(value) over the dice in ranks [first, end) from the highest of
// count independent dice of unit: the dice that show each value in turn from the highest,
// and how many of them fall in the ranks. contribution is whole; the result is on step 1.
template <typename Weight, typename Contribution>
Distribution<Weight> rankedDice(const Distribution<Weight>& unit, std::uint64_t count,
                                std::uint64_t first, std::uint64_t end, Contribution contribution,
                                Work& work) {
    Weight all{1};
    const Weight each = total(unit);
    if (end <= first) {
        for (std::uint64_t die = 0; die < count; ++die) {
            all *= each;
        }
        return single<Weight>(0, all);
    }
    std::vector<std::size_t> order;
    Wide lowestPart = 0, highestPart = 0;
    for (std::size_t index = unit.weights.size(); index-- > 0;) {
        if (unit.weights[index] != Weight{0}) {
            order.push_back(index);
            const Wide part = contribution(unit.valueAt(index));
            lowestPart = order.size() == 1 ? part : std::min(lowestPart, part);
            highestPart = order.size() == 1 ? part : std::max(highestPart, part);
        }
    }
    // Ranks nearer the lowest are counted from there: fewer dice to follow.
    if (count - first < end) {
        std::reverse(order.begin(), order.end());
        const std::uint64_t fromLowest = count - end;
        end = count - first;
        first = fromLowest;
    }
    const std::size_t values = order.size();
    const auto dice = static_cast<std::size_t>(count);
    const auto keep = static_cast<std::size_t>(end);
    const auto kept = static_cast<Wide>(end - first);
    if (dice > mostKeptDice) {
        work.refuse();
    }
    // Partial sums lie between these: [least, greatest] of up to kept parts.
    const Wide least = std::min<Wide>(0, kept * lowestPart);
    const Wide greatest = std::max<Wide>(0, kept * highestPart);
    const auto sums = static_cast<std::size_t>(greatest - least) + 1;
    work.charge(static_cast<double>(values) * static_cast<double>(keep) *
                static_cast<double>(sums) * static_cast<double>(dice + 1));
    work.charge(static_cast<double>(dice) * static_cast<double>(dice) / 2);
    // binomial[n][c]: ways to choose c of the count - n dice still unassigned, for n < end.
    std::vector<std::vector<Weight>> binomial(keep);
    std::vector<Weight> row{Weight{1}};
    for (std::size_t a = 0;; ++a) {
        if (a + keep > dice) {
            binomial[dice - a] = row;
        }
        if (a == dice) {
            break;
        }
        std::vector<Weight> longer(a + 2, Weight{1});
        for (std::size_t c = 1; c <= a; ++c) {
            longer[c] = row[c - 1] + row[c];
        }
        row = std::move(longer);
    }
    // ways[n][s]: weight of the n highest dice assigned so far, their kept parts adding up
    // to least + s.
    std::vector<std::vector<Weight>> ways(keep, std::vector<Weight>(sums, Weight{0}));
    ways[0][static_cast<std::size_t>(-least)] = Weight{1};
    std::vector<Weight> done(sums, Weight{0});
    Weight rest = each;
    for (const std::size_t index : order) {
        const Weight weight = unit.weights[index];
        const Wide part = contribution(unit.valueAt(index));
        rest -= weight;
        std::vector<Weight> weightPower(dice + 1, Weight{1}), restPower(dice + 1, Weight{1});
        for (std::size_t c = 1; c <= dice; ++c) {
            weightPower[c] = weightPower[c - 1] * weight;
            restPower[c] = restPower[c - 1] * rest;
        }
        std::vector<std::vector<Weight>> next(keep, std::vector<Weight>(sums, Weight{0}));
        for (std::size_t n = 0; n < keep; ++n) {
            const std::size_t left = dice - n;
            for (std::size_t sum = 0; sum < sums; ++sum) {
                const Weight here = ways[n][sum];
                if (here == Weight{0}) {
                    continue;
                }
                for (std::size_t c = 0; c <= left; ++c) {
                    const std::size_t assigned = n + c;
                    // Ranks n to assigned - 1 show this value; those in [first, end) count.
                    const std::size_t from = std::max<std::size_t>(n, first);
                    const std::size_t to = std::min(assigned, keep);
                    const Wide counted = to > from ? static_cast<Wide>(to - from) : 0;
                    const auto at =
                        static_cast<std::size_t>(static_cast<Wide>(sum) + counted * part);
                    const Weight step = binomial[n][c] * weightPower[c];
                    if (assigned < keep) {
                        next[assigned][at] += here * step;
                    } else {
                        done[at] += here * step * restPower[dice - assigned];
                    }
                }
            }
        }
        ways = std::move(next);
    }
    Distribution<Weight> out{least, 1, std::move(done), least, greatest};
    // The extremes: every kept die at the lowest or highest part, the ends of a trimmed die
    // included.
    for (const Wide extreme : {unit.lowest, unit.highest}) {
        lowestPart = std::min(lowestPart, contribution(extreme));
        highestPart = std::max(highestPart, contribution(extreme));
    }
    out.lowest = kept * lowestPart;
    out.highest = kept * highestPart;
    return out;
}

// One roll of a die of node, count and sides given, clamped by min and max, as weights over
// the faces: counts of ways.
template <typename Weight>
Distribution<Weight> clampedRoll(const DiceNode& node, Wide sides, Work& work) {
    Distribution<Weight> roll;
    switch (node.faces) {
        case DiceFaces::Numbered:
            work.charge(static_cast<double>(sides));
            roll = {1, 1,     std::vector<Weight>(static_cast<std::size_t>(sides), Weight{1}),
                    1, sides, true};
            break;
        case DiceFaces::Fudge:
            roll = {-1, 1, {Weight{1}, Weight{1}, Weight{1}}, -1, 1, true};
            break;
        case DiceFaces::FudgeOne:
            roll = {-1, 1, {Weight{1}, Weight{4}, Weight{1}}, -1, 1, true};
            break;
    }
    const DiceModifiers& modifiers = node.modifiers;
    if (modifiers.least || modifiers.most) {
        const auto clamp = [&](Wide face) {
            face = modifiers.least ? std::max<Wide>(face, *modifiers.least) : face;
            return modifiers.most ? std::min<Wide>(face, *modifiers.most) : face;
        };
        roll = mapped(roll, clamp, everyFace);
    }
    return roll;
}

// The chances of the face a roll stands on, rolled again while it meets again (limit times
// at most): the face of roll, its chances out of its total.
Distribution<Chance> rolledAgain(const Distribution<Chance>& roll, int limit,
                                 const std::function<bool(Wide)>& again) {
    const Chance all = total(roll);
    Chance rerolled = 0;
    for (std::size_t index = 0; index < roll.weights.size(); ++index) {
        rerolled += again(roll.valueAt(index)) ? roll.weights[index] / all : 0;
    }
    // A face that is rolled again stands only when every roll before it was rolled again too;
    // any other stands at the first roll, or after rerolled ones.
    Chance stands = 0;
    Chance allAgain = 1;
    for (int rolls = 0; rolls <= limit; ++rolls) {
        stands += allAgain;
        allAgain *= rerolled;
    }
    allAgain /= rerolled == 0 ? 1 : rerolled;
    Distribution<Chance> out = roll;
    out.mirrored = false;
    for (std::size_t index = 0; index < roll.weights.size(); ++index) {
        out.weights[index] =
            roll.weights[index] / all * (again(roll.valueAt(index)) ? allAgain : stands);
    }
    return out;
}

// One roll of a die of node with its rerolls, in chances.
Distribution<Chance> standingRoll(const DiceNode& node, Wide sides, Work& work) {
    Distribution<Chance> roll = clampedRoll<Chance>(node, sides, work);
    const DiceModifiers& modifiers = node.modifiers;
    if (!modifiers.reroll) {
        const Chance all = total(roll);
        for (Chance& weight : roll.weights) {
            weight /= all;
        }
        return roll;
    }
    return rolledAgain(roll, modifiers.rerollOnce ? 1 : mostRerolls,
                       [&](Wide face) { return meetsTest(*modifiers.reroll, face); });
}

// One die of node with its explosions: its value, or with scored the sum of its rolls'
// scores; the first roll counts its face, every later one its face less one when
// penetrating.
Distribution<Chance> explodedDie(const DiceNode& node, const Distribution<Chance>& roll,
                                 bool scored, Ends& grows, Work& work) {
    const DiceModifiers& modifiers = node.modifiers;
    const Wide less = modifiers.penetrating ? 1 : 0;
    const auto firstValue = [&](Wide face) { return scored ? scoreUnder(modifiers, face) : face; };
    const auto laterValue = [&](Wide face) {
        return scored ? scoreUnder(modifiers, face - less) : face - less;
    };
    const auto explodes = [&](Wide face) { return meetsTest(modifiers.explodeOn, face); };
    const auto stops = [&](Wide face) { return !explodes(face); };
    const Distribution<Chance> firstLast = mapped(roll, firstValue, stops);
    const Distribution<Chance> firstAgain = mapped(roll, firstValue, explodes);
    const Distribution<Chance> last = mapped(roll, laterValue, stops);
    const Distribution<Chance> again = mapped(roll, laterValue, explodes);
    const Distribution<Chance> anyRoll = mapped(roll, laterValue, everyFace);
    Ends ends = growingEnds(again);
    if (!firstAgain.weights.empty()) {
        ends.low = ends.low || firstAgain.lowest < 0;
        ends.high = ends.high || firstAgain.highest > 0;
    }
    // The first roll, then up to mostExplosions rolls that explode and one that stops, or
    // any at the limit; the chain of exploding rolls followed until what is left of it is
    // negligible, its lowest and highest values to the end.
    Distribution<Chance> die{0, 1, {}, 0, 0};
    bool ended = false;
    const auto end = [&](const Distribution<Chance>& chain, Wide chainLowest, Wide chainHighest,
                         const Distribution<Chance>& stop) {
        if (stop.weights.empty()) {
            return;
        }
        if (!chain.weights.empty()) {
            addInto(die, convolve(chain, stop, work), work);
        }
        die.lowest =
            ended ? std::min(die.lowest, chainLowest + stop.lowest) : chainLowest + stop.lowest;
        die.highest = ended ? std::max(die.highest, chainHighest + stop.highest)
                            : chainHighest + stop.highest;
        ended = true;
    };
    end(single<Chance>(0, 1), 0, 0, firstLast);
    if (!firstAgain.weights.empty()) {
        Distribution<Chance> chain = firstAgain;
        Wide chainLowest = firstAgain.lowest, chainHighest = firstAgain.highest;
        for (int explosions = 1; explosions <= mostExplosions; ++explosions) {
            end(chain, chainLowest, chainHighest, explosions < mostExplosions ? last : anyRoll);
            if (explosions == mostExplosions || again.weights.empty()) {
                break;
            }
            chainLowest += again.lowest;
            chainHighest += again.highest;
            if (!chain.weights.empty()) {
                chain = convolve(std::move(chain), again, work);
                trim(chain, ends);
                if (total(chain) < negligible) {
                    chain.weights.clear();
                }
            }
        }
    }
    grows = ends;
    return die;
}

// The kept rolls of count exploding dice of node each roll a die of its own, where every
// exploding face is above every other (or below): of every number of exploding rolls in all,
// those take the highest ranks (or the lowest) whatever they show, and the count rolls that
// stopped the rest. Nothing where the faces are mixed.
std::optional<Distribution<Chance>> keptExplodingRolls(const DiceNode& node,
                                                       const Distribution<Chance>& roll,
                                                       std::uint64_t count, Work& work) {
    const DiceModifiers& modifiers = node.modifiers;
    if (count > mostKeptDice) {
        work.refuse();
    }
    const auto explodes = [&](Wide face) { return meetsTest(modifiers.explodeOn, face); };
    Chance again = 0;
    for (std::size_t index = 0; index < roll.weights.size(); ++index) {
        again += explodes(roll.valueAt(index)) ? roll.weights[index] : 0;
    }
    const bool scored = counts(modifiers);
    const auto part = [&](Wide face) { return scored ? scoreUnder(modifiers, face) : face; };
    const Chance meanRolls = static_cast<Chance>(count) * again / (1 - again);
    // The most a roll can add, on every roll of the most there can be: every die at its
    // limit of explosions, its last roll too at the highest face.
    const auto withHighest = [&](Distribution<Chance> kept) {
        Wide most = 0;
        for (std::size_t index = 0; index < roll.weights.size(); ++index) {
            most =
                index == 0 ? part(roll.valueAt(index)) : std::max(most, part(roll.valueAt(index)));
        }
        const auto [first, end] = keptFromHighest(
            modifiers.keeps, count * (static_cast<std::uint64_t>(mostExplosions) + 1));
        kept.highest = std::max(kept.highest, static_cast<Wide>(end - first) * most);
        return kept;
    };
    Distribution<Chance> out{0, 1, {}, 0, 0};
    bool started = false;
    const auto addPart = [&](Distribution<Chance> part, Chance chance) {
        for (Chance& weight : part.weights) {
            weight *= chance;
        }
        addInto(out, part, work);
        out.lowest = started ? std::min(out.lowest, part.lowest) : part.lowest;
        out.highest = started ? std::max(out.highest, part.highest) : part.highest;
        started = true;
    };
    Wide highestStop = 0, lowestStop = 0, highestAgain = 0, lowestAgain = 0;
    bool anyStop = false, anyAgain = false;
    for (std::size_t index = 0; index < roll.weights.size(); ++index) {
        if (roll.weights[index] != 0) {
            const Wide face = roll.valueAt(index);
            if (explodes(face)) {
                lowestAgain = anyAgain ? std::min(lowestAgain, face) : face;
                highestAgain = anyAgain ? std::max(highestAgain, face) : face;
                anyAgain = true;
            } else {
                lowestStop = anyStop ? std::min(lowestStop, face) : face;
                highestStop = anyStop ? std::max(highestStop, face) : face;
                anyStop = true;
            }
        }
    }
    if (anyAgain && anyStop && (lowestAgain > highestStop || highestAgain < lowestStop)) {
        const bool againOnTop = lowestAgain > highestStop;
        Distribution<Chance> againRoll = mapped(
            roll, [](Wide face) { return face; }, explodes);
        Distribution<Chance> stopRoll = mapped(
            roll, [](Wide face) { return face; }, [&](Wide face) { return !explodes(face); });
        for (Chance& weight : againRoll.weights) {
            weight /= again;
        }
        for (Chance& weight : stopRoll.weights) {
            weight /= 1 - again;
        }
        std::map<std::pair<std::uint64_t, std::uint64_t>, Distribution<Chance>> stopParts;
        Chance chanceOfRolls = std::pow(1 - again, static_cast<Chance>(count));
        const std::uint64_t mostRolls = count * mostExplosions;
        for (std::uint64_t rolls = 0; rolls <= mostRolls; ++rolls) {
            if (rolls > 0) {
                chanceOfRolls *=
                    again * static_cast<Chance>(rolls + count - 1) / static_cast<Chance>(rolls);
            }
            if (chanceOfRolls < negligible) {
                if (static_cast<Chance>(rolls) > meanRolls) {
                    break;
                }
                continue;
            }
            const auto [first, end] = keptFromHighest(modifiers.keeps, rolls + count);
            const std::uint64_t topSize = againOnTop ? rolls : count;
            // The ranks of each pool, from its own highest.
            const auto within = [](std::uint64_t from, std::uint64_t to, std::uint64_t offset,
                                   std::uint64_t size) {
                const std::uint64_t a = std::clamp(from, offset, offset + size) - offset;
                const std::uint64_t b = std::clamp(to, offset, offset + size) - offset;
                return std::pair{a, std::max(a, b)};
            };
            const auto [topFirst, topEnd] = within(first, end, 0, topSize);
            const auto [bottomFirst, bottomEnd] =
                within(first, end, topSize, rolls + count - topSize);
            const auto partOf = [&](const Distribution<Chance>& unit, std::uint64_t size,
                                    std::uint64_t from, std::uint64_t to) {
                if (size == 0) {
                    return single<Chance>(0, 1);
                }
                return rankedDice(unit, size, from, to, part, work);
            };
            Distribution<Chance> againPart = againOnTop
                                                 ? partOf(againRoll, rolls, topFirst, topEnd)
                                                 : partOf(againRoll, rolls, bottomFirst, bottomEnd);
            const std::pair<std::uint64_t, std::uint64_t> stopRanks =
                againOnTop ? std::pair{bottomFirst, bottomEnd} : std::pair{topFirst, topEnd};
            auto found = stopParts.find(stopRanks);
            if (found == stopParts.end()) {
                found = stopParts
                            .emplace(stopRanks,
                                     partOf(stopRoll, count, stopRanks.first, stopRanks.second))
                            .first;
            }
            addPart(convolve(againPart, found->second, work), chanceOfRolls);
        }
        return withHighest(out);
    }
    return std::nullopt;
}

// The odds of a group of dice of node followed roll by roll, for the forms no shortcut
// covers: unique dice (each face must stand alone, explosions' rolls too), and penetrating
// dice each a die of its own that are kept or dropped. The state after each die: the faces
// that stand so far (for unique dice) and the dice's values (sorted, for keeps) or their sum.
Distribution<Chance> rolledInTurn(const DiceNode& node, const Distribution<Chance>& roll,
                                  std::uint64_t count, Wide sides, Work& work) {
    // A roll again to be unique is a clamped roll, without the reroll test.
    Distribution<Chance> clamped = clampedRoll<Chance>(node, sides, work);
    const Chance faces = total(clamped);
    for (Chance& weight : clamped.weights) {
        weight /= faces;
    }
    const DiceModifiers& modifiers = node.modifiers;
    const bool unique = modifiers.unique;
    const bool kept = !modifiers.keeps.empty();
    const bool scored = counts(modifiers);
    const bool exploding = modifiers.explosion == DiceModifiers::Explosion::Exploding;
    const bool compounding = modifiers.explosion == DiceModifiers::Explosion::Compounding;
    const int limit = modifiers.uniqueOnce ? 1 : mostRerolls;
    const auto part = [&](Wide value) { return scored ? scoreUnder(modifiers, value) : value; };
    // Keeps of the highest only need the highest dice so far (and of the lowest, the lowest).
    std::optional<std::uint64_t> highest, lowest;
    bool fromTop = true, fromBottom = true;
    for (const DiceKeep& keep : modifiers.keeps) {
        fromTop = fromTop && (keep.rule == DiceKeep::Rule::KeepHighest ||
                              keep.rule == DiceKeep::Rule::DropHighest);
        fromBottom = fromBottom && (keep.rule == DiceKeep::Rule::KeepLowest ||
                                    keep.rule == DiceKeep::Rule::DropLowest);
        if (keep.rule == DiceKeep::Rule::KeepHighest) {
            highest = std::min(highest.value_or(keep.count), keep.count);
        }
        if (keep.rule == DiceKeep::Rule::KeepLowest) {
            lowest = std::min(lowest.value_or(keep.count), keep.count);
        }
    }
    // faces, then the dice (or their sum, alone).
    using State = std::pair<std::vector<Wide>, std::vector<Wide>>;
    const auto addDie = [&](State& state, Wide value) {
        if (kept) {
            auto& dice = state.second;
            dice.insert(std::upper_bound(dice.begin(), dice.end(), value, std::greater<>()), value);
            if (fromTop && highest && dice.size() > *highest) {
                dice.pop_back();
            }
            if (fromBottom && lowest && dice.size() > *lowest) {
                dice.erase(dice.begin());
            }
        } else {
            state.second[0] += part(value);
        }
    };
    std::map<State, Chance> states{{{{}, {kept ? std::vector<Wide>{} : std::vector<Wide>{0}}}, 1}};
    for (std::uint64_t die = 0; die < count; ++die) {
        std::map<State, Chance> finished;
        // The rolls of this die so far: the state, and the compounded total.
        std::map<std::pair<State, Wide>, Chance> rolling;
        for (auto& [state, weight] : states) {
            rolling[{state, 0}] += weight;
        }
        for (int explosions = 0; !rolling.empty(); ++explosions) {
            std::map<std::pair<State, Wide>, Chance> next;
            for (const auto& [at, weight] : rolling) {
                const State& state = at.first;
                const Wide total = at.second;
                const auto taken = [&](Wide face) {
                    return (!modifiers.uniqueOn || meetsTest(*modifiers.uniqueOn, face)) &&
                           std::binary_search(state.first.begin(), state.first.end(), face);
                };
                Distribution<Chance> stands = roll;
                if (unique) {
                    // The first roll, then up to limit clamped ones while the face is taken.
                    Chance first = 0;
                    for (std::size_t index = 0; index < roll.weights.size(); ++index) {
                        first += taken(roll.valueAt(index)) ? roll.weights[index] : 0;
                    }
                    const Distribution<Chance> again = rolledAgain(clamped, limit - 1, taken);
                    for (std::size_t index = 0; index < stands.weights.size(); ++index) {
                        const Wide face = stands.valueAt(index);
                        stands.weights[index] =
                            (taken(face) ? 0 : roll.weights[index]) + first * again.weights[index];
                    }
                }
                // Each step copies and orders a state: a few dozen multiply-adds' time.
                work.charge(32 * static_cast<double>(stands.weights.size()) *
                            static_cast<double>(state.first.size() + state.second.size() + 1));
                for (std::size_t index = 0; index < stands.weights.size(); ++index) {
                    const Chance chance = weight * stands.weights[index];
                    // A chain of explosions is followed until what is left of it is negligible.
                    if (chance == 0 || (explosions > 0 && chance < negligible)) {
                        continue;
                    }
                    const Wide face = stands.valueAt(index);
                    State more = state;
                    if (unique) {
                        more.first.insert(
                            std::upper_bound(more.first.begin(), more.first.end(), face), face);
                    }
                    const Wide value = face - (modifiers.penetrating && explosions > 0 ? 1 : 0);
                    const bool again = modifiers.explosion != DiceModifiers::Explosion::None &&
                                       meetsTest(modifiers.explodeOn, face) &&
                                       explosions < mostExplosions;
                    if (exploding || !again) {
                        addDie(more, compounding ? total + value : value);
                    }
                    if (again) {
                        next[{std::move(more), exploding ? 0 : total + value}] += chance;
                    } else {
                        finished[std::move(more)] += chance;
                    }
                }
            }
            rolling = std::move(next);
        }
        states = std::move(finished);
    }
    std::vector<std::pair<Wide, Chance>> values;
    for (const auto& [state, weight] : states) {
        Wide sum = kept ? 0 : state.second[0];
        if (kept) {
            const auto [first, end] = keptFromHighest(modifiers.keeps, state.second.size());
            for (std::uint64_t rank = first; rank < end; ++rank) {
                sum += part(state.second[rank]);
            }
        }
        values.emplace_back(sum, weight);
    }
    NodeOdds<Chance> odds = wholeOdds(std::move(values), work);
    if (!odds.dense) {
        work.refuse();
    }
    return odds.lattice;
}

// The value of a group of dice of node, count and sides given.
template <typename Weight>
Distribution<Weight> groupOfDice(const DiceNode& node, std::uint64_t count, Wide sides,
                                 Work& work) {
    const DiceModifiers& modifiers = node.modifiers;
    const bool scored = counts(modifiers);
    const bool kept = !modifiers.keeps.empty();
    const auto part = [&](Wide value) { return scored ? scoreUnder(modifiers, value) : value; };
    if constexpr (std::is_same_v<Weight, Chance>) {
        const Distribution<Chance> roll = standingRoll(node, sides, work);
        if (modifiers.unique) {
            return rolledInTurn(node, roll, count, sides, work);
        }
        switch (modifiers.explosion) {
            case DiceModifiers::Explosion::None:
                if (kept) {
                    const auto [first, end] = keptFromHighest(modifiers.keeps, count);
                    return rankedDice(roll, count, first, end, part, work);
                }
                return power(scored ? mapped(roll, part, everyFace) : roll, count, work,
                             Ends{false, false});
            case DiceModifiers::Explosion::Compounding: {
                Ends grows;
                const Distribution<Chance> die = explodedDie(node, roll, false, grows, work);
                if (kept) {
                    const auto [first, end] = keptFromHighest(modifiers.keeps, count);
                    return rankedDice(die, count, first, end, part, work);
                }
                if (scored) {
                    return power(mapped(die, part, everyFace), count, work, Ends{false, false});
                }
                return power(die, count, work, grows);
            }
            case DiceModifiers::Explosion::Exploding: {
                if (kept) {
                    if (!modifiers.penetrating) {
                        if (auto split = keptExplodingRolls(node, roll, count, work)) {
                            return *split;
                        }
                    }
                    return rolledInTurn(node, roll, count, sides, work);
                }
                Ends grows;
                const Distribution<Chance> die = explodedDie(node, roll, scored, grows, work);
                return power(die, count, work, grows);
            }
        }
        return {};
    } else {
        const Distribution<Weight> roll = clampedRoll<Weight>(node, sides, work);
        if (kept) {
            const auto [first, end] = keptFromHighest(modifiers.keeps, count);
            return rankedDice(roll, count, first, end, part, work);
        }
        return power(scored ? mapped(roll, part, everyFace) : roll, count, work,
                     Ends{false, false});
    }
}

// One value an item can take: its rank key, what it adds when kept, and its weight.
template <typename Weight>
struct Item {
    long double key;
    long double adds;
    Weight weight;
};

// Ranks independent items (each a list of values) by their keys from the highest, and adds
// up what the items in ranks [first, end) add: the top end items so far are the state.
template <typename Weight>
std::vector<std::pair<long double, Weight>> rankedItems(
    const std::vector<std::vector<Item<Weight>>>& items, std::uint64_t first, std::uint64_t end,
    Work& work) {
    using Top = std::vector<std::pair<long double, long double>>;
    // Of equal keys the earlier ranks higher where the kept ranks reach the highest and not
    // the lowest, else lower: either way the earlier is kept, as the roller keeps it.
    const bool earlierHigher = first == 0 && end < items.size();
    std::map<Top, Weight> states{{{}, Weight{1}}};
    for (const auto& item : items) {
        // Each step copies and orders a state: a dozen multiply-adds' time for each item in it.
        work.charge(16 * static_cast<double>(states.size()) * static_cast<double>(item.size()) *
                    static_cast<double>(end + 2));
        std::map<Top, Weight> next;
        for (const auto& [top, weight] : states) {
            attendToSignals();
            for (const Item<Weight>& atom : item) {
                Top more = top;
                const auto at = std::find_if(more.begin(), more.end(), [&](const auto& ranked) {
                    return earlierHigher ? ranked.first < atom.key : ranked.first <= atom.key;
                });
                more.insert(at, {atom.key, atom.adds});
                if (more.size() > end) {
                    more.pop_back();
                }
                next[std::move(more)] += weight * atom.weight;
            }
        }
        states = std::move(next);
    }
    std::vector<std::pair<long double, Weight>> sums;
    for (const auto& [top, weight] : states) {
        long double sum = 0;
        for (std::size_t rank = first; rank < end && rank < top.size(); ++rank) {
            sum += top[rank].second;
        }
        sums.emplace_back(sum, weight);
    }
    return sums;
}

// The sum of a and b, drawn independently.
template <typename Weight>
NodeOdds<Weight> addedOdds(const NodeOdds<Weight>& a, const NodeOdds<Weight>& b, bool whole,
                           Work& work) {
    if (whole && a.whole && b.whole && a.dense && b.dense) {
        return latticeOdds(convolve(a.lattice, b.lattice, work));
    }
    return pairedOdds(
        a, b, whole,
        [whole](const DiceValue& x, const DiceValue& y) {
            return applyOperator(DiceNode::Kind::Add, whole, x, y);
        },
        work);
}

template <typename Weight>
NodeOdds<Weight> nodeOdds(const DiceNode& node, Work& work);

// Whether node rolls dice.
bool rolls(const DiceNode& node) {
    return node.kind == DiceNode::Kind::Dice ||
           std::any_of(node.operands.begin(), node.operands.end(), rolls);
}

// Whether a node's dice explode.
bool explodes(const DiceNode& node) {
    ensureStackRoom();
    return (node.kind == DiceNode::Kind::Dice &&
            node.modifiers.explosion != DiceModifiers::Explosion::None) ||
           std::any_of(node.operands.begin(), node.operands.end(),
                       [](const DiceNode& operand) { return explodes(operand); });
}

// The one value of a node that rolls no dice.
Wide constantOf(const DiceNode& node, Work& work) {
    const NodeOdds<Chance> odds = nodeOdds<Chance>(node, work);
    return odds.lowest();
}

// A group of dice: every count and sides it can have, each group's odds weighted by their
// chance.
template <typename Weight>
NodeOdds<Weight> diceOdds(const DiceNode& node, Work& work) {
    const NodeOdds<Weight> count = nodeOdds<Weight>(node.operands[0], work);
    NodeOdds<Weight> sides =
        latticeOdds(single<Weight>(node.faces == DiceFaces::Numbered ? 0 : 3, Weight{1}));
    if (node.operands.size() > 1) {
        sides = nodeOdds<Weight>(node.operands[1], work);
    }
    if (count.size() == 1 && sides.size() == 1) {
        Weight weight{1};
        Wide n = 0, s = 0;
        count.forEach([&](const DiceValue& value, Weight w) {
            n = value.integer;
            weight = w;
        });
        sides.forEach([&](const DiceValue& value, Weight w) {
            s = value.integer;
            weight *= w;
        });
        Distribution<Weight> group =
            groupOfDice<Weight>(node, static_cast<std::uint64_t>(n), s, work);
        if (weight != Weight{1}) {
            for (Weight& each : group.weights) {
                each *= weight;
            }
        }
        return latticeOdds(std::move(group));
    }
    // A count or sides that is rolled: chances only (see countable).
    std::vector<std::pair<Wide, Weight>> values;
    Wide lowest = 0, highest = 0;
    bool any = false;
    count.forEach([&](const DiceValue& n, Weight wn) {
        sides.forEach([&](const DiceValue& s, Weight ws) {
            const Distribution<Weight> group =
                groupOfDice<Weight>(node, static_cast<std::uint64_t>(n.integer), s.integer, work);
            work.charge(static_cast<double>(group.weights.size()));
            for (std::size_t index = 0; index < group.weights.size(); ++index) {
                if (group.weights[index] != Weight{0}) {
                    values.emplace_back(group.valueAt(index), group.weights[index] * wn * ws);
                }
            }
            lowest = any ? std::min(lowest, group.lowest) : group.lowest;
            highest = any ? std::max(highest, group.highest) : group.highest;
            any = true;
        });
    });
    NodeOdds<Weight> odds = wholeOdds(std::move(values), work);
    if (odds.dense) {
        odds.lattice.lowest = std::min(odds.lattice.lowest, lowest);
        odds.lattice.highest = std::max(odds.lattice.highest, highest);
    }
    return odds;
}

// The dice of a roll group's one part, pooled: each group of dice in it that is added or
// subtracted (sign), and what else is added (rest).
struct PoolTerm {
    const DiceNode* dice;
    int sign;
};

void poolTerms(const DiceNode& node, int sign, std::vector<PoolTerm>& terms,
               std::vector<std::pair<const DiceNode*, int>>& rest, Work& work) {
    ensureStackRoom();
    switch (node.kind) {
        case DiceNode::Kind::Add:
        case DiceNode::Kind::Subtract:
            poolTerms(node.operands[0], sign, terms, rest, work);
            poolTerms(node.operands[1], node.kind == DiceNode::Kind::Add ? sign : -sign, terms,
                      rest, work);
            return;
        case DiceNode::Kind::Negate:
            poolTerms(node.operands[0], -sign, terms, rest, work);
            return;
        case DiceNode::Kind::Dice: {
            const DiceModifiers& modifiers = node.modifiers;
            if (!modifiers.keeps.empty() || counts(modifiers) || modifiers.unique ||
                modifiers.explosion == DiceModifiers::Explosion::Exploding ||
                rolls(node.operands[0]) || (node.operands.size() > 1 && rolls(node.operands[1]))) {
                work.unpooled();
            }
            terms.push_back({&node, sign});
            return;
        }
        default:
            if (rolls(node)) {
                work.unpooled();
            }
            rest.emplace_back(&node, sign);
    }
}

// Sums with their weights as whole or non-whole odds.
template <typename Weight>
NodeOdds<Weight> fromSums(const std::vector<std::pair<long double, Weight>>& sums, bool whole,
                          Work& work) {
    Collected<Weight> out(whole);
    for (const auto& [sum, weight] : sums) {
        out.add(whole ? wholeValue(static_cast<Wide>(sum)) : realValue(static_cast<double>(sum)),
                weight);
    }
    return out.odds(work);
}

// The score of each value under a success and failure test.
template <typename Weight>
NodeOdds<Weight> scoredOdds(const NodeOdds<Weight>& odds, const DiceModifiers& modifiers,
                            Work& work) {
    return mappedOdds(
        odds, true,
        [&](const DiceValue& value) {
            return wholeValue(value.whole ? scoreUnder(modifiers, Wide{value.integer})
                                          : scoreUnder(modifiers, value.real));
        },
        work);
}

// A roll group {A, B, ...}.
template <typename Weight>
NodeOdds<Weight> rollGroupOdds(const DiceNode& node, Work& work) {
    const DiceModifiers& modifiers = node.modifiers;
    const bool scored = counts(modifiers);
    if (node.operands.size() == 1) {
        const DiceNode& part = node.operands[0];
        NodeOdds<Weight> value;
        if (modifiers.keeps.empty()) {
            value = nodeOdds<Weight>(part, work);
        } else {
            // The dice of every group in the part ranked together.
            std::vector<PoolTerm> terms;
            std::vector<std::pair<const DiceNode*, int>> rest;
            poolTerms(part, 1, terms, rest, work);
            std::vector<std::vector<Item<Weight>>> items;
            for (const PoolTerm& term : terms) {
                const DiceNode& dice = *term.dice;
                const Wide count = constantOf(dice.operands[0], work);
                const Wide sides =
                    dice.operands.size() > 1 ? constantOf(dice.operands[1], work) : 3;
                Distribution<Weight> die;
                if constexpr (std::is_same_v<Weight, Chance>) {
                    const Distribution<Chance> roll = standingRoll(dice, sides, work);
                    Ends grows;
                    die = dice.modifiers.explosion == DiceModifiers::Explosion::Compounding
                              ? explodedDie(dice, roll, false, grows, work)
                              : roll;
                } else {
                    die = clampedRoll<Weight>(dice, sides, work);
                }
                std::vector<Item<Weight>> atoms;
                for (std::size_t index = 0; index < die.weights.size(); ++index) {
                    if (die.weights[index] != Weight{0}) {
                        const auto face = static_cast<long double>(die.valueAt(index));
                        atoms.push_back({face, face * term.sign, die.weights[index]});
                    }
                }
                for (Wide one = 0; one < count; ++one) {
                    items.push_back(atoms);
                }
            }
            const auto [first, end] = keptFromHighest(modifiers.keeps, items.size());
            value = fromSums(rankedItems(items, first, end, work), true, work);
            for (const auto& [rested, sign] : rest) {
                NodeOdds<Weight> more = nodeOdds<Weight>(*rested, work);
                if (sign < 0) {
                    more = mappedOdds(
                        more, rested->whole,
                        [whole = rested->whole](const DiceValue& x) {
                            return applyOperator(DiceNode::Kind::Negate, whole, x, x);
                        },
                        work);
                }
                value = addedOdds(value, more, node.whole, work);
            }
        }
        return scored ? scoredOdds(value, modifiers, work) : value;
    }
    std::vector<NodeOdds<Weight>> parts;
    for (const DiceNode& part : node.operands) {
        parts.push_back(nodeOdds<Weight>(part, work));
    }
    if (modifiers.keeps.empty()) {
        NodeOdds<Weight> sum = scored ? scoredOdds(parts[0], modifiers, work) : parts[0];
        for (std::size_t index = 1; index < parts.size(); ++index) {
            sum = addedOdds(sum, scored ? scoredOdds(parts[index], modifiers, work) : parts[index],
                            node.whole, work);
        }
        return sum;
    }
    std::vector<std::vector<Item<Weight>>> items;
    for (const NodeOdds<Weight>& part : parts) {
        std::vector<Item<Weight>> atoms;
        part.forEach([&](const DiceValue& value, Weight weight) {
            // What is no number ranks lowest, with -Infinity.
            const auto key = value.whole ? static_cast<long double>(value.integer)
                             : std::isnan(value.real)
                                 ? -std::numeric_limits<long double>::infinity()
                                 : static_cast<long double>(value.real);
            const long double adds =
                !scored ? (value.whole ? static_cast<long double>(value.integer)
                                       : static_cast<long double>(value.real))
                        : static_cast<long double>(value.whole
                                                       ? scoreUnder(modifiers, Wide{value.integer})
                                                       : scoreUnder(modifiers, value.real));
            atoms.push_back({key, adds, weight});
        });
        items.push_back(std::move(atoms));
    }
    const auto [first, end] = keptFromHighest(modifiers.keeps, items.size());
    return fromSums(rankedItems(items, first, end, work), node.whole || scored, work);
}

// The odds of any node.
template <typename Weight>
NodeOdds<Weight> nodeOdds(const DiceNode& node, Work& work) {
    ensureStackRoom();
    using Kind = DiceNode::Kind;
    switch (node.kind) {
        case Kind::Number:
            if (node.whole) {
                return latticeOdds(single<Weight>(node.integer, Weight{1}));
            }
            return realOdds<Weight>({{node.real, Weight{1}}}, work);
        case Kind::Dice:
            return diceOdds<Weight>(node, work);
        case Kind::Group:
            return rollGroupOdds<Weight>(node, work);
        case Kind::Negate: {
            const NodeOdds<Weight> a = nodeOdds<Weight>(node.operands[0], work);
            if (node.whole && a.dense) {
                return latticeOdds(negated(a.lattice));
            }
            return mappedOdds(
                a, node.whole,
                [&](const DiceValue& x) { return applyOperator(Kind::Negate, node.whole, x, x); },
                work);
        }
        case Kind::Add:
        case Kind::Subtract: {
            const NodeOdds<Weight> a = nodeOdds<Weight>(node.operands[0], work);
            const NodeOdds<Weight> b = nodeOdds<Weight>(node.operands[1], work);
            if (node.whole && a.dense && b.dense) {
                return latticeOdds(convolve(
                    a.lattice, node.kind == Kind::Add ? b.lattice : negated(b.lattice), work));
            }
            return pairedOdds(
                a, b, node.whole,
                [&](const DiceValue& x, const DiceValue& y) {
                    return applyOperator(node.kind, node.whole, x, y);
                },
                work);
        }
        case Kind::Function:
            if (node.operands.size() == 1) {
                const NodeOdds<Weight> a = nodeOdds<Weight>(node.operands[0], work);
                return mappedOdds(
                    a, node.whole,
                    [&](const DiceValue& x) {
                        return applyFunction(node.function, node.whole, x, x);
                    },
                    work);
            }
            [[fallthrough]];
        default: {
            const NodeOdds<Weight> a = nodeOdds<Weight>(node.operands[0], work);
            const NodeOdds<Weight> b = nodeOdds<Weight>(node.operands[1], work);
            if (node.kind == Kind::Multiply && node.whole && a.dense && b.dense &&
                (a.lattice.weights.size() == 1 || b.lattice.weights.size() == 1)) {
                // A group times a number (rolldice's 3d6*10): the same lattice, stretched.
                const bool first = b.lattice.weights.size() == 1;
                const Distribution<Weight>& scaled = first ? a.lattice : b.lattice;
                const Distribution<Weight>& by = first ? b.lattice : a.lattice;
                const Wide times = by.least < 0 ? -by.least : by.least;
                Distribution<Weight> out = multiplied(scaled, static_cast<std::int64_t>(times));
                for (Weight& weight : out.weights) {
                    weight *= by.weights[0];
                }
                if (by.least < 0) {
                    out = negated(std::move(out));
                }
                return latticeOdds(std::move(out));
            }
            return pairedOdds(
                a, b, node.whole,
                [&](const DiceValue& x, const DiceValue& y) {
                    return node.kind == Kind::Function
                               ? applyFunction(node.function, node.whole, x, y)
                               : applyOperator(node.kind, node.whole, x, y);
                },
                work);
        }
    }
}

// The number of equally likely ways node's rolls can go, where every roll of it is as likely
// as any other and they fit, else 0.
DiceWays countable(const DiceNode& node, Work& work) {
    ensureStackRoom();
    DiceWays all = 1;
    if (node.kind == DiceNode::Kind::Dice) {
        const DiceModifiers& modifiers = node.modifiers;
        if (modifiers.reroll || modifiers.unique ||
            modifiers.explosion != DiceModifiers::Explosion::None || rolls(node.operands[0]) ||
            (node.operands.size() > 1 && rolls(node.operands[1]))) {
            return 0;
        }
        const Wide count = constantOf(node.operands[0], work);
        const Wide faces = node.operands.size() > 1         ? constantOf(node.operands[1], work)
                           : node.faces == DiceFaces::Fudge ? 3
                                                            : 6;
        for (Wide die = 0; die < count; ++die) {
            if (__builtin_mul_overflow(all, static_cast<DiceWays>(faces), &all) ||
                all >> 126 != 0) {
                return 0;
            }
        }
        return all;
    }
    for (const DiceNode& operand : node.operands) {
        const DiceWays ways = countable(operand, work);
        if (ways == 0 || __builtin_mul_overflow(all, ways, &all) || all >> 126 != 0) {
            return 0;
        }
    }
    return all;
}

}  // namespace

DiceOdds diceOdds(const DiceTree& tree, std::string_view text) {
    Work work(text);
    const DiceNode& root = tree.root;
    // Every value with its chance and (counted) ways, in order.
    struct Atom {
        DiceValue value;
        Chance chance;
        DiceWays ways;
    };
    std::vector<Atom> atoms;
    DiceOdds odds;
    bool whole = root.whole;
    Wide lowest = 0, highest = 0;
    const auto collect = [&](const auto& result, auto chanceOf, auto waysOf) {
        result.forEach([&](const DiceValue& value, const auto& weight) {
            atoms.push_back({value, chanceOf(weight), waysOf(weight)});
        });
        whole = result.whole;
        if (whole) {
            lowest = result.lowest();
            highest = result.highest();
        }
    };
    if (countable(root, work) != 0) {
        const NodeOdds<DiceWays> counted = nodeOdds<DiceWays>(root, work);
        DiceWays all = 0;
        counted.forEach([&](const DiceValue&, DiceWays weight) { all += weight; });
        odds.allWays = all;
        collect(
            counted,
            [all](DiceWays weight) {
                return static_cast<Chance>(weight) / static_cast<Chance>(all);
            },
            [](DiceWays weight) { return weight; });
    } else {
        collect(
            nodeOdds<Chance>(root, work), [](Chance weight) { return weight; },
            [](Chance) { return DiceWays{0}; });
    }
    Chance mean = 0;
    for (const Atom& atom : atoms) {
        if (!std::isnan(atom.value.asReal())) {
            mean += static_cast<Chance>(whole ? static_cast<Chance>(atom.value.integer)
                                              : static_cast<Chance>(atom.value.real)) *
                    atom.chance;
        }
    }
    Chance variance = 0;
    for (const Atom& atom : atoms) {
        if (!std::isnan(atom.value.asReal())) {
            const Chance off = (whole ? static_cast<Chance>(atom.value.integer)
                                      : static_cast<Chance>(atom.value.real)) -
                               mean;
            variance += off * off * atom.chance;
        }
    }
    const bool anyNumber = std::any_of(atoms.begin(), atoms.end(), [](const Atom& atom) {
        return !std::isnan(atom.value.asReal());
    });
    odds.mean = anyNumber ? mean : std::numeric_limits<Chance>::quiet_NaN();
    odds.deviation = anyNumber && std::isfinite(mean) ? std::sqrt(variance)
                                                      : std::numeric_limits<Chance>::quiet_NaN();
    if (whole) {
        odds.least = wholeValue(lowest);
        odds.greatest = wholeValue(highest);
    } else {
        // Results that are not whole, one row for each way a roll prints them.
        std::vector<Atom> rows;
        std::string last;
        for (const Atom& atom : atoms) {
            std::string shown = formatDiceValue(atom.value);
            if (!rows.empty() && shown == last) {
                rows.back().chance += atom.chance;
                rows.back().ways += atom.ways;
            } else {
                rows.push_back(atom);
                last = std::move(shown);
            }
        }
        atoms = std::move(rows);
        odds.least = odds.greatest = realValue(std::nan(""));
        for (const Atom& atom : atoms) {
            if (!std::isnan(atom.value.real)) {
                odds.least = std::isnan(odds.least.real) ? atom.value : odds.least;
                odds.greatest = atom.value;
            }
        }
    }
    std::size_t first = 0;
    std::size_t end = atoms.size();
    if (explodes(root)) {
        while (first < end && odds.below + atoms[first].chance < oddsTail) {
            odds.below += atoms[first++].chance;
        }
        while (end > first && odds.above + atoms[end - 1].chance < oddsTail) {
            odds.above += atoms[--end].chance;
        }
    }
    for (std::size_t index = first; index < end; ++index) {
        odds.outcomes.push_back({atoms[index].value, atoms[index].chance});
        if (odds.allWays != 0) {
            odds.ways.push_back(atoms[index].ways);
        }
    }
    return odds;
}

namespace {

// Columns of the bar of the most likely result.
constexpr int barWidth = 40;

// value with digits decimals, never "-0.0000".
std::string fixed(long double value, int digits) {
    if (!std::isfinite(value)) {
        return formatDiceValue({false, 0, static_cast<double>(value)});
    }
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    std::string written(text, result.ptr);
    if (written.starts_with('-') && written.find_first_not_of("-0.") == std::string::npos) {
        written.erase(0, 1);
    }
    return written;
}

std::string percent(long double chance) {
    const long double shown = chance * 100;
    if (shown >= 0.0001L || shown == 0) {
        return fixed(shown, 4) + "%";
    }
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, shown, std::chars_format::scientific, 4);
    return std::string(text, result.ptr) + "%";
}

std::string bar(long double chance, long double most, bool blocks) {
    std::string drawn;
    if (most <= 0) {
        return drawn;
    }
    if (!blocks) {
        drawn.assign(static_cast<std::size_t>(std::lround(chance / most * barWidth)), '#');
        return drawn;
    }
    // Eighths of a column: full blocks, then one of U+2589 (seven eighths) to U+258F (one).
    const long eighths = std::lround(chance / most * barWidth * 8);
    for (long column = 0; column < eighths / 8; ++column) {
        drawn.append("\xe2\x96\x88");
    }
    if (eighths % 8 != 0) {
        drawn.append("\xe2\x96").push_back(static_cast<char>(0x90 - eighths % 8));
    }
    return drawn;
}

}  // namespace

std::string oddsTable(std::string_view text, const DiceOdds& odds, bool blocks) {
    struct Row {
        std::string result;
        long double chance;
    };
    std::vector<Row> rows;
    if (odds.below > 0) {
        rows.push_back(
            {std::string("<").append(formatDiceValue(odds.outcomes.front().value)), odds.below});
    }
    for (const DiceOutcome& outcome : odds.outcomes) {
        rows.push_back({formatDiceValue(outcome.value), outcome.chance});
    }
    if (odds.above > 0) {
        rows.push_back(
            {std::string(">").append(formatDiceValue(odds.outcomes.back().value)), odds.above});
    }
    std::size_t resultWidth = 0, percentWidth = 0;
    long double most = 0;
    for (const Row& row : rows) {
        resultWidth = std::max(resultWidth, row.result.size());
        percentWidth = std::max(percentWidth, percent(row.chance).size());
        most = std::max(most, row.chance);
    }
    std::string table(text);
    table.append(":\n");
    for (const Row& row : rows) {
        const std::string shown = percent(row.chance);
        const std::string drawn = bar(row.chance, most, blocks);
        table.append(resultWidth - row.result.size(), ' ')
            .append(row.result)
            .append(percentWidth - shown.size() + 2, ' ')
            .append(shown)
            .append(drawn.empty() ? "" : " ")
            .append(drawn)
            .append("\n");
    }
    table.append("mean ")
        .append(fixed(odds.mean, 4))
        .append(", standard deviation ")
        .append(fixed(odds.deviation, 4))
        .append(", least ")
        .append(formatDiceValue(odds.least))
        .append(", greatest ")
        .append(formatDiceValue(odds.greatest))
        .append("\n");
    return table;
}
