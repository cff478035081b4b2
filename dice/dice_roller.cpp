#include "dice/dice_roller.h"

#include <algorithm>
#include <numeric>

namespace {

__extension__ typedef __int128 Wide;

class GroupRoller {
  public:
    GroupRoller(const DiceGroup& group, const DiceDraw& draw, ShownGroup* shown)
        : group_(group), draw_(draw), shown_(shown) {}

    // The group's value before its multiplier and sign.
    Wide roll() {
        const bool keeps = group_.keep != DiceGroup::Keep::All;
        std::vector<std::int64_t> values;
        std::vector<std::size_t> shownAt;
        if (keeps) {
            values.reserve(group_.count);
        }
        Wide sum = 0;
        for (std::uint64_t die = 0; die < group_.count; ++die) {
            const std::int64_t value = rollDie();
            if (keeps) {
                values.push_back(value);
                if (shown_ != nullptr) {
                    shownAt.push_back(shown_->dice.size() - 1);
                }
            } else {
                sum += value;
            }
        }
        if (!keeps) {
            return sum;
        }
        std::vector<std::size_t> order(values.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        const bool highest = group_.keep == DiceGroup::Keep::Highest;
        // Stable, so that of equal dice the earlier ones are kept.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return highest ? values[a] > values[b] : values[a] < values[b];
        });
        for (std::size_t rank = 0; rank < order.size(); ++rank) {
            if (rank < group_.kept) {
                sum += values[order[rank]];
            } else if (shown_ != nullptr) {
                shown_->dice[shownAt[order[rank]]].dropped = true;
            }
        }
        return sum;
    }

  private:
    // One roll of the die with its rerolls: the face that stands.
    std::int64_t rollOnce() {
        std::int64_t face = group_.face(draw_(group_.sides));
        for (int again = group_.rerollLimit(); again > 0 && group_.rerolls(face); --again) {
            show({.value = face, .rerolled = true});
            face = group_.face(draw_(group_.sides));
        }
        return face;
    }

    // One die and its explosions: its value, or its score in a success count.
    std::int64_t rollDie() {
        const bool separateDice = group_.explosion == DiceGroup::Explosion::Exploding;
        std::int64_t value = 0;
        std::int64_t score = 0;
        bool exploded = false;
        for (int explosions = 0;; ++explosions) {
            const std::int64_t face = rollOnce();
            const bool again = explosions < mostExplosions && group_.explodes(face);
            value += face;
            if (separateDice) {
                score += group_.score(face);
                show({.value = face, .exploded = again});
            }
            exploded = exploded || again;
            if (!again) {
                break;
            }
        }
        if (!separateDice) {
            show({.value = value, .compounded = exploded});
            score = group_.score(value);
        }
        return group_.success ? score : value;
    }

    void show(const ShownDie& die) {
        if (shown_ != nullptr) {
            shown_->dice.push_back(die);
        }
    }

    const DiceGroup& group_;
    const DiceDraw& draw_;
    ShownGroup* shown_;
};

}  // namespace

DiceRoll rollDice(const DiceExpression& expression, const DiceDraw& draw, bool showDice) {
    DiceRoll roll;
    Wide total = expression.constant;
    for (const DiceGroup& group : expression.groups) {
        ShownGroup* shown = nullptr;
        if (showDice) {
            roll.groups.push_back({.negative = group.negative, .dice = {}});
            shown = &roll.groups.back();
        }
        const Wide value = GroupRoller(group, draw, shown).roll() * group.multiplier;
        total += group.negative ? -value : value;
    }
    // The notation's limits keep every total inside 64 bits.
    roll.total = static_cast<std::int64_t>(total);
    return roll;
}
