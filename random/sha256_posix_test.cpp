// SHA-256 against OpenSSL's, which only the tests link.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "random/sha256.h"

namespace {

Sha256Digest openSslSha256(const std::string& bytes) {
    Sha256Digest digest{};
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr),
              1);
    EXPECT_EQ(size, digest.size());
    return digest;
}

// Every length up to three blocks and beyond, so each place the padding's 0x80 and length
// can fall is met, with bytes of every value.
TEST(Sha256, GivesOpenSslsDigestAtEveryLength) {
    std::mt19937 choices(20270103);
    for (std::size_t length = 0; length <= 260; ++length) {
        std::string bytes(length, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(choices());
        }
        EXPECT_EQ(sha256(bytes), openSslSha256(bytes)) << length << " bytes";
    }
}

}  // namespace
