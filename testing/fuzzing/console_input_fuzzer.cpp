// libFuzzer target: drives the console's number, word and character reads over arbitrary
// input delivered in arbitrary pieces, and checks every result against a small model of the
// input rules written separately from the console.
//
// An input is three parts:
//   line 1  the reads to make, one letter each: N readNumber, A readNumber that accepts
//           only even numbers, E one extractNumber, W readWord, P readWordPieces,
//           C skipChar, B reportBadInput; other bytes are ignored;
//   line 2  how the input arrives, one byte per read, used in turn: '1' to '9' hand over at
//           most that many bytes after a wait, 'a' to 'i' likewise but without a wait (the
//           bytes are already there), 'x' wakes the read up with nothing (as a signal that
//           was not for us would; never twice in a row), anything else hands over as much as
//           fits after a wait;
//   rest    the input itself.
// When the input is used up, words are read until the end, so all of it is compared.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace {

constexpr std::string_view badInputMessage = "Bad input. Input again: \n";

// The input rules on a string, as plainly as they can be written.
class Model {
  public:
    explicit Model(std::string_view input) : input_(input) {}

    // A number, nothing (a failed extraction) or the end of input.
    struct Extraction {
        bool ended = false;
        std::optional<std::int32_t> value;
    };

    Extraction extract() {
        skipWhitespace();
        if (atEnd()) {
            return {true, {}};
        }
        bool negative = false;
        if (input_[at_] == '+' || input_[at_] == '-') {
            negative = input_[at_] == '-';
            ++at_;
            if (atEnd()) {
                return {true, {}};
            }
        }
        if (!isDigit(input_[at_])) {
            return {};
        }
        std::string digits;
        while (!atEnd() && isDigit(input_[at_])) {
            digits += input_[at_++];
        }
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        if (digits.size() > 10) {
            return {};
        }
        const std::int64_t magnitude = std::stoll(digits);
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (value < INT32_MIN || value > INT32_MAX) {
            return {};
        }
        return {false, static_cast<std::int32_t>(value)};
    }

    // What the retry loop ends with; accept decides which numbers count.
    Extraction readNumber(bool evenOnly) {
        for (;;) {
            const Extraction got = extract();
            if (got.ended || (got.value && (!evenOnly || *got.value % 2 == 0))) {
                return got;
            }
            reportBadInput();
        }
    }

    void reportBadInput() {
        output += badInputMessage;
        for (int removed = 0; removed < 30 && !atEnd(); ++removed) {
            if (input_[at_++] == '\n') {
                break;
            }
        }
    }

    std::optional<std::string> readWord() {
        skipWhitespace();
        std::string word;
        while (!atEnd() && !isSpace(input_[at_])) {
            word += input_[at_++];
        }
        return word.empty() ? std::nullopt : std::optional(word);
    }

    void skipChar() {
        if (!atEnd()) {
            ++at_;
        }
    }

    std::string output;

  private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isSpace(char c) {
        return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos;
    }
    bool atEnd() const { return at_ == input_.size(); }
    void skipWhitespace() {
        while (!atEnd() && isSpace(input_[at_])) {
            ++at_;
        }
    }

    std::string_view input_;
    std::size_t at_ = 0;
};

// Hands the input over in the pieces line 2 asks for, and checks at every read that could
// wait that the output written before the current step has gone out.
class PiecewiseInput : public InputSource {
  public:
    PiecewiseInput(std::string_view input, std::string_view pieces, const std::string& sent)
        : input_(input), pieces_(pieces), sent_(sent) {}

    bool readyToRead() override {
        const char piece = nextPiece();
        return at_ == input_.size() || (piece >= 'a' && piece <= 'i');
    }

