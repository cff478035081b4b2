/*
 * Holds the number parsers and the complaint builders to tables of literal inputs and expected
 * outcomes. Number cases print their text in quotes on failure, so that an empty or blank one
 * still shows.
 */
#include "command/command_arguments.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// One rule for every number, strtol's: whitespace, a sign, digits, and nothing after them.
TEST(CommandArguments, NumbersAreReadByStrtolsRule) {
    const struct {
        const char* text;
        // nullopt means refused. Overflow must give that, not the clamped limit strtol returns:
        // 9223372036854775807 is read, one more is not.
        std::optional<std::int64_t> number;
    } cases[] = {
        {"7", 7},
        {"+7", 7},
        {"-7", -7},
        {"-0", 0},
        {"007", 7},
        {" \t7", 7},
        {"2147483648", 2147483648},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"--7", std::nullopt},
        {"+-7", std::nullopt},
        {"-+7", std::nullopt},
        {"++7", std::nullopt},
        {"7 ", std::nullopt},
        {"7x", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseSigned(c.text), c.number) << "'" << c.text << "'";
    }
}

TEST(CommandArguments, UnsignedNumbersStopAtTheirMaximum) {
    // The second argument is the largest value accepted, itself included: 4294967295 passes and
    // 4294967296 does not.
    EXPECT_EQ(parseUnsigned("4294967295", 4294967295u), 4294967295u);
    EXPECT_EQ(parseUnsigned("+0", 4294967295u), 0u);
    EXPECT_EQ(parseUnsigned("4294967296", 4294967295u), std::nullopt);
    EXPECT_EQ(parseUnsigned("18446744073709551615", std::numeric_limits<std::uint64_t>::max()),
              std::numeric_limits<std::uint64_t>::max());
    // 2^64 does not fit the result type, so comparing a wrapped value with the maximum would miss
    // it; the reading itself has to notice the overflow.
    EXPECT_EQ(parseUnsigned("18446744073709551616", std::numeric_limits<std::uint64_t>::max()),
              std::nullopt);
    EXPECT_EQ(parseUnsigned(" 5", 100), 5u) << "whitespace before, as for a signed number";
    // A minus sign is refused even in "-0", which parseSigned reads as 0; strtoull would accept
    // "-1" and wrap it to 2^64 - 1.
    for (const char* text : {"", "+", "-1", "-0", "1 ", " "}) {
        EXPECT_EQ(parseUnsigned(text, 100), std::nullopt) << "'" << text << "'";
    }
}

// Every complaint in its words, refused as a command line that makes no sense (status 2).
TEST(CommandArguments, ComplaintsSayWhatIsWrongInOneWay) {
    // The lowest 64-bit number is spelt as a subtraction because 9223372036854775808 alone does
    // not fit the signed type.
    const struct {
        CommandError error;
        const char* words;
    } cases[] = {
        {invalid("dice", "3x"), "invalid dice '3x'"},
        {mustBeAtLeast("N", 1), "N must be at least 1"},
        {mustBeAtLeast("--size", -3), "--size must be at least -3"},
        {mustBeAtMost("N", 52), "N must be at most 52"},
        {mustBeAtMost("COUNT", -9223372036854775807 - 1),
         "COUNT must be at most -9223372036854775808"},
        {mustNotBeNegative("COUNT"), "COUNT must not be negative"},
        {mustBeGreater("MAX", "MIN"), "MAX must be greater than MIN"},
    };
    for (const auto& c : cases) {
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(c.error.what(), c.words);
        EXPECT_EQ(c.error.status, exitUsage) << c.words;
    }
    EXPECT_EQ(quoted("New York"), "'New York'");
}

}  // namespace
