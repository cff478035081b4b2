/*
 * Checks the readme byte for byte where it matters: colours, line count, widths and the contact
 * line. One test goes through showReadme with the address of the build, the other through
 * printReadme with addresses around the width limit.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "shell/shell.h"
#include "testing/scripted_dialogue.h"

namespace {

// A final line end does not add an empty line, but two in a row do.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(Readme, ThirteenLinesOfSixtyFiveInAccentThenAnEmptyLine) {
    ScriptedDialogue dialogue("", true);
    showReadme(dialogue.context);
    dialogue.console.finish();
    const std::string& text = dialogue.output.text;
    ASSERT_EQ(text.rfind("\x1b[94m", 0), 0u);
    ASSERT_EQ(text.substr(text.size() - 7), "\n\n\x1b[39m");
    // Cuts the five bytes of each colour sequence and keeps both line ends, so the empty line
    // counts as the fourteenth.
    const auto lines = linesOf(text.substr(5, text.size() - 10));
    ASSERT_EQ(lines.size(), 14u);
    for (std::size_t i = 0; i < 13; ++i) {
        if (i != 11) {  // the contact line has a test of its own
            EXPECT_EQ(lines[i].size(), 65u) << lines[i];
        }
    }
    EXPECT_EQ(lines[0], "Welcome to Varnoquil. This can do a lot of                       ");
    EXPECT_EQ(lines[11].substr(0, lines[11].find_last_not_of(' ') + 1),
              std::string("email it to me at ") + VQL_TEST_CONTACT_ADDRESS + ", also if you have");
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(dialogue.input.reads, 0) << "the readme reads nothing";
}

TEST(Readme, ContactAddressDecidesTheTwelfthLine) {
    struct Case {
        std::string address;
        std::string line;
    };
    // The fixed words take 36 characters: an address of 5 gives 41 and needs 24 blanks, one of 29
    // fills the 65 exactly, and one of 31 makes 67 and gets no padding.
    const Case cases[] = {
        {"a@b.c", "email it to me at a@b.c, also if you have" + std::string(24, ' ')},
        {"exactly-29-characters@exa.org",
         "email it to me at exactly-29-characters@exa.org, also if you have"},
        {"thirty-one-characters@example.o",
         "email it to me at thirty-one-characters@example.o, also if you have"},
    };
    for (const Case& c : cases) {
        ScriptedDialogue dialogue("");
        printReadme(dialogue.console, c.address);
        EXPECT_EQ(linesOf(dialogue.text())[11], c.line) << c.address;
    }
}

}  // namespace
