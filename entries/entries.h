#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.h"
#include "console/console.h"

// The one reader of a command's entries: its operands, files' lines or entries, or the lines
// of standard input. Every command that takes entries reads them here, so that each reads them
// alike.

// Hands each entry of input read in pieces to a function whole, with its number from 1 (the
// skipped ones counted, so a line's number is its line number): an entry is what comes before
// an end byte (a line end, or NUL for input such as find -print0 writes), or before the end
// of the input. Between lines, a carriage return before the line end is not part of the
// entry; empty entries are skipped; with everyLine, every line is an entry as it stands, as
// shuf takes lines. An entry within one piece is handed over where it lies; one that runs
// across pieces is gathered first.
template <typename TakeEntry>
class EntrySplitter {
  public:
    EntrySplitter(char end, TakeEntry takeEntry, bool everyLine = false)
        : end_(end), everyLine_(everyLine), takeEntry_(takeEntry) {}

    // The next piece of the input.
    void take(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto* const entryEnd =
                static_cast<const char*>(std::memchr(bytes.data(), end_, bytes.size()));
            if (entryEnd == nullptr) {
                gathered_.append(bytes);
                return;
            }
            const auto length = static_cast<std::size_t>(entryEnd - bytes.data());
            if (gathered_.empty()) {
                hand(bytes.substr(0, length));
            } else {
                gathered_.append(bytes.substr(0, length));
                hand(gathered_);
                gathered_.clear();
            }
            bytes.remove_prefix(length + 1);
        }
    }

    // At the end of the input: a last entry without an end byte is an entry too.
    void finish() {
        if (!gathered_.empty()) {
            hand(gathered_);
            gathered_.clear();
        }
    }

  private:
    void hand(std::string_view entry) {
        ++number_;
        if (everyLine_) {
            takeEntry_(entry, number_);
            return;
        }
        if (end_ == '\n' && entry.ends_with('\r')) {
            entry.remove_suffix(1);
        }
        if (!entry.empty()) {
            takeEntry_(entry, number_);
        }
    }

    char end_;
    bool everyLine_;
    TakeEntry takeEntry_;
    std::string gathered_;
    std::uint64_t number_ = 0;
};

// Where an entry read from input stands, for complaints about it.
struct EntryPlace {
    std::string_view file;  // the file's name as given; empty for standard input
    std::uint64_t number;   // the entry's number in it, from 1, empty ones counted
};

// Hands the bytes of each file in turn to take, in pieces, after start(file) for each: of
// "-" (start gets an empty name) or with no files at all, of the console's input. A file that
// cannot be opened or read throws CommandError "FILE: the system's words" with exitFailure;
// a failed read of standard input throws InputError.
void forEachPieceOfFiles(Console& console, std::span<const std::string_view> files,
                         const std::function<void(std::string_view file)>& start,
                         const std::function<void(std::string_view bytes)>& take);

// Hands each entry of the files, read as forEachPieceOfFiles reads them, to take, an entry
// ending at end (a line end or NUL) as EntrySplitter splits them (every line with everyLine).
template <typename Take>
void forEachEntryOfFiles(Console& console, std::span<const std::string_view> files, char end,
                         Take take, bool everyLine) {
    std::string_view name;
    const auto hand = [&](std::string_view entry, std::uint64_t number) {
        take(entry, EntryPlace{name, number});
    };
    std::optional<EntrySplitter<decltype(hand)>> entries;
    forEachPieceOfFiles(
        console, files,
        [&](std::string_view file) {
            if (entries) {
                entries->finish();
            }
            name = file;
            entries.emplace(end, hand, everyLine);
        },
        [&](std::string_view bytes) { entries->take(bytes); });
    entries->finish();
}

// "FILE: line N: " (no "FILE: " for standard input; "entry N" for entries that end with NUL),
// the start of a complaint about the entry at place.
std::string placeText(const EntryPlace& place, char end);

// Where a command's entries come from: the operands, then each file's (or, for "-",
// standard input's) entries in turn; with neither, standard input's. An entry ends at end.
struct EntrySources {
    std::span<const std::string> operands = {};
    std::vector<std::string_view> files = {};
    char end = '\n';
    // Whether every line read is an entry as it stands, empty ones too (see EntrySplitter).
    bool everyLine = false;

    // Whether entries are read after the operands: from files, or with no operands from
    // standard input.
    bool readsInput() const { return !files.empty() || operands.empty(); }
};

// The sources the command line names: these operands (all of the command's, or those after
// one that is not an entry), --file's files and, with --zero-terminated, NUL as the end.
EntrySources entrySources(const CommandArguments& arguments, std::span<const std::string> operands);

// Hands each entry of the sources to take(entry, place), in order: the operands as typed (an
// empty one too; place null), then, where the sources read input, the entries of each file
// or of standard input as EntrySplitter cuts them (place where each stands). A read of
// standard input that fails throws InputError, of a file CommandError; what was handed over
// before stays handed over.
template <typename Take>
void forEachEntry(Console& console, const EntrySources& sources, Take take) {
    for (const std::string& operand : sources.operands) {
        take(std::string_view(operand), static_cast<const EntryPlace*>(nullptr));
    }
    if (sources.readsInput()) {
        forEachEntryOfFiles(
            console, sources.files, sources.end,
            [&take](std::string_view entry, const EntryPlace& place) { take(entry, &place); },
            sources.everyLine);
    }
}

// The same for the sources the command line names, take(entry) for each.
template <typename Take>
void forEachEntry(Console& console, const CommandArguments& arguments, Take take) {
    forEachEntry(console, entrySources(arguments, arguments.operands),
                 [&take](std::string_view entry, const EntryPlace*) { take(entry); });
}
