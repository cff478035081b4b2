#include "random/seed.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// SHA-256 of "abc" (FIPS 180-4's example), as the hexadecimal digits of its bytes.
const std::string abcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(SpelledSeed, APhraseIsItsSha256DigestAsTheKeysBytes) {
    const auto key = keyFromSpelledSeed("phrase:abc");
    ASSERT_TRUE(key.has_value());
    // Each word little-endian from four of the digest's bytes, in order: all 256 bits.
    const ChaCha20Key expected = {0xbf1678ba, 0xeacf018f, 0xde404141, 0x2322ae5d,
                                  0xa36103b0, 0x9c7a1796, 0x61ff10b4, 0xad1500f2};
    EXPECT_EQ(*key, expected);
    EXPECT_EQ(keyFromSpelledSeed("key:" + abcDigest), expected);
    EXPECT_EQ(keySeedSpelling(expected), "key:" + abcDigest);
}

TEST(SpelledSeed, APhraseIsTakenByteForByte) {
    // Spaces, case and the composed and decomposed forms of a letter are different phrases.
    const char* const phrases[] = {"phrase:draw 2027-01-03",  "phrase:draw 2027-01-03 ",
                                   "phrase: draw 2027-01-03", "phrase:Draw 2027-01-03",
                                   "phrase:\xc3\xa9",         "phrase:e\xcc\x81"};
    for (const char* first : phrases) {
        for (const char* second : phrases) {
            ASSERT_TRUE(keyFromSpelledSeed(first)) << first;
            EXPECT_EQ(keyFromSpelledSeed(first) == keyFromSpelledSeed(second),
                      std::string(first) == second)
                << first << " and " << second;
        }
    }
}

TEST(SpelledSeed, AKeySpellingGivesBackExactlyItsKey) {
    std::mt19937 choices(20270103);
    for (int trial = 0; trial < 100; ++trial) {
        ChaCha20Key key;
        for (std::uint32_t& word : key) {
            word = static_cast<std::uint32_t>(choices());
        }
        const std::string spelling = keySeedSpelling(key);
        EXPECT_EQ(spelling.size(), 68u);
        EXPECT_EQ(spelling.find_first_not_of("0123456789abcdef", 4), std::string::npos);
        EXPECT_EQ(keyFromSpelledSeed(spelling), key) << spelling;
    }
    // Capital digits write the same bytes.
    std::string upper = abcDigest;
    for (char& digit : upper) {
        digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
    }
    EXPECT_EQ(keyFromSpelledSeed("KEY:" + abcDigest), std::nullopt);
    EXPECT_EQ(keyFromSpelledSeed("key:" + upper), keyFromSpelledSeed("key:" + abcDigest));
}

TEST(SpelledSeed, RefusesWhatIsNoPhraseOrKey) {
    const std::string refused[] = {
        "",
        "7",
        "abc",
        "phrase:",
        "Phrase:abc",
        "phrase abc",
        "key:",
        "key:" + abcDigest.substr(1),
        "key:" + abcDigest + "0",
        "key:" + abcDigest.substr(1) + "g",
        "key:" + abcDigest.substr(1) + " ",
        "key: " + abcDigest.substr(1),
        "key:0x" + abcDigest.substr(2),
        "phrase:\xff",
        "phrase:Gr\xfc\xdf"
        "e",
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(keyFromSpelledSeed(text), std::nullopt) << text;
    }
}

TEST(Utf8, TakesEveryCharacterAndNothingElse) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"plain ASCII, \t and \x7f", true},
        {"\xc2\x80", true},          // U+0080, the first of two bytes
        {"\xdf\xbf", true},          // U+07FF
        {"\xe0\xa0\x80", true},      // U+0800, the first of three
        {"\xed\x9f\xbf", true},      // U+D7FF, below the surrogates
        {"\xee\x80\x80", true},      // U+E000, above them
        {"\xef\xbf\xbf", true},      // U+FFFF
        {"\xf0\x90\x80\x80", true},  // U+10000, the first of four
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF, the last
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x8e\xb2",
         true},
        {"\x80", false},              // a continuation byte alone
        {"\xc0\x80", false},          // NUL, overlong
        {"\xc1\xbf", false},          // U+007F, overlong
        {"\xe0\x9f\xbf", false},      // U+07FF, overlong
        {"\xf0\x8f\xbf\xbf", false},  // U+FFFF, overlong
        {"\xed\xa0\x80", false},      // U+D800, a surrogate
        {"\xed\xbf\xbf", false},      // U+DFFF
        {"\xf4\x90\x80\x80", false},  // U+110000
        {"\xf5\x80\x80\x80", false},
        {"\xff", false},
        {"\xe2\x82", false},   // cut short at the end
        {"\xe2\x82x", false},  // cut short before another character
        {"\xc3\xbc\xc3", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isUtf8(c.text), c.valid) << testing::PrintToString(std::string(c.text));
    }
}

}  // namespace
