#include "dice/dice_odds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string>

#include "command/command.h"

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
        : complaint_("too much to work out for the odds of '" + std::string(text) + "'") {}
    void charge(double steps) {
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

  private:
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
    Distribution<Weight> sum{
        a.least + b.least, step,
        std::vector<Weight>(a.weights.size() + b.weights.size() - 1, Weight{0}),
        a.lowest + b.lowest, a.highest + b.highest};
    for (std::size_t i = 0; i < a.weights.size(); ++i) {
        const Weight weight = a.weights[i];
        if (weight == Weight{0}) {
            continue;
        }
        Weight* const out = sum.weights.data() + i;
        for (std::size_t j = 0; j < b.weights.size(); ++j) {
            out[j] += weight * b.weights[j];
        }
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
    const auto trimmedIf = [trimmed](Distribution<Weight>& distribution) {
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

// The faces of one roll of a group's die with its rerolls, as weights over the faces:
// counts of ways without rerolls, else chances.
template <typename Weight>
Distribution<Weight> oneRoll(const DiceGroup& group, Work& work) {
    const std::int64_t lowest = group.lowestFace();
    const auto sides = static_cast<std::size_t>(group.sides);
    work.charge(static_cast<double>(sides));
    Distribution<Weight> roll{lowest, 1, std::vector<Weight>(sides, Weight{1}), lowest,
                              group.highestFace()};
    if constexpr (std::is_same_v<Weight, Chance>) {
        std::size_t rerolled = 0;
        for (std::size_t face = 0; face < sides; ++face) {
            rerolled += group.rerolls(lowest + static_cast<std::int64_t>(face)) ? 1 : 0;
        }
        // A face that is rolled again stands only when every roll before it was rolled
        // again too; any other stands at the first roll, or after rerolled ones.
        const Chance each = Chance{1} / static_cast<Chance>(sides);
        const Chance again = static_cast<Chance>(rerolled) * each;
        Chance stands = 0;
        Chance allAgain = 1;
        for (int rolls = 0; rolls <= group.rerollLimit(); ++rolls) {
            stands += allAgain;
            allAgain *= again;
        }
        allAgain /= again == 0 ? 1 : again;
        for (std::size_t face = 0; face < sides; ++face) {
            roll.weights[face] =
                each *
                (group.rerolls(lowest + static_cast<std::int64_t>(face)) ? allAgain : stands);
        }
    }
    return roll;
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

// A group's score for a value.
auto scoreOf(const DiceGroup& group) {
    return [&group](Wide value) { return Wide{group.score(static_cast<std::int64_t>(value))}; };
}

// Adds part's weights into sum, both on values of step 1.
void addInto(Distribution<Chance>& sum, const Distribution<Chance>& part, Work& work) {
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

// The ends of the values of group's dice that grow with their explosions.
Ends growingEnds(const DiceGroup& group, Work& work) {
    if (group.explosion == DiceGroup::Explosion::None) {
        return {false, false};
    }
    const bool scored = group.success && group.explosion == DiceGroup::Explosion::Exploding;
    return growingEnds(mapped(
        oneRoll<Chance>(group, work),
        [&](Wide face) {
            return scored ? Wide{group.score(static_cast<std::int64_t>(face))} : face;
        },
        [&](Wide face) { return group.explodes(static_cast<std::int64_t>(face)); }));
}

// The value of one die of group with its explosions, or its score in a success count, in
// chances.
Distribution<Chance> explodingDie(const DiceGroup& group, Work& work) {
    const Distribution<Chance> roll = oneRoll<Chance>(group, work);
    const bool scored = group.success && group.explosion == DiceGroup::Explosion::Exploding;
    const auto value = [&](Wide face) {
        return scored ? Wide{group.score(static_cast<std::int64_t>(face))} : face;
    };
    const auto explodes = [&](Wide face) {
        return group.explodes(static_cast<std::int64_t>(face));
    };
    const auto stops = [&](Wide face) { return !explodes(face); };
    const Distribution<Chance> last = mapped(roll, value, stops);
    const Distribution<Chance> again = mapped(roll, value, explodes);
    const Distribution<Chance> anyRoll = mapped(roll, value, everyFace);
    const Ends ends = growingEnds(again);
    // Up to mostExplosions rolls that explode, then one that stops, or any at the limit. The
    // chain of exploding rolls is followed until what is left of it is negligible, its
    // lowest and highest values to the end.
    Distribution<Chance> chain = single<Chance>(0, 1);
    Distribution<Chance> die{0, 1, {}, 0, 0};
    Wide chainLowest = 0, chainHighest = 0;
    bool ended = false;
    for (int explosions = 0; explosions <= mostExplosions; ++explosions) {
        const Distribution<Chance>& end = explosions < mostExplosions ? last : anyRoll;
        if (!end.weights.empty()) {
            if (!chain.weights.empty()) {
                addInto(die, convolve(chain, end, work), work);
            }
            die.lowest =
                ended ? std::min(die.lowest, chainLowest + end.lowest) : chainLowest + end.lowest;
            die.highest = ended ? std::max(die.highest, chainHighest + end.highest)
                                : chainHighest + end.highest;
            ended = true;
        }
        if (again.weights.empty()) {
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
    if (group.success && group.explosion == DiceGroup::Explosion::Compounding) {
        return mapped(die, scoreOf(group), everyFace);
    }
    return die;
}

// The kept dice of count dice of unit added up (highest or lowest first), by the order of
// their values: the dice that show each value in turn, and how many of them are kept.
template <typename Weight>
Distribution<Weight> keptDice(const Distribution<Weight>& unit, const DiceGroup& group,
                              Work& work) {
    const std::uint64_t count = group.count;
    const std::uint64_t kept = group.kept;
    if (kept == 0) {
        Weight all{1};
        const Weight each = total(unit);
        for (std::uint64_t die = 0; die < count; ++die) {
            all *= each;
        }
        return single<Weight>(0, all);
    }
    std::vector<std::size_t> order;
    for (std::size_t index = 0; index < unit.weights.size(); ++index) {
        if (unit.weights[index] != Weight{0}) {
            order.push_back(index);
        }
    }
    if (group.keep == DiceGroup::Keep::Highest) {
        std::reverse(order.begin(), order.end());
    }
    const std::size_t values = order.size();
    const std::size_t top = unit.weights.size() - 1;
    const auto dice = static_cast<std::size_t>(count);
    const auto keep = static_cast<std::size_t>(kept);
    if (dice > mostKeptDice) {
        work.refuse();
    }
    work.charge(static_cast<double>(values) * static_cast<double>(keep) *
                static_cast<double>(keep * top + 1) * static_cast<double>(dice + 1));
    // binomial[n][c]: ways to choose c of the count - n dice still unassigned, for n < kept;
    // Pascal's rows, of which only those are kept.
    work.charge(static_cast<double>(dice) * static_cast<double>(dice) / 2);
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
    // ways[n][i]: weight of n dice assigned so far with their values' indices adding up to i.
    const std::size_t sums = keep * top + 1;
    std::vector<std::vector<Weight>> ways(keep, std::vector<Weight>(sums, Weight{0}));
    ways[0][0] = Weight{1};
    std::vector<Weight> done(sums, Weight{0});
    Weight rest = total(unit);
    for (const std::size_t index : order) {
        const Weight weight = unit.weights[index];
        rest -= weight;
        // Powers of this value's weight and of the weight of the values after it.
        std::vector<Weight> weightPower(dice + 1, Weight{1}), restPower(dice + 1, Weight{1});
        for (std::size_t c = 1; c <= dice; ++c) {
            weightPower[c] = weightPower[c - 1] * weight;
            restPower[c] = restPower[c - 1] * rest;
        }
        std::vector<std::vector<Weight>> next(keep, std::vector<Weight>(sums, Weight{0}));
        for (std::size_t n = 0; n < keep; ++n) {
            const std::size_t left = dice - n;
            for (std::size_t sum = 0; sum <= n * top; ++sum) {
                const Weight here = ways[n][sum];
                if (here == Weight{0}) {
                    continue;
                }
                for (std::size_t c = 0; c <= left; ++c) {
                    const std::size_t assigned = n + c;
                    const Weight step = binomial[n][c] * weightPower[c];
                    if (assigned < keep) {
                        next[assigned][sum + c * index] += here * step;
                    } else {
                        // The rest of the dice show later values, none of them kept.
                        done[sum + (keep - n) * index] += here * step * restPower[dice - assigned];
                    }
                }
            }
        }
        ways = std::move(next);
    }
    return {static_cast<Wide>(kept) * unit.least, unit.step, std::move(done),
            static_cast<Wide>(kept) * unit.lowest, static_cast<Wide>(kept) * unit.highest};
}

// One group's value (sign and multiplier included).
template <typename Weight>
Distribution<Weight> groupOdds(const DiceGroup& group, Work& work) {
    Distribution<Weight> unit;
    if constexpr (std::is_same_v<Weight, Chance>) {
        unit = group.explosion != DiceGroup::Explosion::None ? explodingDie(group, work)
                                                             : oneRoll<Chance>(group, work);
    } else {
        unit = oneRoll<Weight>(group, work);
    }
    if (group.success && group.explosion == DiceGroup::Explosion::None) {
        unit = mapped(unit, scoreOf(group), everyFace);
    }
    Distribution<Weight> value = group.keep == DiceGroup::Keep::All
                                     ? power(unit, group.count, work, growingEnds(group, work))
                                     : keptDice(unit, group, work);
    value = multiplied(std::move(value), group.multiplier);
    return group.negative ? negated(std::move(value)) : value;
}

template <typename Weight>
Distribution<Weight> expressionOdds(const DiceExpression& expression, Work& work) {
    Distribution<Weight> sum = single<Weight>(expression.constant, Weight{1});
    for (const DiceGroup& group : expression.groups) {
        sum = convolve(std::move(sum), groupOdds<Weight>(group, work), work);
    }
    return sum;
}

// Whether every outcome of expression is equally likely and there are fewer than 2^126.
bool countable(const DiceExpression& expression) {
    DiceWays all = 1;
    for (const DiceGroup& group : expression.groups) {
        if (group.reroll || group.explosion != DiceGroup::Explosion::None) {
            return false;
        }
        for (std::uint64_t die = 0; die < group.count; ++die) {
            if (__builtin_mul_overflow(all, DiceWays{group.sides}, &all) || all >> 126 != 0) {
                return false;
            }
        }
    }
    return true;
}

bool explodes(const DiceExpression& expression) {
    return std::any_of(
        expression.groups.begin(), expression.groups.end(),
        [](const DiceGroup& group) { return group.explosion != DiceGroup::Explosion::None; });
}

}  // namespace

DiceOdds diceOdds(const DiceExpression& expression, std::string_view text) {
    Work work(text);
    DiceOdds odds;
    std::vector<Chance> chances;
    Distribution<Chance> shape;
    if (countable(expression)) {
        Distribution<DiceWays> ways = expressionOdds<DiceWays>(expression, work);
        odds.allWays = total(ways);
        shape = {ways.least, ways.step, {}, ways.lowest, ways.highest};
        for (const DiceWays count : ways.weights) {
            shape.weights.push_back(static_cast<Chance>(count) / static_cast<Chance>(odds.allWays));
        }
        odds.ways = std::move(ways.weights);
    } else {
        shape = expressionOdds<Chance>(expression, work);
    }
    odds.least = static_cast<std::int64_t>(shape.lowest);
    odds.greatest = static_cast<std::int64_t>(shape.highest);
    std::size_t first = 0;
    std::size_t end = shape.weights.size();
    if (explodes(expression)) {
        while (first < end && odds.below + shape.weights[first] < oddsTail) {
            odds.below += shape.weights[first++];
        }
        while (end > first && odds.above + shape.weights[end - 1] < oddsTail) {
            odds.above += shape.weights[--end];
        }
    }
    Chance mean = 0;
    for (std::size_t index = 0; index < shape.weights.size(); ++index) {
        mean += static_cast<Chance>(shape.valueAt(index)) * shape.weights[index];
    }
    Chance variance = 0;
    for (std::size_t index = 0; index < shape.weights.size(); ++index) {
        const Chance off = static_cast<Chance>(shape.valueAt(index)) - mean;
        variance += off * off * shape.weights[index];
    }
    odds.mean = mean;
    odds.deviation = std::sqrt(variance);
    std::vector<DiceWays> listedWays;
    for (std::size_t index = first; index < end; ++index) {
        if (shape.weights[index] != 0) {
            odds.outcomes.push_back(
                {static_cast<std::int64_t>(shape.valueAt(index)), shape.weights[index]});
            if (!odds.ways.empty()) {
                listedWays.push_back(odds.ways[index]);
            }
        }
    }
    odds.ways = std::move(listedWays);
    return odds;
}

namespace {

// Columns of the bar of the most likely result.
constexpr int barWidth = 40;

// value with digits decimals, never "-0.0000".
std::string fixed(long double value, int digits) {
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
    const auto number = [](std::int64_t value) {
        char digits[24];
        return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    };
    if (odds.below > 0) {
        rows.push_back({std::string("<").append(number(odds.outcomes.front().value)), odds.below});
    }
    for (const DiceOutcome& outcome : odds.outcomes) {
        rows.push_back({number(outcome.value), outcome.chance});
    }
    if (odds.above > 0) {
        rows.push_back({std::string(">").append(number(odds.outcomes.back().value)), odds.above});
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
        .append(number(odds.least))
        .append(", greatest ")
        .append(number(odds.greatest))
        .append("\n");
    return table;
}
