#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/colour_back_ends.h"
#include "console/console_colour.h"
#include "console/streams.h"

// Thrown by the number reads when the input has ended before a number could be read: the
// dialogue cannot go on, and the menu loop treats it like the Exit choice.
struct EndOfInput {};

// The one console of the program: coloured text out, numbers, words and characters in.
//
// Output is gathered in one buffer that goes out when the program is about to wait for
// input, when it fills up, in finish() and on signals; never once per item. The first console
// made is the program's: attendToSignals has it act on signals, and send output that has
// waited outputFlowMilliseconds, so that a slow command's results still flow. Input is read
// in order, and whatever one read leaves unread is what the next read sees first, whichever
// helper makes it.
class Console {
  public:
    // Decides whether a number just read is acceptable; a rejected one is reported like
    // bad input and read again.
    using Acceptor = std::function<bool(std::int32_t)>;
    // Takes one piece of a word that readWordPieces is reading.
    using WordPieceSink = std::function<void(std::string_view)>;

    // colours: how colour changes reach the screen; null for no colours at all.
    Console(InputSource& input, OutputSink& output, ColourBackEnd* colours);
    // colours: whether to write the terminal's escape sequences for setColour.
    Console(InputSource& input, OutputSink& output, bool colours);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Writes text byte for byte.
    void printText(std::string_view text);
    // Writes a number in decimal, with a leading '-' when negative and nothing else.
    void printText(std::int64_t number);
    // Makes colour apply to the text written after this call. The change is sent lazily, just
    // before the next piece printed that has a visible character (all of that piece, leading
    // whitespace too, gets the colour; pieces of only whitespace before it do not), and only
    // if it differs from the colour shown.
    void setColour(ConsoleColour colour);

    // Reads a whole number into target, reporting bad input and retrying until an
    // extraction succeeds. Throws EndOfInput when the input ends first; target is written
    // only by a successful extraction.
    void readNumber(std::int32_t& target);
    // As above, but also treats a number that accept refuses like bad input.
    void readNumber(std::int32_t& target, const Acceptor& accept);
    // One attempt at a number: skips whitespace, takes an optional sign and decimal digits.
    // Returns false, with target untouched, when no digit follows the sign or the value is
    // out of range (all of its digits are taken anyway). Throws EndOfInput when it fails
    // because the input ended.
    bool extractNumber(std::int32_t& target);
    // Reports a failed read: prints "Bad input. Input again: " and a line end, then throws
    // away pending input up to and including a line end, 30 characters at most.
    void reportBadInput();
    // Reads one whitespace-delimited word into word; the whitespace after it stays pending.
    // Returns false, with word empty, when the input ends before a word starts.
    bool readWord(std::string& word);
    // Takes input exactly as readWord does, but without a call per character: the word goes
    // to take in pieces, each one run of it as it lies in the input buffer, which joined in
    // order make the word. Returns false, without calling take, when the input ends before a
    // word starts.
    bool readWordPieces(const WordPieceSink& take);
    // Removes one pending character, whatever it is; waits for input only if none is pending.
    void skipChar();
    // Hands everything still to come on the input to take, in pieces as they lie in the input
    // buffer, which joined in order make the rest of the input; returns once it has ended.
    void readRest(const WordPieceSink& take);
    // Hands everything source holds, from where it stands to its end, to take in pieces as
    // readRest does, with signals seen as while reading the input; the console's own input
    // stays as it was.
    void readRest(InputSource& source, const WordPieceSink& take);

    // Sends everything written so far.
    void flush();
    // Leaves the terminal or console in the colour found at start and sends everything; call
    // once at the end. The colour comes back even when sending fails.
    void finish();
    // After output has failed: brings back the colour found at start where that needs no
    // writing (a Windows console's attributes).
    void restoreColoursWithoutWriting();

    // The size of the input buffer, which is the most one read asks for.
    static constexpr std::size_t bufferSize = 64 * 1024;
    // The size of the output buffer, which goes out whenever it fills: big enough that a long
    // output into a pipe costs few wake-ups of its reader.
    static constexpr std::size_t outputBufferSize = 256 * 1024;

  private:
    int peekChar();
    void takeChar() { ++inputPos_; }
    bool fillInput();
    void skipWhitespace();
    void append(std::string_view bytes);
    void showColourForVisibleText();
    void switchColour(ConsoleColour colour);
    void sendBuffer();
    void handleSignals();
    void sendDirectly();
    // Switches colour past the buffer, which must have been sent.
    void switchColourDirectly(ConsoleColour colour);
    // Brings back the colour found at start, straight to the output; on a signal or a stop.
    void restoreColoursDirectly();

    InputSource& input_;
    OutputSink& output_;
    ColourBackEnd* const colours_;
    ConsoleColour wanted_ = ConsoleColour::Normal;
    ConsoleColour shown_ = ConsoleColour::Normal;
    bool inputEnded_ = false;
    std::size_t inputPos_ = 0;
    std::size_t inputEnd_ = 0;
    std::size_t outputUsed_ = 0;
    // On the heap: main's stack may be as small as ulimit -s 64 allows.
    std::unique_ptr<std::array<char, bufferSize>> inputBuffer_;
    std::unique_ptr<std::array<char, outputBufferSize>> outputBuffer_;
};

// Whether c is one of the six characters that separate words and numbers: space,
// horizontal tab, line feed, vertical tab, form feed and carriage return.
constexpr bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
