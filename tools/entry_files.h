#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"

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
// ending at end (a line end or NUL) as EntrySplitter splits them.
void forEachEntryOfFiles(
    Console& console, std::span<const std::string_view> files, char end,
    const std::function<void(std::string_view entry, const EntryPlace& place)>& take);

// "FILE: line N: " (no "FILE: " for standard input; "entry N" for entries that end with NUL),
// the start of a complaint about the entry at place.
std::string placeText(const EntryPlace& place, char end);
