#include "console/console.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "console/signals.h"

namespace {

constexpr std::string_view badInputMessage = "Bad input. Input again: \n";
constexpr int maxDiscarded = 30;

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// The first whitespace character in [from, to), or to. Eight bytes are tested at a time for
// any byte below '!', which every whitespace character is; only those are looked at closely.
const char* findWhitespace(const char* from, const char* to) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101;
        constexpr std::uint64_t highBits = 0x8080808080808080;
        for (; to - from >= 8; from += 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, from, sizeof bytes);
            // Flags every byte below '!' (and perhaps a '!' just above one), lowest first.
            for (std::uint64_t low = (bytes - ones * '!') & ~bytes & highBits; low != 0;
                 low &= low - 1) {
                const char* const candidate = from + std::countr_zero(low) / 8;
                if (isWhitespace(*candidate)) {
                    return candidate;
                }
            }
        }
    }
    return std::find_if(from, to, isWhitespace);
}

TerminalColours terminalColours;

}  // namespace

Console::Console(InputSource& input, OutputSink& output, ColourBackEnd* colours)
    : input_(input),
      output_(output),
      colours_(colours),
      inputBuffer_(std::make_unique_for_overwrite<std::array<char, bufferSize>>()),
      outputBuffer_(std::make_unique_for_overwrite<std::array<char, outputBufferSize>>()) {
    if (attentionHookContext() == nullptr) {
        // Only what is due: on Windows attention is wanted while output waits for its time.
        setAttentionHook(
            [](void* console) {
                if (attentionDue()) {
                    static_cast<Console*>(console)->sendBuffer();
                }
            },
            this);
    }
}

Console::~Console() {
    if (attentionHookContext() == this) {
        setAttentionHook(nullptr, nullptr);
    }
}

Console::Console(InputSource& input, OutputSink& output, bool colours)
    : Console(input, output, colours ? &terminalColours : nullptr) {}

void Console::printText(std::string_view text) {
    if (wanted_ != shown_ &&
        std::any_of(text.begin(), text.end(), [](char c) { return !isWhitespace(c); })) {
        showColourForVisibleText();
    }
    append(text);
}

void Console::printText(std::int64_t number) {
    if (wanted_ != shown_) {
        showColourForVisibleText();
    }
    char digits[24];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), number);
    append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void Console::setColour(ConsoleColour colour) {
    wanted_ = colour;
}

void Console::showColourForVisibleText() {
    if (colours_ != nullptr) {
        switchColour(wanted_);
    }
    shown_ = wanted_;
}

void Console::switchColour(ConsoleColour colour) {
    const std::string_view sequence = colours_->sequence(colour);
    if (!sequence.empty()) {
        append(sequence);
        return;
    }
    // The change must not reach text written before it.
    sendBuffer();
    colours_->apply(colour);
}

void Console::append(std::string_view bytes) {
    // An empty view may have no data at all, which memcpy must not be given.
    if (bytes.empty()) {
        return;
    }
    // A command whose items come slowly still gets each one out within the flow time, and
    // one that prints while it works ends by a signal as soon as it has come.
    attendToSignalsWhilePrinting();
    if (outputUsed_ == 0) {
        scheduleOutputFlow();
    }
    if (bytes.size() > outputBuffer_->size() - outputUsed_) {
        sendBuffer();
        if (bytes.size() > outputBuffer_->size()) {
            output_.write(bytes.data(), bytes.size());
            return;
        }
    }
    std::memcpy(outputBuffer_->data() + outputUsed_, bytes.data(), bytes.size());
    outputUsed_ += bytes.size();
}

void Console::sendBuffer() {
    // A long table only comes here when the buffer fills, which is also where a Ctrl-C that
    // arrived meanwhile gets noticed.
    handleSignals();
    if (outputUsed_ > 0) {
        const std::size_t used = outputUsed_;
        outputUsed_ = 0;
        output_.write(outputBuffer_->data(), used);
    }
}

void Console::flush() {
    sendBuffer();
}

void Console::finish() {
    if (colours_ != nullptr && shown_ != ConsoleColour::Normal) {
        append(colours_->restoreSequence());
    }
    shown_ = wanted_ = ConsoleColour::Normal;
    try {
        sendBuffer();
    } catch (const OutputError&) {
        restoreColoursWithoutWriting();
        throw;
    }
    restoreColoursWithoutWriting();
}

void Console::restoreColoursWithoutWriting() {
    if (colours_ != nullptr) {
        colours_->restore();
    }
}

void Console::handleSignals() {
    if (const int signal = pendingSignal(); signal != 0) {
        try {
            sendDirectly();
            // Always, whatever shown_ says: a terminal throws away output still queued when
            // Ctrl-C is typed, and that may have held the reset sent before.
            restoreColoursDirectly();
        } catch (const OutputError&) {
            // Dying of the signal anyway; there is nobody left to tell.
            restoreColoursWithoutWriting();
        }
        dieOfSignal(signal);
    }
    if (stopRequested()) {
        // While stopped the terminal belongs to the shell: leave it in its default colour,
        // and bring back the one in force once continued.
        sendDirectly();
        restoreColoursDirectly();
        stopUntilContinued();
        if (colours_ != nullptr && shown_ != ConsoleColour::Normal) {
            switchColourDirectly(shown_);
        }
    }
}

