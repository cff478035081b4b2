/*
 * Reads the named files or the console's input in pieces, cuts the pieces into entries and hands
 * each one over with its place, from which placeText makes the start of a complaint.
 */
#include "tools/entry_files.h"

#include <memory>
#include <string>

#include "console/files.h"
#include "tools/entry_splitter.h"
#include "tools/tools.h"

void forEachEntryOfFiles(
    Console& console, std::span<const std::string_view> files, char end,
    const std::function<void(std::string_view entry, const EntryPlace& place)>& take) {
    const auto readOne = [&](std::string_view file) {
        const std::string_view name = file == "-" ? std::string_view() : file;
        const auto hand = [&](std::string_view entry, std::uint64_t number) {
            take(entry, EntryPlace{name, number});
        };
        // A new splitter for each file, so that numbers start at 1 again and a last line "a"
        // without its end does not join the next file's "b".
        EntrySplitter<decltype(hand)> entries(end, hand);
        const auto split = [&entries](std::string_view bytes) { entries.take(bytes); };
        if (name.empty()) {
            console.readRest(split);
        } else {
            // Errors caught here gain the file's name; those from the console's input pass through
            // unchanged.
            try {
                const std::unique_ptr<InputSource> input = openInputFile(std::string(name));
                console.readRest(*input, split);
            } catch (const FileError& error) {
                throw CommandError(std::string(name) + ": " + error.what(), exitFailure);
            } catch (const InputError& error) {
                throw CommandError(std::string(name) + ": " + error.what(), exitFailure);
            }
        }
        // Not reached when a read throws, so an entry cut off by the failure is not handed over.
        entries.finish();
    };
    if (files.empty()) {
        readOne("-");
    }
    for (const std::string_view file : files) {
        readOne(file);
    }
}

std::string placeText(const EntryPlace& place, char end) {
    std::string text;
    if (!place.file.empty()) {
        text.append(place.file).append(": ");
    }
    return text.append(end == '\n' ? "line " : "entry ")
        .append(std::to_string(place.number))
        .append(": ");
}
