#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "tools/tools.h"

// The one reader of a command's entries: its operands or, with none, the lines of standard
// input. Every command that takes entries reads them here, so that each reads them alike.

// Hands each line of an input that comes in pieces to a function whole: a line is what comes
// before a line end, or before the end of the input; a carriage return at its end is not part
// of it, and empty lines are skipped. A line within one piece is handed over where it lies;
// one that runs across pieces is gathered first.
template <typename TakeLine>
class LineSplitter {
  public:
    explicit LineSplitter(TakeLine takeLine) : takeLine_(takeLine) {}

    // Takes the next piece of the input.
    void take(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto* const lineEnd =
                static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
            if (lineEnd == nullptr) {
                gathered_.append(bytes);
                return;
            }
            const auto length = static_cast<std::size_t>(lineEnd - bytes.data());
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

    // At the end of the input: a last line without a line end is a line too.
    void finish() {
        hand(gathered_);
        gathered_.clear();
    }

  private:
    void hand(std::string_view line) {
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            takeLine_(line);
        }
    }

    TakeLine takeLine_;
    std::string gathered_;
};

// Hands each entry to take, in order: the operands as typed (an empty one too), or with none
// every line of the console's input as LineSplitter cuts them. A read that fails throws
// InputError; what was handed over before stays handed over.
template <typename Take>
void forEachEntry(Console& console, const CommandArguments& arguments, Take take) {
    if (!arguments.operands.empty()) {
        for (const std::string& operand : arguments.operands) {
            take(std::string_view(operand));
        }
        return;
    }
    LineSplitter<Take&> splitter(take);
    console.readRest([&splitter](std::string_view bytes) { splitter.take(bytes); });
    splitter.finish();
}