void Console::switchColourDirectly(ConsoleColour colour) {
    const std::string_view sequence = colours_->sequence(colour);
    if (!sequence.empty()) {
        output_.write(sequence.data(), sequence.size());
    }
    colours_->apply(colour);
}

void Console::restoreColoursDirectly() {
    if (colours_ != nullptr) {
        const std::string_view sequence = colours_->restoreSequence();
        if (!sequence.empty()) {
            output_.write(sequence.data(), sequence.size());
        }
        colours_->restore();
    }
}

void Console::sendDirectly() {
    // Straight to the sink: going through append could land back here when the buffer is full.
    const std::size_t used = outputUsed_;
    outputUsed_ = 0;
    output_.write(outputBuffer_->data(), used);
}

bool Console::fillInput() {
    if (inputEnded_) {
        return false;
    }
    // Output goes out when the program is about to wait, so every prompt is seen before
    // anyone is asked to type; input that is already there is taken without a write per
    // question.
    if (!input_.readyToRead()) {
        sendBuffer();
    }
    for (;;) {
        const std::ptrdiff_t got = input_.read(inputBuffer_->data(), inputBuffer_->size());
        if (got > 0) {
            inputPos_ = 0;
            inputEnd_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            // Once ended, always ended: a loop must not wait for input that cannot come.
            inputEnded_ = true;
            return false;
        }
        handleSignals();
    }
}

int Console::peekChar() {
    if (inputPos_ == inputEnd_ && !fillInput()) {
        return -1;
    }
    return static_cast<unsigned char>((*inputBuffer_)[inputPos_]);
}

void Console::skipWhitespace() {
    for (int c = peekChar(); c >= 0 && isWhitespace(static_cast<char>(c)); c = peekChar()) {
        takeChar();
    }
}

bool Console::extractNumber(std::int32_t& target) {
    skipWhitespace();
    int c = peekChar();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        takeChar();
        c = peekChar();
    }
    if (!isDigit(c)) {
        if (c < 0) {
            throw EndOfInput{};
        }
        return false;
    }
    // The magnitude is gathered in 64 bits and stops growing once it is out of range; the
    // remaining digits are still taken, so a long number is consumed whole.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; isDigit(c); c = peekChar()) {
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + (c - '0');
        }
        takeChar();
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    target = static_cast<std::int32_t>(value);
    return true;
}

void Console::readNumber(std::int32_t& target) {
    while (!extractNumber(target)) {
        reportBadInput();
    }
}

void Console::readNumber(std::int32_t& target, const Acceptor& accept) {
    std::int32_t value = 0;
    while (!extractNumber(value) || !accept(value)) {
        reportBadInput();
    }
    target = value;
}

void Console::reportBadInput() {
    printText(badInputMessage);
    for (int removed = 0; removed < maxDiscarded; ++removed) {
        const int c = peekChar();
        if (c < 0) {
            break;
        }
        takeChar();
        if (c == '\n') {
            break;
        }
    }
}

bool Console::readWord(std::string& word) {
    word.clear();
    return readWordPieces([&word](std::string_view piece) { word.append(piece); });
}

bool Console::readWordPieces(const WordPieceSink& take) {
    // Whitespace and the word are scanned straight in the buffer, a whole buffer at a time.
    for (;;) {
        if (inputPos_ == inputEnd_ && !fillInput()) {
            return false;
        }
        const char* const begin = inputBuffer_->data();
        inputPos_ = static_cast<std::size_t>(
            std::find_if_not(begin + inputPos_, begin + inputEnd_, isWhitespace) - begin);
        if (inputPos_ != inputEnd_) {
            break;
        }
    }
    do {
        const char* const begin = inputBuffer_->data();
        const char* const start = begin + inputPos_;
        const char* const stop = findWhitespace(start, begin + inputEnd_);
        inputPos_ = static_cast<std::size_t>(stop - begin);
        if (stop != start) {
            take(std::string_view(start, static_cast<std::size_t>(stop - start)));
        }
        if (inputPos_ != inputEnd_) {
            break;
        }
    } while (fillInput());
    return true;
}

void Console::skipChar() {
    if (peekChar() >= 0) {
        takeChar();
    }
}

void Console::readRest(InputSource& source, const WordPieceSink& take) {
    // A buffer of its own: the console's input may still hold bytes not taken.
    const auto buffer = std::make_unique_for_overwrite<std::array<char, bufferSize>>();
    for (;;) {
        const std::ptrdiff_t got = source.read(buffer->data(), buffer->size());
        if (got == 0) {
            return;
        }
        if (got < 0) {
            handleSignals();
            continue;
        }
        take(std::string_view(buffer->data(), static_cast<std::size_t>(got)));
    }
}

void Console::readRest(const WordPieceSink& take) {
    while (inputPos_ < inputEnd_ || fillInput()) {
        const std::size_t start = inputPos_;
        inputPos_ = inputEnd_;
        take(std::string_view(inputBuffer_->data() + start, inputEnd_ - start));
    }
}
