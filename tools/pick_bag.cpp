#include "tools/pick_bag.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bags/bag.h"
#include "command/command_arguments.h"
#include "console/streams.h"
#include "entries/entries.h"
#include "entries/results_output.h"

namespace {

// The refusals of options that mean nothing together.
void checkOptions(const CommandArguments& arguments) {
    const bool left = arguments.flag("left");
    const bool empty = arguments.flag("empty");
    const auto name = arguments.text("bag");
    if (!name) {
        throw CommandError(std::string(left ? "--left" : "--empty") + " needs --bag");
    }
    static constexpr OptionName notWithABag[] = {"repeat", "weighted", "input-range"};
    for (const OptionName other : notWithABag) {
        if (arguments.given(other)) {
            throw CommandError("--bag takes no --" + std::string(other.name));
        }
    }
    const std::string form = left ? "--left" : "--empty";
    if (left && empty) {
        throw CommandError("--left takes no --empty");
    }
    if ((left || empty) && arguments.given("count")) {
        throw CommandError(form + " takes no --count");
    }
    if (empty) {
        expectOperands(arguments, 0, 0);
        static constexpr OptionName notWithEmpty[] = {"file", "output", "zero-terminated"};
        for (const OptionName other : notWithEmpty) {
            if (arguments.given(other)) {
                throw CommandError("--empty takes no --" + std::string(other.name));
            }
        }
    }
    if (const std::string problem = bagNameProblem(*name); !problem.empty()) {
        throw CommandError(invalidText("bag name", *name) + ": " + problem);
    }
}

// Entries known by their text: the first of each, in the order read.
class DistinctEntries {
  public:
    void add(std::string_view entry) {
        if (!index_.contains(entry)) {
            index_.insert(order_.emplace_back(entry));
        }
    }
    const std::deque<std::string>& inOrder() const { return order_; }
    bool contains(std::string_view entry) const { return index_.contains(entry); }

  private:
    std::deque<std::string> order_;
    std::unordered_set<std::string_view> index_;
};

// The first wanted of slots in random order, as pick's sample is put in order: for i from 0,
// slot i swaps with slot i + a draw below the slots from i on.
std::vector<std::string_view> shuffledPart(FairRandom& random, std::vector<std::string_view> slots,
                                           std::uint64_t wanted) {
    const std::size_t taken =
        wanted < slots.size() ? static_cast<std::size_t>(wanted) : slots.size();
    for (std::size_t slot = 0; slot < taken; ++slot) {
        std::swap(slots[slot], slots[slot + random.draw(slots.size() - slot)]);
    }
    slots.resize(taken);
    return slots;
}

void print(Console& out, std::string_view entry, char end) {
    out.printText(entry);
    out.printText(std::string_view(&end, 1));
}

void notice(const std::string& text) {
    writeStandardErrorDirectly("vql: " + text + "\n");
}

CommandError bagFailure(const BagError& error) {
    return CommandError(error.what(), exitFailure);
}

}  // namespace

bool picksFromBag(const CommandArguments& arguments) {
    return arguments.given("bag") || arguments.flag("left") || arguments.flag("empty");
}

void runBagPick(CommandContext& context, const CommandArguments& arguments) {
    checkOptions(arguments);
    const std::string name(*arguments.text("bag"));
    const std::string about = "bag '" + name + "': ";
    try {
        if (arguments.flag("empty")) {
            Bag(name).remove();
            return;
        }
        const bool left = arguments.flag("left");
        const std::uint64_t wanted = left ? 0 : drawCount(arguments);
        const EntrySources sources = entrySources(arguments, arguments.operands);
        ResultsOutput results(context.console, arguments.text("output"));
        // Every entry is read before the lock is taken, so that a run waiting for its input
        // (typed at a terminal) keeps no other run waiting.
        DistinctEntries entries;
        forEachEntry(context.console, sources,
                     [&entries](std::string_view entry, const EntryPlace*) { entries.add(entry); });
        if (entries.inOrder().empty()) {
            throw CommandError("nothing to pick from", exitFailure);
        }

        Bag bag(name);
        const BagState state = bag.load();
        // What the bag gave of entries no longer listed is forgotten.
        BagState next{state.round, {}};
        std::unordered_set<std::string_view> given;
        for (const std::string& entry : state.given) {
            if (entries.contains(entry)) {
                next.given.push_back(entry);
                given.insert(entry);
            }
        }
        std::vector<std::string_view> open;
        for (const std::string& entry : entries.inOrder()) {
            if (!given.contains(entry)) {
                open.push_back(entry);
            }
        }

        Console& out = results.console();
        const char end = sources.end;
        out.setColour(ConsoleColour::Result);
        if (left) {
            for (const std::string_view entry : open) {
                print(out, entry, end);
            }
            out.setColour(ConsoleColour::Normal);
            results.finish();
            if (open.empty()) {
                notice(about + "every entry has been given; the next pick begins round " +
                       std::to_string(state.round + 1));
            }
            return;
        }
        if (wanted == 0) {
            out.setColour(ConsoleColour::Normal);
            results.finish();
            return;
        }
        bag.prepareSave();

        std::string roundNotice;
        if (open.empty()) {
            ++next.round;
            next.given.clear();
            open.assign(entries.inOrder().begin(), entries.inOrder().end());
            roundNotice =
                "every entry had been given; round " + std::to_string(next.round) + " begins";
        }
        const std::vector<std::string_view> drawn = shuffledPart(context.random, open, wanted);
        for (const std::string_view entry : drawn) {
            print(out, entry, end);
            next.given.emplace_back(entry);
        }
        if (wanted > drawn.size() && entries.inOrder().size() > drawn.size()) {
            // The round is over with part of the count: a new one gives the rest, from the
            // entries the old one gave before this run, so that this run gives none twice.
            ++next.round;
            next.given.clear();
            const std::unordered_set<std::string_view> justDrawn(drawn.begin(), drawn.end());
            std::vector<std::string_view> rest;
            for (const std::string& entry : entries.inOrder()) {
                if (!justDrawn.contains(entry)) {
                    rest.push_back(entry);
                }
            }
            for (const std::string_view entry :
                 shuffledPart(context.random, rest, wanted - drawn.size())) {
                print(out, entry, end);
                next.given.emplace_back(entry);
            }
            roundNotice = "round " + std::to_string(state.round) + " ended after the first " +
                          std::to_string(drawn.size()) + " of these " +
                          std::to_string(drawn.size() + next.given.size()) + "; round " +
                          std::to_string(next.round) + " begins";
        }
        out.setColour(ConsoleColour::Normal);
        // The results are delivered before the bag records them: a run that cannot deliver
        // them, or is killed first, leaves the bag as it was.
        results.finish();
        context.console.flush();
        bag.save(next);
        if (!roundNotice.empty()) {
            notice(about + roundNotice);
        }
    } catch (const BagError& error) {
        throw bagFailure(error);
    }
}
