// The block function against OpenSSL's ChaCha20, which only this test links.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "random/chacha20.h"

namespace {

// OpenSSL's keystream: zeros encrypted under the key, with the 16-byte IV of its ChaCha20
// (the 32-bit block counter, then the 96-bit nonce, each little-endian).
std::vector<std::uint32_t> openSslKeystream(const ChaCha20Key& key, std::uint64_t counter,
                                            std::uint64_t nonce, std::size_t blocks) {
    unsigned char keyBytes[32];
    std::memcpy(keyBytes, key.data(), sizeof keyBytes);
    unsigned char iv[16];
    std::memcpy(iv, &counter, 8);
    std::memcpy(iv + 8, &nonce, 8);
    std::vector<unsigned char> bytes(blocks * 64);
    const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> cipher(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    int written = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(cipher.get(), EVP_chacha20(), nullptr, keyBytes, iv), 1);
    EXPECT_EQ(EVP_EncryptUpdate(cipher.get(), bytes.data(), &written, bytes.data(),
                                static_cast<int>(bytes.size())),
              1);
    std::vector<std::uint32_t> words(blocks * chaCha20BlockWords);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

// Random keys, counters and lengths, counters near the carry into word 13 among them.
TEST(ChaCha20, GivesOpenSslsKeystream) {
    std::mt19937_64 choices(20261216);
    for (int trial = 0; trial < 200; ++trial) {
        ChaCha20Key key;
        for (std::uint32_t& word : key) {
            word = static_cast<std::uint32_t>(choices());
        }
        std::uint64_t counter = choices();
        if (trial % 2 == 0) {
            // Within a few blocks of the low word's wrap.
            counter |= 0xFFFFFFF0;
        }
        const std::uint64_t nonce = trial % 3 == 0 ? 0 : choices();
        const std::size_t blocks = 1 + choices() % 40;
        std::vector<std::uint32_t> words(blocks * chaCha20BlockWords);
        chaCha20Blocks(key, counter, nonce, words.data(), blocks);
        ASSERT_EQ(words, openSslKeystream(key, counter, nonce, blocks))
            << "trial " << trial << ", counter " << counter << ", " << blocks << " blocks";
    }
}

// The vector code this processor runs is what the system says it has (the flags in
// /proc/cpuinfo are those the kernel enabled): code it lacks would end the program with an
// illegal instruction, and code it has left unused costs speed.
TEST(ChaCha20Code, TheVectorCodeRunIsWhatTheSystemReports) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the vector code is x86-64's";
#endif
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line) && !line.starts_with("flags")) {
    }
    if (line.empty()) {
        GTEST_SKIP() << "no flags in /proc/cpuinfo";
    }
    std::istringstream words(line.substr(line.find(':') + 1));
    const std::set<std::string> flags{std::istream_iterator<std::string>(words),
                                      std::istream_iterator<std::string>()};
    EXPECT_TRUE(runsChaCha20Code(ChaCha20Code::Sse2));
    EXPECT_EQ(runsChaCha20Code(ChaCha20Code::Avx2), flags.contains("avx2"));
    EXPECT_EQ(runsChaCha20Code(ChaCha20Code::Avx512), flags.contains("avx512f"));
}

}  // namespace
