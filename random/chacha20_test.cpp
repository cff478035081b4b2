#include "random/chacha20.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 32 bytes of hex as a key: each word from four bytes, little-endian.
ChaCha20Key keyFromHex(const std::string& hex) {
    ChaCha20Key key{};
    for (std::size_t byte = 0; byte < 32; ++byte) {
        const auto value =
            static_cast<std::uint32_t>(std::stoul(hex.substr(byte * 2, 2), nullptr, 16));
        key[byte / 4] |= value << (8 * (byte % 4));
    }
    return key;
}

// Words as the keystream's bytes, in hex.
std::string keystreamHex(const std::vector<std::uint32_t>& words) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint32_t word : words) {
        for (int byte = 0; byte < 4; ++byte) {
            const auto value = (word >> (8 * byte)) & 0xFF;
            hex += digits[value >> 4];
            hex += digits[value & 0xF];
        }
    }
    return hex;
}

std::vector<ChaCha20Code> codesThatRunHere() {
    std::vector<ChaCha20Code> codes;
    for (const ChaCha20Code code :
         {ChaCha20Code::Scalar, ChaCha20Code::Sse2, ChaCha20Code::Avx2, ChaCha20Code::Avx512}) {
        if (runsChaCha20Code(code)) {
            codes.push_back(code);
        }
    }
    return codes;
}

// RFC 8439's block function test (2.3.2) and its keystream test vectors (A.1). The 96-bit
// nonce's first word is the high half of the 64-bit counter here.
TEST(ChaCha20, GivesTheStandardsKeystreamBlocks) {
    const std::string zeros(64, '0');
    const struct {
        std::string key;
        std::uint64_t counter;
        std::uint64_t nonce;
        std::string block;
    } vectors[] = {
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         (std::uint64_t{0x09000000} << 32) | 1, 0x4a000000,
         "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4ed2826446079faa0914c2"
         "d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"},
        {zeros, 0, 0,
         "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7da41597c5157488d7724"
         "e03fb8d84a376a43b8f41518a11cc387b669b2ee6586"},
        {zeros, 1, 0,
         "9f07e7be5551387a98ba977c732d080dcb0f29a048e3656912c6533e32ee7aed29b721769ce64e43d571"
         "33b074d839d531ed1f28510afb45ace10a1f4b794d6f"},
        {zeros.substr(0, 63) + "1", 1, 0,
         "3aeb5224ecf849929b9d828db1ced4dd832025e8018b8160b82284f3c949aa5a8eca00bbb4a73bdad192"
         "b5c42f73f2fd4e273644c8b36125a64addeb006c13a0"},
        {"00ff" + zeros.substr(4), 2, 0,
         "72d54dfbf12ec44b362692df94137f328fea8da73990265ec1bbbea1ae9af0ca13b25aa26cb4a648cb9b"
         "9d1be65b2c0924a66c54d545ec1b7374f4872e99f096"},
        {zeros, 0, std::uint64_t{0x02000000} << 32,
         "c2c64d378cd536374ae204b9ef933fcd1a8b2288b3dfa49672ab765b54ee27c78a970e0e955c14f3a88e"
         "741b97c286f75f8fc299e8148362fa198a39531bed6d"},
    };
    for (const ChaCha20Code code : codesThatRunHere()) {
        for (const auto& vector : vectors) {
            // The block first among eight, so that the vector code computes it.
            std::vector<std::uint32_t> words(8 * chaCha20BlockWords);
            chaCha20Blocks(code, keyFromHex(vector.key), vector.counter, vector.nonce, words.data(),
                           8);
            words.resize(chaCha20BlockWords);
            EXPECT_EQ(keystreamHex(words), vector.block)
                << chaCha20CodeName(code) << ", key " << vector.key;
        }
    }
}

// Every code gives the plain code's words, for any number of blocks (whole passes of the
// vector code and leftovers), and carries the counter into word 13 in the middle of a pass.
TEST(ChaCha20, EveryCodeGivesThePlainCodesBlocks) {
    const ChaCha20Key key = keyFromHex(
        "c0ffee00112233445566778899aabbccddeeff0123456789abcdef0011223344556677fedcba98765432");
    for (const std::uint64_t counter :
         {std::uint64_t{0}, std::uint64_t{0xFFFFFFFD}, std::uint64_t{0x1FFFFFFFA}}) {
        for (const std::size_t blocks : {1, 3, 4, 7, 8, 9, 13, 16, 21, 32, 45}) {
            std::vector<std::uint32_t> expected(blocks * chaCha20BlockWords);
            chaCha20Blocks(ChaCha20Code::Scalar, key, counter, 7, expected.data(), blocks);
            for (const ChaCha20Code code : codesThatRunHere()) {
                std::vector<std::uint32_t> words(blocks * chaCha20BlockWords);
                chaCha20Blocks(code, key, counter, 7, words.data(), blocks);
                EXPECT_EQ(words, expected) << chaCha20CodeName(code) << ", counter " << counter
                                           << ", " << blocks << " blocks";
            }
        }
    }
}

}  // namespace
