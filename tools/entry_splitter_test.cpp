/*
 * Checks that the splitter's entries and their numbers depend only on the input's bytes, by
 * cutting each input at every piece size and comparing with one expected list.
 */
#include "tools/entry_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split(char end, const std::string& input, std::size_t pieceSize) {
    std::vector<std::string> entries;
    const auto take = [&entries](std::string_view entry, std::uint64_t number) {
        entries.push_back(std::to_string(number) + ":" + std::string(entry));
    };
    EntrySplitter<decltype(take)> splitter(end, take);
    // The last piece may be shorter, as substr stops at the end; pieceSize must be above 0 for the
    // loop to end.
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
        // Going one past the size gives the empty input a run too.
        for (std::size_t pieceSize = 1; pieceSize <= c.input.size() + 1; ++pieceSize) {
            EXPECT_EQ(split(c.end, c.input, pieceSize), c.entries)
                << int(c.end) << " " << c.input << " in pieces of " << pieceSize;
        }
    }
}

}  // namespace
