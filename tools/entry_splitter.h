#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Hands each entry of input read in pieces to a function whole, with its number from 1 (the
// skipped ones counted, so a line's number is its line number): an entry is what comes before
// an end byte (a line end, or NUL for input such as find -print0 writes), or before the end
// of the input. Between lines, a carriage return before the line end is not part of the
// entry; empty entries are skipped. An entry within one piece is handed over where it lies;
// one that runs across pieces is gathered first.
template <typename TakeEntry>
class EntrySplitter {
  public:
    EntrySplitter(char end, TakeEntry takeEntry) : end_(end), takeEntry_(takeEntry) {}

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
        if (end_ == '\n' && entry.ends_with('\r')) {
            entry.remove_suffix(1);
        }
        if (!entry.empty()) {
            takeEntry_(entry, number_);
        }
    }

    char end_;
    TakeEntry takeEntry_;
    std::string gathered_;
    std::uint64_t number_ = 0;
};
