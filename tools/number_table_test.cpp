#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scripted_dialogue.h"

namespace {

const std::string prompts =
    "What is the minimum number for this table? (zero is default)\n"
    "What is the maximum number for this table? (100 is default)\n"
    "How many colums should the table have?\n"
    "How many rows should the table have?\n";

// The table part of the output, after the prompts.
std::string tableOf(ScriptedDialogue& dialogue) {
    const std::string& text = dialogue.text();
    EXPECT_EQ(text.substr(0, prompts.size()), prompts);
    return text.substr(std::min(prompts.size(), text.size()));
}

TEST(NumberTable, SeedsFromTheCalendarAndDiscardsOneValue) {
    ScriptedDialogue dialogue("0\n9\n1\n1\n");
    dialogue.clocks.seconds = 1;
    dialogue.random.seed(999);  // whatever came before is replaced by the clock
    runNumberTable(dialogue.context);
    EXPECT_EQ(tableOf(dialogue), "\n\n7 \n\n");
}

TEST(NumberTable, EmptyShapesPrintOnlyLineEnds) {
    struct Case {
        std::string input;
        std::string table;
    };
    for (const Case& c : {Case{"0\n10\n0\n3\n", "\n\n\n\n\n\n"}, Case{"0\n10\n4\n0\n", "\n\n\n"}}) {
        ScriptedDialogue dialogue(c.input);
        runNumberTable(dialogue.context);
        EXPECT_EQ(tableOf(dialogue), c.table) << c.input;
    }
}

TEST(NumberTable, EveryValueIsFollowedByASpaceAndRowsByALineEnd) {
    ScriptedDialogue dialogue("1\n2\n3\n2\n");
    dialogue.clocks.seconds = 1700000000;
    runNumberTable(dialogue.context);
    const std::string table = tableOf(dialogue);
    ASSERT_EQ(table.size(), 2 + 2 * 7 + 1u);
    for (const std::size_t row : {2u, 9u}) {
        for (std::size_t cell = 0; cell < 3; ++cell) {
            const char value = table[row + 2 * cell];
            EXPECT_TRUE(value == '1' || value == '2') << table;
            EXPECT_EQ(table[row + 2 * cell + 1], ' ');
        }
        EXPECT_EQ(table[row + 6], '\n');
    }
}

// Rows are made in batches of cells: on both sides of a batch's size, and of two, every row
// still has all its cells and one line end.
TEST(NumberTable, RowsAcrossBatchEdgesKeepEveryCell) {
    for (const std::size_t columns : {4095, 4096, 4097, 8192, 8193}) {
        ScriptedDialogue dialogue("0\n9\n" + std::to_string(columns) + "\n3\n");
        runNumberTable(dialogue.context);
        std::istringstream table(tableOf(dialogue).substr(2));
        std::size_t rows = 0;
        for (std::string row; std::getline(table, row) && !row.empty(); ++rows) {
            ASSERT_EQ(row.size(), 2 * columns) << columns;
            for (std::size_t cell = 0; cell < columns; ++cell) {
                ASSERT_TRUE(row[2 * cell] >= '0' && row[2 * cell] <= '9' &&
                            row[2 * cell + 1] == ' ')
                    << columns << " cell " << cell;
            }
        }
        EXPECT_EQ(rows, 3u) << columns;
    }
}

TEST(NumberTable, BadBoundsAndCountsAreAskedForAgain) {
    // A minimum no maximum can exceed, a maximum equal to and below the minimum, then
    // negative column and row counts.
    ScriptedDialogue dialogue("2147483647\n5\n5\n4\n6\n-1\n1\n-2\n1\n");
    runNumberTable(dialogue.context);
    const std::string message = "Bad input. Input again: \n";
    EXPECT_EQ(dialogue.text(),
              "What is the minimum number for this table? (zero is default)\n" + message +
                  "What is the maximum number for this table? (100 is default)\n" + message +
                  message + "How many colums should the table have?\n" + message +
                  "How many rows should the table have?\n" + message + "\n\n6 \n\n");
}

// The highest minimum that still leaves a maximum is taken as it is.
TEST(NumberTable, MinimumJustBelowTheTopIsKept) {
    ScriptedDialogue dialogue("2147483646\n2147483647\n1\n1\n");
    runNumberTable(dialogue.context);
    const std::string table = tableOf(dialogue);
    EXPECT_TRUE(table == "\n\n2147483646 \n\n" || table == "\n\n2147483647 \n\n") << table;
}

// Draws rows x columns values with the table's rule from a source seeded like the tool's.
std::vector<long long> expectedValues(std::uint32_t seconds, long long minimum, long long maximum,
                                      int cells) {
    RandomSource reference;
    reference.seed(seconds);
    reference.next();
    std::vector<long long> values;
    for (int i = 0; i < cells; ++i) {
        values.push_back(minimum + static_cast<long long>(reference.draw(
                                       static_cast<std::uint64_t>(maximum - minimum + 1))));
    }
    return values;
}

std::vector<long long> parseValues(const std::string& table) {
    std::istringstream in(table);
    std::vector<long long> values;
    for (long long value = 0; in >> value;) {
        values.push_back(value);
    }
    return values;
}

TEST(NumberTable, BoundsOfEveryWidthStayInRangeAndFollowTheDrawRule) {
    struct Case {
        long long minimum;
        long long maximum;
    };
    for (const Case c : {Case{-3, -1}, Case{0, 32767}, Case{0, 1000000},
                         Case{-2147483648LL, 2147483647LL}, Case{2147483646, 2147483647}}) {
        std::ostringstream input;
        input << c.minimum << "\n" << c.maximum << "\n20\n50\n";
        ScriptedDialogue dialogue(input.str());
        dialogue.clocks.seconds = 1234567;
        runNumberTable(dialogue.context);
        const auto values = parseValues(tableOf(dialogue));
        EXPECT_EQ(values, expectedValues(1234567, c.minimum, c.maximum, 1000)) << c.minimum;
        for (const long long value : values) {
            ASSERT_GE(value, c.minimum);
            ASSERT_LE(value, c.maximum);
        }
        if (c.maximum - c.minimum > 100000) {
            EXPECT_GT(*std::max_element(values.begin(), values.end()), c.minimum + 32767)
                << "wide bounds must not be capped at 15 bits";
        }
    }
}

TEST(NumberTable, SameSecondSameTable) {
    std::set<std::string> tables;
    for (int run = 0; run < 2; ++run) {
        ScriptedDialogue dialogue("0\n100\n5\n5\n");
        dialogue.clocks.seconds = 42;
        dialogue.random.seed(static_cast<std::uint32_t>(run * 777));
        runNumberTable(dialogue.context);
        tables.insert(dialogue.text());
    }
    EXPECT_EQ(tables.size(), 1u);
}

TEST(NumberTable, ValuesInResultWithOneSequenceForTheWholeTable) {
    ScriptedDialogue dialogue("0\n9\n2\n2\n", true);
    runNumberTable(dialogue.context);
    dialogue.console.finish();
    const std::string text = dialogue.output.text.substr(prompts.size());
    EXPECT_EQ(text.find("\x1b[92m"), 2u) << text;
    EXPECT_EQ(text.find("\x1b[", 3), text.size() - 5) << "only the final reset follows";
}

// The command's table: rows of exactly COLUMNS values, one space between them and none at the
// end, on both sides of a batch of cells (4096) and of two; and every value in its canonical
// text within the bounds, with texts made up front on both sides of their limits (16 bytes
// with the space, the most copied in one piece, and one more; 65536 values and one more; as
// many cells as values and one fewer) and made one by one.
TEST(NumberTableCommand, EveryRowHasItsCellsInCanonicalTextWithinTheBounds) {
    struct Case {
        std::string minimum;
        std::string maximum;
        int columns;
        int rows;
    };
    const Case cases[] = {
        {"0", "9", 4095, 2},
        {"0", "9", 4096, 2},
        {"0", "9", 4097, 2},
        {"0", "9", 8192, 1},
        {"0", "9", 8193, 1},
        {"100000000000000", "100000000000009", 100, 10},    // 15 digits: 16 bytes a text
        {"1000000000000000", "1000000000000009", 100, 10},  // 16 digits: 17
        {"-99999999999999", "-99999999999990", 100, 10},    // 14 digits and a sign: 16
        {"-999999999999999", "-999999999999990", 100, 10},  // 15 and a sign: 17
        {"-9223372036854775808", "-9223372036854775799", 100, 10},
        {"0", "65535", 256, 256},  // 65536 values, as many cells: all made up front
        {"0", "65536", 256, 257},  // one value more, more cells: made one by one
        {"0", "999", 999, 1},      // one cell fewer than values
        {"0", "999", 1000, 1},     // as many
        {"-9223372036854775808", "9223372036854775807", 50, 4},
    };
    for (const Case& c : cases) {
        ScriptedDialogue dialogue("");
        dialogue.runCommand({"table", "--", c.minimum, c.maximum, std::to_string(c.columns),
                             std::to_string(c.rows)});
        const long long minimum = std::stoll(c.minimum);
        const long long maximum = std::stoll(c.maximum);
        const std::string& text = dialogue.text();
        std::istringstream lines(text);
        int rows = 0;
        std::set<long long> seen;
        for (std::string row; std::getline(lines, row); ++rows) {
            ASSERT_FALSE(row.empty() || row.back() == ' ' || row.front() == ' ')
                << c.minimum << " " << c.columns << " row " << rows;
            std::istringstream cells(row);
            int columns = 0;
            for (std::string cell; std::getline(cells, cell, ' '); ++columns) {
                const long long value = std::stoll(cell);
                ASSERT_EQ(std::to_string(value), cell) << c.minimum << " " << c.columns;
                ASSERT_GE(value, minimum);
                ASSERT_LE(value, maximum);
                seen.insert(value);
            }
            EXPECT_EQ(columns, c.columns) << c.minimum << " row " << rows;
        }
        EXPECT_EQ(rows, c.rows) << c.minimum << " " << c.columns;
        EXPECT_TRUE(text.empty() || text.back() == '\n');
        // In unsigned arithmetic: the whole 64-bit range overflows a signed difference (and
        // its span wraps to 0).
        const auto span =
            static_cast<unsigned long long>(maximum) - static_cast<unsigned long long>(minimum) + 1;
        if (span != 0 && span <= 10) {
            // Every text of a small span turns up, the last one among them.
            EXPECT_EQ(seen.size(), span) << c.minimum;
        }
    }
}

}  // namespace