    std::ptrdiff_t read(char* buffer, std::size_t size) override {
        if (!readyToRead() && sent_.size() < shownBeforeStep) {
            std::abort();  // waiting for input while a prompt is still held back
        }
        if (at_ == input_.size()) {
            return 0;
        }
        std::size_t count = std::min(size, input_.size() - at_);
        if (!pieces_.empty()) {
            const char piece = nextPiece();
            ++next_;
            // Never two wake-ups in a row, so that every input makes progress.
            wokenUp_ = piece == 'x' && !wokenUp_;
            if (wokenUp_) {
                return -1;
            }
            if (piece >= '1' && piece <= '9') {
                count = std::min<std::size_t>(count, static_cast<std::size_t>(piece - '0'));
            } else if (piece >= 'a' && piece <= 'i') {
                count = std::min<std::size_t>(count, static_cast<std::size_t>(piece - 'a' + 1));
            }
        }
        std::memcpy(buffer, input_.data() + at_, count);
        at_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }

    std::size_t shownBeforeStep = 0;

  private:
    char nextPiece() const { return pieces_.empty() ? '\0' : pieces_[next_ % pieces_.size()]; }

    std::string_view input_;
    std::string_view pieces_;
    const std::string& sent_;
    std::size_t at_ = 0;
    std::size_t next_ = 0;
    bool wokenUp_ = false;
};

class CollectedOutput : public OutputSink {
  public:
    void write(const char* data, std::size_t size) override { text.append(data, size); }
    std::string text;
};

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Splits off the text up to the next line end, or all of it.
std::string_view takeLine(std::string_view& data) {
    const std::size_t end = data.find('\n');
    const std::string_view line = data.substr(0, end);
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
    return line;
}

void compareNumber(Console& console, Model& model, char step) {
    std::int32_t value = -7;
    std::optional<std::int32_t> got;
    bool ended = false;
    try {
        if (step == 'E') {
            if (console.extractNumber(value)) {
                got = value;
            }
        } else {
            if (step == 'N') {
                console.readNumber(value);
            } else {
                console.readNumber(value, [](std::int32_t v) { return v % 2 == 0; });
            }
            got = value;
        }
    } catch (const EndOfInput&) {
        ended = true;
    }
    const Model::Extraction expected =
        step == 'E' ? model.extract() : model.readNumber(step == 'A');
    check(ended == expected.ended);
    check(got == expected.value);
    check(got || value == -7);  // the target is written only by a success
}

void compareWord(Console& console, Model& model, bool inPieces) {
    std::string word = "stale";
    bool read = false;
    if (inPieces) {
        word.clear();
        read = console.readWordPieces([&word](std::string_view piece) {
            check(!piece.empty());
            word += piece;
        });
    } else {
        read = console.readWord(word);
    }
    const std::optional<std::string> expected = model.readWord();
    check(read == expected.has_value());
    check(word == expected.value_or(""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view steps = takeLine(rest);
    const std::string_view pieces = takeLine(rest);
    const std::string_view input = rest;

    CollectedOutput output;
    PiecewiseInput source(input, pieces, output.text);
    Console console(source, output, false);
    Model model(input);
    // The console's output so far, as the model sees it.
    const auto stepMarker = [&](char step) {
        const std::string marker = std::string("step ") + step + "\n";
        console.printText(marker);
        model.output += marker;
        source.shownBeforeStep = model.output.size();
    };

    for (const char step : steps) {
        switch (step) {
            case 'N':
            case 'A':
            case 'E':
                stepMarker(step);
                compareNumber(console, model, step);
                break;
            case 'W':
            case 'P':
                stepMarker(step);
                compareWord(console, model, step == 'P');
                break;
            case 'C':
                stepMarker(step);
                console.skipChar();
                model.skipChar();
                break;
            case 'B':
                stepMarker(step);
                console.reportBadInput();
                model.reportBadInput();
                break;
            default:
                break;
        }
    }
    // Whatever is left must split into the same words.
    for (bool more = true; more;) {
        stepMarker('W');
        std::string word;
        more = console.readWord(word);
        check(model.readWord().value_or("") == word);
    }
    console.finish();
    check(output.text == model.output);
    return 0;
}
