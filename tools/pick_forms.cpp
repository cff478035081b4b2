/*
 * Prints random numbers from a range, and the texts of entries drawn by weight. A range becomes
 * two limits, which give either independent draws or a shuffle without repeats. Weighted entries
 * take two passes: the first checks and adds up the weights, from which entry indexes are drawn,
 * and the second collects the texts at those indexes. An index is all that ties a draw to its
 * text, so both passes must meet the same entries in the same order, operands before input.
 */
#include "tools/pick_forms.h"

#include <algorithm>
#include <optional>

#include "command/command.h"
#include "command/command_arguments.h"
#include "console/signals.h"
#include "entries/entries.h"
#include "entries/kept_input.h"
#include "entries/range_shuffle.h"
#include "entries/weighted_entries.h"

void printWithEnd(Console& out, std::string_view lineWithEnd, char end) {
    if (end == '\n') {
        out.printText(lineWithEnd);
    } else {
        out.printText(lineWithEnd.substr(0, lineWithEnd.size() - 1));
        out.printText(std::string_view(&end, 1));
    }
}

NumberRange parseRange(std::string_view text) {
    // The '-' between the numbers is the first after a digit, as LO may have a sign.
    const std::size_t digit = text.find_first_of("0123456789");
    // For "-3--1" the first digit is at 1 and the dash at 2, which leaves "-3" and "-1". Without a
    // digit the search starts at the end of the text and finds nothing, so a lone "-" is refused
    // too.
    const std::size_t dash = text.find('-', digit == std::string_view::npos ? text.size() : digit);
    const std::optional<std::int64_t> low =
        dash == std::string_view::npos ? std::nullopt : parseSigned(text.substr(0, dash));
    const std::optional<std::int64_t> high =
        dash == std::string_view::npos ? std::nullopt : parseSigned(text.substr(dash + 1));
    if (!low || !high || *low > *high) {
        throw invalid("input range", text);
    }
    return {*low, *high};
}

void printRangeNumbers(Console& out, FairRandom& random, NumberRange range, std::uint64_t count,
                       bool repeat, char end) {
    const std::string_view ending(&end, 1);
    if (repeat) {
        // Unsigned, as high - low can pass the signed range: the widest one gives 2^64 - 1. Adding
        // a draw to low wraps back the same way, so low -3 and a draw of 2 print -1.
        const std::uint64_t top =
            static_cast<std::uint64_t>(range.high) - static_cast<std::uint64_t>(range.low);
        for (std::uint64_t pick = 0; pick < count; ++pick) {
            out.printText(static_cast<std::int64_t>(static_cast<std::uint64_t>(range.low) +
                                                    random.drawUpTo(top)));
            out.printText(ending);
        }
        return;
    }
    if (count == 0) {
        return;
    }
    RangeShuffle numbers(range.low, range.high, count);
    numbers.take(random, count, [&](std::int64_t number) {
        out.printText(number);
        out.printText(ending);
    });
}

void printWeightedEntries(Console& in, Console& out, FairRandom& random,
                          const EntrySources& sources, std::uint64_t count, bool repeat,
                          bool noneIsRefused) {
    WeightTree weights;
    bool read = false;
    const auto weigh = [&](std::string_view entry, const EntryPlace* place) {
        const auto refuse = [&](const std::string& complaint) {
            throw CommandError(
                place != nullptr ? placeText(*place, sources.end) + complaint : complaint,
                place != nullptr ? exitFailure : exitUsage);
        };
        const std::optional<WeightedText> weighted = splitWeight(entry);
        if (!weighted) {
            refuse("invalid weight '" + std::string(weightText(entry)) + "'");
        }
        if (!weights.add(weighted->weight)) {
            refuse("the weights' total passes 18446744073709551615");
        }
        // Set once any entry comes from input, and then decides the status when all weights are 0,
        // even if operands were given as well.
        read = read || place != nullptr;
    };
    for (const std::string& operand : sources.operands) {
        weigh(operand, nullptr);
    }
    // The input is kept as read, and only the entries drawn are split out of it again.
    KeptInput kept;
    if (sources.readsInput()) {
        std::string_view name;
        const auto hand = [&](std::string_view entry, std::uint64_t number) {
            const EntryPlace place{name, number};
            weigh(entry, &place);
        };
        using Splitter = EntrySplitter<decltype(hand)>;
        std::optional<Splitter> entries;
        forEachPieceOfFiles(
            in, sources.files,
            [&](std::string_view file) {
                // The source before is finished while name is still its own, so an entry handed
                // over only now is reported at the right place.
                if (entries) {
                    entries->finish();
                }
                name = file;
                entries.emplace(sources.end, hand);
                kept.startSource();
            },
            [&](std::string_view bytes) {
                kept.keep(bytes);
                entries->take(bytes);
            });
        entries->finish();
    }
    if (weights.size() == 0) {
        if (noneIsRefused) {
            throw CommandError("nothing to pick from", exitFailure);
        }
        return;
    }
    if (weights.total() == 0) {
        throw CommandError("the weights are all 0", read ? exitFailure : exitUsage);
    }
    std::vector<std::size_t> drawn;
    // Without repeat the total shrinks as entries are removed and can reach 0 before count is met,
    // with nothing left to draw from.
    for (std::uint64_t pick = 0; pick < count && weights.total() > 0; ++pick) {
        drawn.push_back(weights.find(random.draw(weights.total())));
        if (!repeat) {
            weights.remove(drawn.back());
        }
    }

    // The texts of the entries drawn, in the order of the entries.
    std::vector<std::size_t> wanted = drawn;
    // Millions of draws take a while to sort: a signal is acted on meanwhile.
    std::sort(wanted.begin(), wanted.end(), [](std::size_t a, std::size_t b) {
        attendToSignals();
        return a < b;
    });
    // An entry drawn more than once needs its text once: draws 4, 1, 4 leave 1, 4 here.
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::string> texts;
    texts.reserve(wanted.size());
    std::size_t index = 0;
    const auto collect = [&](std::string_view entry) {
        // The number of texts collected is also the position in wanted of the next index to wait
        // for. With 1, 4 wanted, entry 1 is taken and then entries pass by until 4.
        if (texts.size() < wanted.size() && wanted[texts.size()] == index) {
            texts.emplace_back(splitWeight(entry)->text);
        }
        ++index;
    };
    for (const std::string& operand : sources.operands) {
        collect(operand);
    }
    const auto recollect = [&](std::string_view entry, std::uint64_t) { collect(entry); };
    using Splitter = EntrySplitter<decltype(recollect)>;
    std::optional<Splitter> entries;
    // A new splitter starts at each source as in the first pass; one run across them could join
    // two entries and shift every later index.
    kept.replay(
        [&] {
            if (entries) {
                entries->finish();
            }
            entries.emplace(sources.end, recollect);
        },
        [&](std::string_view bytes) { entries->take(bytes); });
    if (entries) {
        entries->finish();
    }
    const std::string_view ending(&sources.end, 1);
    for (const std::size_t entry : drawn) {
        // A text lies where its index lies in wanted, so draws 4, 1, 4 print texts 1, 0, 1.
        out.printText(texts[static_cast<std::size_t>(
            std::lower_bound(wanted.begin(), wanted.end(), entry) - wanted.begin())]);
        out.printText(ending);
    }
}
