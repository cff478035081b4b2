/*
 * Pins down the text that a bag is stored as and the reasons its decoder gives for refusing a
 * file. Round trips and one literal file fix what the encoder writes; cuts, changed bytes and a
 * table of hand-made files fix what the decoder rejects. Hand-made bodies pass through
 * withChecksum, so that a refusal comes from the fault under test and not from a stale checksum,
 * and refusalOf turns the thrown BagStateError into a value to compare.
 */
#include "bags/bag_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A file's bytes with its checksum line made right for what comes before it, as a later
// version or a careful forger would write them.
std::string withChecksum(const std::string& body) {
    // Eight hex digits and the terminating null fill the nine bytes exactly. Zero padding keeps
    // the width fixed: 0x1a2b is written as 00001a2b.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", crc32(body));
    return body + "crc32 " + hex + "\n";
}

BagRefusal refusalOf(const std::string& bytes) {
    try {
        decodeBagState(bytes);
    } catch (const BagStateError& error) {
        return error.refusal;
    }
    // Reached only when decoding threw nothing. ADD_FAILURE marks the test as failed and carries
    // on, so the Damaged returned next merely satisfies the return type; a caller that expects
    // Damaged still fails.
    ADD_FAILURE() << "accepted: " << testing::PrintToString(bytes);
    return BagRefusal::Damaged;
}

TEST(BagState, Crc32IsZlibs) {
    EXPECT_EQ(crc32(""), 0u);
    // The digits 1 to 9 are the customary check input for CRCs; a CRC-32 with another polynomial
    // or bit order would miss this value.
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(BagState, WhatIsWrittenReadsBackTheSame) {
    // The default state has to be valid as it stands: the decoder refuses a round of 0, so a fresh
    // state's round must start above that. The last case takes the largest 64-bit round.
    const BagState states[] = {
        {},
        {1, {"Alice"}},
        {7, {"b", "a", "c"}},
        // Bytes that mean something in the format are plain bytes in an entry.
        {2, {"two\nlines", std::string("nul\0inside", 10), "12:colon", "crc32 00000000", " "}},
        {18446744073709551615u, {std::string(100000, 'x')}},
    };
    for (const BagState& state : states) {
        EXPECT_EQ(decodeBagState(encodeBagState(state)), state);
    }
}

TEST(BagState, TheFileIsPlainTextThatSaysWhatItIs) {
    // Comparing with a literal catches a change made to encoder and decoder together, which a
    // round trip cannot notice. The number before the colon counts the entry's bytes, and entries
    // keep their order: Bob stays ahead of Al.
    EXPECT_EQ(encodeBagState({3, {"Bob", "Al"}}), withChecksum("vql bag\nformat 1\nround 3\n"
                                                               "given 2\n3:Bob\n2:Al\n"));
}

TEST(BagState, EveryCutOfAFileIsRefusedAsDamaged) {
    const std::string whole = encodeBagState({4, {"one", "two", "three"}});
    // Stops one byte short of the whole, so losing just the final line end must be refused too. A
    // cut inside the first line has to count as Damaged, not Foreign.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_EQ(refusalOf(whole.substr(0, size)), BagRefusal::Damaged) << size;
    }
}

TEST(BagState, EveryChangedByteIsRefused) {
    const std::string whole = encodeBagState({4, {"one", "two", "three"}});
    for (std::size_t at = 0; at < whole.size(); ++at) {
        // 0x20 swaps the case of an ASCII letter, which includes any hex letter in the checksum,
        // and 0x80 leaves ASCII. Only the refusal itself is checked, as its kind may depend on the
        // place of the change.
        for (const unsigned char flip : {0x01, 0x20, 0x80}) {
            std::string changed = whole;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            try {
                decodeBagState(changed);
                ADD_FAILURE() << "a change at byte " << at << " was read as a bag";
            } catch (const BagStateError&) {
            }
        }
    }
}

TEST(BagState, ForeignLaterAndMalformedFilesAreToldApart) {
    // The rows also fix which check wins: format 2 is reported as Later whether or not the
    // checksum fits, and a line end added after the checksum line is called cut short, not extra
    // bytes.
    const struct {
        std::string bytes;
        BagRefusal refusal;
        std::string words;
    } cases[] = {
        {"Alice\nBob\n", BagRefusal::Foreign, "is not a bag of vql's"},
        {"\x89PNG\r\n\x1a\n", BagRefusal::Foreign, "is not a bag of vql's"},
        {"vql bags\n", BagRefusal::Foreign, "is not a bag of vql's"},
        {"", BagRefusal::Damaged, "is damaged: it is empty"},
        {"vql b", BagRefusal::Damaged, "is damaged: it is cut short"},
        // A later format may change everything after its line, the checksum too.
        {"vql bag\nformat 2\nwhatever comes next\n", BagRefusal::Later,
         "was written by a later vql (format 2; this one reads format 1)"},
        {withChecksum("vql bag\nformat 2\nround 1\ngiven 0\n"), BagRefusal::Later,
         "was written by a later vql (format 2; this one reads format 1)"},
        {withChecksum("vql bag\nformat 0\nround 1\ngiven 0\n"), BagRefusal::Damaged,
         "is damaged: its format is 0"},
        {withChecksum("vql bag\nformat 01\nround 1\ngiven 0\n"), BagRefusal::Damaged,
         "is damaged: a number that is not one"},
        {withChecksum("vql bag\nformat 1\nround 0\ngiven 0\n"), BagRefusal::Damaged,
         "is damaged: its round or count is out of range"},
        {withChecksum("vql bag\nformat 1\nround 1\ngiven 2\n1:a\n"), BagRefusal::Damaged,
         "is damaged: its round or count is out of range"},
        {withChecksum("vql bag\nformat 1\nround 1\ngiven 1\n2:a\n"), BagRefusal::Damaged,
         "is damaged: an entry's length does not match its bytes"},
        {withChecksum("vql bag\nformat 1\nround 1\ngiven 1\n0:\n\n"), BagRefusal::Damaged,
         "is damaged: an entry's length does not match its bytes"},
        {withChecksum("vql bag\nformat 1\nround 1\ngiven 2\n1:a\n1:a\n"), BagRefusal::Damaged,
         "is damaged: an entry given twice"},
        {withChecksum("vql bag\nformat 1\nround 1\ngiven 0\nmore\n"), BagRefusal::Damaged,
         "is damaged: bytes after its entries"},
        {withChecksum("vql bag\nformat 1\nround 1\n"), BagRefusal::Damaged,
         "is damaged: no 'given' line where one belongs"},
        {withChecksum("vql bag\nformat 1\nround 1\ngiven 0\n") + "\n", BagRefusal::Damaged,
         "is damaged: it is cut short"},
        {"vql bag\nformat 1\nround 1\ngiven 0\ncrc32 00000000\n", BagRefusal::Damaged,
         "is damaged: its checksum does not match"},
    };
    for (const auto& c : cases) {
        try {
            decodeBagState(c.bytes);
            ADD_FAILURE() << "accepted: " << testing::PrintToString(c.bytes);
        } catch (const BagStateError& error) {
            EXPECT_EQ(error.refusal, c.refusal) << testing::PrintToString(c.bytes);
            // The words begin with a verb because a bag's complaint puts the file's path in front
            // of them.
            EXPECT_EQ(error.what(), c.words) << testing::PrintToString(c.bytes);
        }
    }
}

}  // namespace
