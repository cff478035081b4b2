#include "entries/entries.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/scripted_console.h"

namespace {

// The entries handed over for these operands and this input, in order.
std::vector<std::string> entriesOf(std::vector<std::string> operands, const std::string& input) {
    ScriptedConsole scripted(input);
    CommandArguments arguments;
    arguments.name = "pick";
    arguments.operands = std::move(operands);
    std::vector<std::string> entries;
    forEachEntry(scripted.console, arguments,
                 [&entries](std::string_view entry) { entries.emplace_back(entry); });
    return entries;
}

// Operands are the entries as typed, an empty one too, and the input is then not read; with
// none, the lines of the input, without empty ones or the carriage return before a line end.
TEST(Entries, AreTheOperandsElseTheLinesOfTheInput) {
    EXPECT_EQ(entriesOf({"b", "", "a"}, "x\ny\n"), (std::vector<std::string>{"b", "", "a"}));
    EXPECT_EQ(entriesOf({}, "x\n\r\n\ny \r\nz"), (std::vector<std::string>{"x", "y ", "z"}));
    EXPECT_EQ(entriesOf({}, "a\rb\n\r\r\n"), (std::vector<std::string>{"a\rb", "\r"}));
    EXPECT_TRUE(entriesOf({}, "").empty());
    EXPECT_TRUE(entriesOf({}, "\n\r\n").empty());
}

// An input that cannot be read: what came before it is handed over, then InputError.
TEST(Entries, AReadErrorIsAnErrorAfterTheLinesBeforeIt) {
    class FailingInput : public InputSource {
      public:
        std::ptrdiff_t read(char* buffer, std::size_t size) override {
            if (reads++ > 0) {
                throw InputError("Is a directory");
            }
            const std::string_view first = "one\ntw";
            std::copy_n(first.data(), std::min(size, first.size()), buffer);
            return static_cast<std::ptrdiff_t>(std::min(size, first.size()));
        }
        int reads = 0;
    } input;
    CapturedOutput output;
    Console console(input, output, false);
    std::vector<std::string> entries;
    CommandArguments arguments;
    arguments.name = "pick";
    EXPECT_THROW(forEachEntry(console, arguments,
                              [&entries](std::string_view entry) { entries.emplace_back(entry); }),
                 InputError);
    EXPECT_EQ(entries, std::vector<std::string>{"one"});
}

std::vector<std::string> split(char end, const std::string& input, std::size_t pieceSize) {
    std::vector<std::string> entries;
    const auto take = [&entries](std::string_view entry, std::uint64_t number) {
        entries.push_back(std::to_string(number) + ":" + std::string(entry));
    };
    EntrySplitter<decltype(take)> splitter(end, take);
    for (std::size_t at = 0; at < input.size(); at += pieceSize) {
        splitter.take(std::string_view(input).substr(at, pieceSize));
    }
    splitter.finish();
    return entries;
}

// Lines and NUL-terminated entries, in pieces of every size: the same entries each time.
TEST(EntrySplitter, EntriesEndAtTheirEndByteWhereverThePiecesBreak) {
    using namespace std::string_literals;
    const struct {
        char end;
        std::string input;
        std::vector<std::string> entries;
    } cases[] = {
        {'\n', "a\nbb\r\n\n\r\nccc", {"1:a", "2:bb", "5:ccc"}},
        {'\n', "\na\r\r\n \n", {"2:a\r", "3: "}},
        {'\n', "x\0y\n"s, {"1:x\0y"s}},
        {'\0', "a\0bb\r\0\0c\nd\n"s, {"1:a", "2:bb\r", "4:c\nd\n"}},
        {'\0', "one line\n", {"1:one line\n"}},
        {'\0', "", {}},
    };
    for (const auto& c : cases) {
        for (std::size_t pieceSize = 1; pieceSize <= c.input.size() + 1; ++pieceSize) {
            EXPECT_EQ(split(c.end, c.input, pieceSize), c.entries)
                << int(c.end) << " " << c.input << " in pieces of " << pieceSize;
        }
    }
}

}  // namespace
