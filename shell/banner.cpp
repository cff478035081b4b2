/*
 * Holds the start-up banner as fixed text and prints it through the console row by row.
 */
#include <array>
#include <string_view>

#include "shell/shell.h"

namespace {

// "VQL" in outline letters: eleven rows of exactly 45 characters, trailing spaces kept.
constexpr std::array<std::string_view, 11> bannerLines = {
    R"( ____    ____     _________     ____         )",
    R"(|    |  |    |   /  _____  \   |    |        )",
    R"(|    |  |    |  |  |     |  |  |    |        )",
    R"(|    |  |    |  |  |     |  |  |    |        )",
    R"(|    |  |    |  |  |     |  |  |    |        )",
    R"( \    \/    /   |  |     |  |  |    |        )",
    R"(  \        /    |  |  _  |  |  |    |        )",
    R"(   \      /     |  |_\ \_|  |  |    |        )",
    R"(    \    /       \____\ \__/   |    |_______ )",
    R"(     \  /              \ \     |            |)",
    R"(      \/                \_\    |____________|)",
};

}  // namespace

// The rows hold no line ends, so each is followed by its own. The array's size is fixed at 11: one
// row too many does not compile, while a dropped one leaves an empty entry that prints as a blank
// line.
void printBanner(Console& console) {
    for (const std::string_view line : bannerLines) {
        console.printText(line);
        console.printText("\n");
    }
}
