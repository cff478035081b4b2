/*
 * Streams the named files or standard input to callbacks piece by piece, gathers a command's entry
 * sources from its arguments, and words an entry's place for complaints.
 */
#include "entries/entries.h"

#include <memory>

#include "command/command.h"
#include "console/files.h"

void forEachPieceOfFiles(Console& console, std::span<const std::string_view> files,
                         const std::function<void(std::string_view file)>& start,
                         const std::function<void(std::string_view bytes)>& take) {
    const auto readOne = [&](std::string_view file) {
        if (file == "-") {
            start({});
            console.readRest(take);
            return;
        }
        // Runs before the open, so that forEachEntryOfFiles hands over the previous file's unended
        // last entry even if this file fails to open.
        start(file);
        const std::string name(file);
        std::unique_ptr<InputSource> input;
        try {
            input = openInputFile(name);
        } catch (const FileError& error) {
            throw CommandError(name + ": " + error.what(), exitFailure);
        }
        try {
            console.readRest(*input, take);
        } catch (const InputError& error) {
            throw CommandError(name + ": " + error.what(), exitFailure);
        }
    };
    // start must run here too, as forEachEntryOfFiles creates its splitter there and finishes it
    // unconditionally.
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

EntrySources entrySources(const CommandArguments& arguments,
                          std::span<const std::string> operands) {
    // The operands are only viewed, so their strings must outlive the result.
    return EntrySources{.operands = operands,
                        .files = arguments.texts("file"),
                        .end = arguments.flag("zero-terminated") ? '\0' : '\n'};
}
