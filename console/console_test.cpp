/*
 * Drives Console with scripted input and compares the values it reads, the bytes it prints and the
 * moments at which those bytes reach the sink. The number cases are a table run through one
 * parameterised test; the other tests are small scripts on words, buffering, attention and
 * colours. In them output.text holds what the sink has received so far, while text() also brings
 * out what the console still buffers, so the timing of writes has to be checked before text() is
 * called. Each test makes its own consoles, which matters because the attention hook is shared by
 * the whole process.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/signals.h"
#include "testing/attention_probe.h"
#include "testing/scripted_console.h"

namespace {

// One number read with the retry loop, then a word read to show what stayed pending.
struct NumberCase {
    // Also becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // A std::string, so that a case can hold a NUL; such a case must give the length, or its text
    // ends at the NUL.
    std::string input;
    std::int32_t expected;
    int messages;          // how often "Bad input. Input again: " is printed
    std::string leftOver;  // the word the next readWord finds, "" at end of input
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadNumber : public testing::TestWithParam<NumberCase> {};

int countMessages(const std::string& text) {
    int count = 0;
    // The message has a single capital B, so two hits cannot overlap and going on from one past
    // the last hit neither misses nor repeats any.
    for (auto at = text.find("Bad input. Input again: \n"); at != std::string::npos;
         at = text.find("Bad input. Input again: \n", at + 1)) {
        ++count;
    }
    return count;
}

TEST_P(ReadNumber, ExtractsRetriesAndLeavesTheRestPending) {
    const NumberCase& c = GetParam();
    ScriptedConsole dialogue(c.input);
    // A value that no case expects, so a read that returns without writing its target fails the
    // comparison.
    std::int32_t value = -12345;
    dialogue.console.readNumber(value);
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(countMessages(dialogue.text()), c.messages);
    // With the count above, the total length rules out any other output: two messages must come to
    // exactly 50 bytes.
    EXPECT_EQ(dialogue.text().size(), c.messages * std::string("Bad input. Input again: \n").size())
        << "nothing but the message may be printed";
    std::string word;
    // The result can be ignored: readWord clears word first, so the end of the input shows as "".
    dialogue.console.readWord(word);
    EXPECT_EQ(word, c.leftOver);
}

// As many letters as reportBadInput throws away at most. After 30 the line end is left, which the
// next attempt skips as whitespace, so there is one message; a 31st letter is still there to fail
// that attempt, which makes two. A leading sign is taken by extractNumber itself and does not
// count towards the 30.
const std::string letters30(30, 'a');

// The long numbers test where extractNumber stops adding digits. Its limit is 2147483648, and a
// magnitude equal to it must still grow: -21474836480 reaches the limit after ten digits, and the
// last 0 carries it to 21474836480, out of range. Were growth to stop at the limit itself, that
// input would pass as -2147483648. With 35 nines the magnitude stops at 9999999999, but the other
// digits are still taken, so no tail is left to be read as a second number.
INSTANTIATE_TEST_SUITE_P(
    Console, ReadNumber,
    testing::Values(
        NumberCase{"Plain", "42\n", 42, 0, ""}, NumberCase{"PlusSign", "+7\n", 7, 0, ""},
        NumberCase{"MinusZero", "-0\n", 0, 0, ""}, NumberCase{"LeadingZeros", "007\n", 7, 0, ""},
        NumberCase{"Smallest", "-2147483648\n", -2147483648, 0, ""},
        NumberCase{"Largest", "2147483647\n", 2147483647, 0, ""},
        NumberCase{"OneTooLargeFails", "2147483648\n5\n", 5, 1, ""},
        NumberCase{"OneTooSmallFails", "-2147483649\n5\n", 5, 1, ""},
        NumberCase{"ThirtyFiveDigitsAreConsumedWhole", std::string(35, '9') + "\n6\n", 6, 1, ""},
        // Just past the limit where the digits stop counting, one more digit must still fail.
        NumberCase{"ElevenDigitsPastTheLargestFail", "21474836470\n6\n", 6, 1, ""},
        NumberCase{"ElevenDigitsPastTheSmallestFail", "-21474836480\n6\n", 6, 1, ""},
        NumberCase{"LeadingZerosDoNotCount", std::string(30, '0') + "2147483647\n", 2147483647, 0,
                   ""},
        NumberCase{"LeadingZerosBeforeTheSmallest", "-" + std::string(30, '0') + "2147483648\n",
                   -2147483648, 0, ""},
        NumberCase{"HexPrefixStopsAtX", "0x1A\n", 0, 0, "x1A"},
        NumberCase{"CommaStopsTheNumber", "1,000\n", 1, 0, ",000"},
        NumberCase{"TrailingLetters", "12abc\n", 12, 0, "abc"},
        NumberCase{"EmptyLinesAreSkipped", "\n\n \t\r\v\f 8\n", 8, 0, ""},
        NumberCase{"BadLineDiscardsUpToLineEnd", "abc def\n3 next\n", 3, 1, "next"},
        NumberCase{"ThirtyLettersOneMessage", letters30 + "\n4\n", 4, 1, ""},
        NumberCase{"ThirtyOneLettersTwoMessages", letters30 + "b\n4\n", 4, 2, ""},
        NumberCase{"FortyLettersTwoMessages", std::string(40, 'q') + "\n9\n", 9, 2, ""},
        NumberCase{"SignAndThirtyLettersOneMessage", "-" + letters30 + "\n2\n", 2, 1, ""},
        NumberCase{"LoneSign", "+\n1\n", 1, 1, ""},
        NumberCase{"HighBytesAreNotWhitespace",
                   "\xA0"
                   "5\n6\n",
                   6, 1, ""},
        NumberCase{"NulIsNotWhitespace",
                   std::string("\0"
                               "5\n6\n",
                               5),
                   6, 1, ""},
        NumberCase{"NumberEndingAtEndOfInput", "77", 77, 0, ""}),
    [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

TEST(ConsoleInput, NumberReadAtEndOfInputThrowsAndLeavesTargetAlone) {
    // The input ends at a different point each time: at once, while skipping whitespace, after a
    // taken sign, and on the second attempt, once the bad line has been reported and thrown away.
    for (const std::string input : {"", "  \n\n", "-", "abc\n"}) {
        ScriptedConsole dialogue(input);
        std::int32_t value = 99;
        EXPECT_THROW(dialogue.console.readNumber(value), EndOfInput) << input;
        EXPECT_EQ(value, 99);
    }
}

TEST(ConsoleInput, AcceptorRejectionIsReportedAndReadAgain) {
    ScriptedConsole dialogue("5\n-1\n 7 \n");
    std::int32_t value = 0;
    // 5 and -1 are refused. The line end after each is still pending then, so reportBadInput
    // removes just that one character and the next number stays whole.
    dialogue.console.readNumber(value, [](std::int32_t v) { return v > 5; });
    EXPECT_EQ(value, 7);
    EXPECT_EQ(countMessages(dialogue.text()), 2);
}

TEST(ConsoleInput, PendingLineEndIsSkippedByWordAndTakenBySkipChar) {
    ScriptedConsole dialogue("5\nword\n6\nx");
    std::int32_t value = 0;
    std::string word;
    dialogue.console.readNumber(value);
    dialogue.console.readWord(word);
    EXPECT_EQ(word, "word");
    dialogue.console.readNumber(value);
    const int readsBefore = dialogue.input.reads;
    dialogue.console.skipChar();
    EXPECT_EQ(dialogue.input.reads, readsBefore) << "the line end was pending: no wait";
    dialogue.console.readWord(word);
    EXPECT_EQ(word, "x");
}

TEST(ConsoleInput, WordsKeepEveryNonWhitespaceByte) {
    // The length is needed, as the literal would otherwise end at its NUL. NUL and the bytes from
    // 0x80 up are the ones a scan for whitespace could get wrong: NUL is below '!' like every
    // whitespace character, and 0xff is negative where char is signed.
    const std::string script("a\0b \xff\xfe\tend", 10);
    ScriptedConsole dialogue(script);
    std::string word;
    ASSERT_TRUE(dialogue.console.readWord(word));
    EXPECT_EQ(word, std::string("a\0b", 3));
    ASSERT_TRUE(dialogue.console.readWord(word));
    EXPECT_EQ(word, "\xff\xfe");
    ASSERT_TRUE(dialogue.console.readWord(word));
    EXPECT_EQ(word, "end");
    EXPECT_FALSE(dialogue.console.readWord(word));
    EXPECT_EQ(word, "");
}

TEST(ConsoleInput, WordPiecesMakeTheSameWordsAsReadWordInFewPieces) {
    // A word far longer than the input buffer, among short ones and odd bytes.
    const std::string longWord(200000, 'w');
    const char odd[] = "  a\t\xff\x01\0b \n";
    // Drops the literal's closing NUL but keeps the one inside the second word.
    const std::string script = std::string(odd, sizeof odd - 1) + longWord + "\v\f\rz";
    ScriptedConsole byWord(script);
    ScriptedConsole byPieces(script);
    std::string word;
    for (;;) {
        std::string joined;
        int pieces = 0;
        const bool gotWord = byWord.console.readWord(word);
        const bool gotPieces = byPieces.console.readWordPieces([&](std::string_view piece) {
            joined += piece;
            ++pieces;
        });
        ASSERT_EQ(gotPieces, gotWord);
        if (!gotWord) {
            EXPECT_EQ(pieces, 0);
            break;
        }
        EXPECT_EQ(joined, word);
        // 200000 is 3 * 65536 + 3392, so the long word touches four full buffers, or five when it
        // starts near the end of one.
        EXPECT_LE(pieces, 5) << "a piece per input buffer at most";
    }
    // readWord is built on readWordPieces; should the two ever part, they must still ask for input
    // equally often.
    EXPECT_EQ(byPieces.input.reads, byWord.input.reads);
}

TEST(ConsoleInput, WordPiecesSendOutputOnlyBeforeWaiting) {
    ScriptedConsole dialogue("one two\nthree\n");
    const auto ignore = [](std::string_view) {};
    dialogue.console.printText("prompt\n");
    dialogue.console.readWordPieces(ignore);
    dialogue.console.printText("more\n");
    // Takes "two" and stops at the line end, which stays pending; only the next call runs out of
    // bytes and has to fill the buffer, sending "more" first.
    dialogue.console.readWordPieces(ignore);
    EXPECT_EQ(dialogue.output.text, "prompt\n") << "two was pending: no wait, no write";
    dialogue.console.readWordPieces(ignore);
    EXPECT_EQ(dialogue.output.text, "prompt\nmore\n");
    EXPECT_EQ(dialogue.input.outputSeenAtRead, (std::vector<std::size_t>{7, 12}));
}

TEST(ConsoleInput, SeveralNumbersOnOneLineFeedSeveralReadsWithoutWaiting) {
    ScriptedConsole dialogue("3 5 7\n");
    std::int32_t a = 0, b = 0, c = 0;
    dialogue.console.readNumber(a);
    // Stays in the buffer: the numbers after it come from the read that brought the first one, so
    // fillInput is not called again.
    dialogue.console.printText("prompt\n");
    dialogue.console.readNumber(b);
    dialogue.console.readNumber(c);
    EXPECT_EQ(a * 100 + b * 10 + c, 357);
    EXPECT_EQ(dialogue.input.reads, 1);
    EXPECT_EQ(dialogue.text(), "prompt\n");
}

TEST(ConsoleInput, EndedInputIsNeverAskedForAgain) {
    ScriptedConsole dialogue("");
    std::string word;
    EXPECT_FALSE(dialogue.console.readWord(word));
    EXPECT_FALSE(dialogue.console.readWord(word));
    // At the end there is nothing to take, and inputPos_ must not move: past inputEnd_ it would no
    // longer equal it, which is how peekChar knows that the buffer is empty.
    dialogue.console.skipChar();
    EXPECT_EQ(dialogue.input.reads, 1);
}

TEST(ConsoleOutput, EveryReadShowsTheOutputWrittenBeforeIt) {
    ScriptedConsole dialogue("1\nx\n");
    std::int32_t value = 0;
    std::string word;
    dialogue.console.printText("first prompt\n");
    dialogue.console.readNumber(value);
    dialogue.console.printText("second prompt\n");
    dialogue.console.readWord(word);
    ASSERT_EQ(dialogue.input.outputSeenAtRead.size(), 2u);
    EXPECT_EQ(dialogue.input.outputSeenAtRead[0], std::string("first prompt\n").size());
    EXPECT_EQ(dialogue.input.outputSeenAtRead[1],
              std::string("first prompt\nsecond prompt\n").size());
}

TEST(ConsoleOutput, InputAlreadyThereIsAnsweredWithoutAWritePerQuestion) {
    // Thousands of bad lines from a pipe, then one good line that has to be waited for.
    std::string garbage;
    for (int i = 0; i < 20000; ++i) {
        // At most 21 characters with the line end, under the 30 that reportBadInput removes, so
        // each line gives exactly one message.
        garbage += "no number here " + std::to_string(i) + "\n";
    }
    ScriptedConsole dialogue(garbage + "7\n");
    dialogue.input.typedAhead = garbage.size();
    dialogue.console.printText("prompt\n");
    std::int32_t value = 0;
    dialogue.console.readNumber(value);
    EXPECT_EQ(value, 7);
    const std::size_t messages = 20000 * std::string("Bad input. Input again: \n").size();
    // The messages come to 500000 bytes, so filling the 262144-byte buffer accounts for one write
    // and the wait for the last line for another. Output that has waited its flow time may add a
    // few, hence a bound and not an exact count.
    EXPECT_LT(dialogue.output.writes, 20);
    ASSERT_FALSE(dialogue.input.outputSeenAtRead.empty());
    EXPECT_EQ(dialogue.input.outputSeenAtRead.back(), std::string("prompt\n").size() + messages)
        << "everything is on screen before the wait for the last line";
    EXPECT_EQ(dialogue.input.outputSeenAtRead.front(), 0u) << "the first line was there already";
}

TEST(ConsoleOutput, ManyItemsGoOutInFewWrites) {
    ScriptedConsole dialogue("");
    for (int i = 0; i < 100000; ++i) {
        dialogue.console.printText(std::int64_t{i});
        dialogue.console.printText(" ");
    }
    dialogue.console.finish();
    EXPECT_LT(dialogue.output.writes, 20);
    EXPECT_EQ(dialogue.output.text.substr(0, 12), "0 1 2 3 4 5 ");
    // 488890 digits (10 + 180 + 2700 + 36000 + 450000, by length of number) and 100000 spaces.
    EXPECT_EQ(dialogue.output.text.size(), 588890u);
}

// The 256 KiB output buffer on both sides of full: text that just fits waits for the flush,
// one byte more sends the full buffer first, and a piece larger than the buffer goes out on
// its own after what was pending.
TEST(ConsoleOutput, TheBufferGoesOutWhenFullAndNotBefore) {
    constexpr std::size_t full = 256 * 1024;
    // The sizes below lie on the exact edge of the buffer, so a change of its size must stop the
    // build here.
    static_assert(full == Console::outputBufferSize);
    const struct {
        const char* name;
        std::vector<std::size_t> pieces;
        // Sizes of the writes made by printing alone. For {10, full}, the second piece exceeds the
        // full - 10 bytes left, so the 10 go out and the piece then just fits the emptied buffer.
        std::vector<std::size_t> writesBeforeFlush;
    } cases[] = {
        {"exactly full", {full - 1, 1}, {}},
        {"one byte over", {full, 1}, {full}},
        {"a piece that no longer fits", {10, full}, {10}},
        {"a piece larger than the buffer", {10, full + 1}, {10, full + 1}},
    };
    for (const auto& c : cases) {
        ScriptedConsole dialogue("");
        std::string expected;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            // A different letter for each piece, so that pieces sent in the wrong order show in
            // the text.
            const std::string piece(c.pieces[i], static_cast<char>('a' + i));
            dialogue.console.printText(piece);
            expected += piece;
        }
        // Must come before text(), which sends what is still held.
        EXPECT_EQ(dialogue.output.writeSizes, c.writesBeforeFlush) << c.name;
        EXPECT_EQ(dialogue.text(), expected) << c.name;
    }
}

// Printing attends to signals at every piece, an empty one aside.
TEST(ConsoleOutput, PrintingAttendsToSignals) {
    ScriptedConsole dialogue("");
    const AttentionProbe probe;
    dialogue.console.printText("a");
    dialogue.console.printText(std::int64_t{7});
    dialogue.console.printText("");
    // append returns on an empty view before it attends to signals, so the third call adds
    // nothing.
    EXPECT_EQ(probe.calls(), 2);
}

// Attention (a signal, output whose time has come) goes to the first console made, the
// program's, as long as it lives; a second one, such as an -o file's, never takes it.
TEST(ConsoleOutput, AttentionGoesToTheFirstConsoleMade) {
    {
        ScriptedConsole first("");
        // Holds only while no other Console is alive in the process, since the constructor takes
        // the hook only when it is free.
        EXPECT_EQ(attentionHookContext(), &first.console);
        {
            ScriptedConsole second("");
            EXPECT_EQ(attentionHookContext(), &first.console);
        }
        EXPECT_EQ(attentionHookContext(), &first.console) << "kept when the second goes";
    }
    EXPECT_EQ(attentionHookContext(), nullptr) << "given up when the first goes";
    ScriptedConsole next("");
    EXPECT_EQ(attentionHookContext(), &next.console);
}

TEST(ConsoleOutput, NumbersAreWrittenPlainly) {
    ScriptedConsole dialogue("");
    for (std::int64_t n :
         {std::int64_t{0}, std::int64_t{-7}, std::int64_t{-2147483648}, std::int64_t{4294967295}}) {
        dialogue.console.printText(n);
        dialogue.console.printText("|");
    }
    EXPECT_EQ(dialogue.text(), "0|-7|-2147483648|4294967295|");
}

TEST(ConsoleColours, ChangeIsWrittenOnlyBeforeVisibleTextAndOnlyWhenItDiffers) {
    ScriptedConsole dialogue("", true);
    printColourScript(dialogue.console);
    // The codes are bright green, magenta, the default and bright blue. Each goes through append
    // like text, so it keeps its place in the output; the blanks before the first one stay
    // uncoloured.
    EXPECT_EQ(dialogue.output.text,
              "plain  \n\x1b[92m"
              "1 2\x1b[35mB\x1b[39mn\x1b[94ma\x1b[39m");
}

TEST(ConsoleColours, NoEscapeSequencesWhenColoursAreOff) {
    ScriptedConsole dialogue("");
    dialogue.console.setColour(ConsoleColour::Result);
    dialogue.console.printText("x");
    // Without colours shown_ still follows wanted_, so it is Result here and finish must look at
    // the null back end before asking for a restore sequence.
    dialogue.console.finish();
    EXPECT_EQ(dialogue.output.text, "x");
}

TEST(ConsoleColours, FinishLeavesDefaultColourOnlyWhenNeeded) {
    ScriptedConsole dialogue("", true);
    // Changes only wanted_; finish goes by shown_, which is still Normal.
    dialogue.console.setColour(ConsoleColour::Result);
    dialogue.console.finish();
    EXPECT_EQ(dialogue.output.text, "") << "the colour never reached the screen";
}

TEST(ConsoleOutput, WriteErrorsReachTheCaller) {
    class FullDisk : public OutputSink {
        void write(const char*, std::size_t) override { throw OutputError("disk full"); }
    } sink;
    ScriptedInput input("");
    Console console(input, sink, false);
    // Only fills the buffer, so the sink's error cannot appear before the flush.
    console.printText("text");
    // sendBuffer empties the buffer before it writes, so the failed text is not sent again, and
    // the destructor writes nothing.
    EXPECT_THROW(console.flush(), OutputError);
}

}  // namespace
