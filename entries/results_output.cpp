/*
 * Sends a command's results to the given console or, when there is a path, through a second
 * console into a new file that takes the path's name only when finish() commits it.
 */
#include "entries/results_output.h"

#include "command/command.h"
#include "console/signals.h"

ResultsOutput::ResultsOutput(Console& console, std::optional<std::string_view> path)
    : console_(console) {
    if (!path) {
        return;
    }
    path_ = std::string(*path);
    try {
        file_ = replaceFile(path_);
    } catch (const FileError& error) {
        throw CommandError(path_ + ": " + error.what(), exitFailure);
    }
    fileConsole_ = std::make_unique<Console>(noInput_, *file_, false);
    // A signal that ends vql leaves no half-written file behind.
    setBeforeDying([file = file_.get()] { file->abandon(); });
}

ResultsOutput::~ResultsOutput() {
    if (file_) {
        // The handler holds a plain pointer to the file, so it is cleared before file_ is
        // destroyed.
        setBeforeDying(nullptr);
    }
}

bool ResultsOutput::replaces(std::string_view file) const {
    return file_ && sameFile(path_, std::string(file));
}

void ResultsOutput::finish() {
    if (!file_) {
        return;
    }
    fileConsole_->finish();
    try {
        file_->commit();
    } catch (const FileError& error) {
        throw CommandError(path_ + ": " + error.what(), exitFailure);
    }
}
