// What the commands' random source costs: ChaCha20 blocks per second with each kind of code
// this processor runs, and a fair draw below 101 (a table cell's) per second. Built with
// VQL_BENCH_OPENSSL (and -lcrypto), also the fastest code against OpenSSL's own ChaCha20
// (EVP, as `openssl speed -evp chacha20` runs it, on 16 KiB buffers) in the same process:
// short passes of each in turn, the best of each, so that a busy machine slows both alike.
// Built and run by bench/commands_bench.sh.

#include <chrono>
#include <cstdio>
#include <vector>

#include "random/chacha20.h"
#include "random/fair_random.h"

#if defined(VQL_BENCH_OPENSSL)
#include <openssl/evp.h>

#include <algorithm>
#endif

namespace {

double secondsFor(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    constexpr std::size_t blocks = 16;
    constexpr int passes = 200'000;  // 200 MiB of keystream
    std::vector<std::uint32_t> out(blocks * chaCha20BlockWords);
    std::uint32_t sink = 0;
    for (const ChaCha20Code code :
         {ChaCha20Code::Scalar, ChaCha20Code::Sse2, ChaCha20Code::Avx2, ChaCha20Code::Avx512}) {
        if (!runsChaCha20Code(code)) {
            std::printf("  ChaCha20 %-6s   not on this processor\n",
                        std::string(chaCha20CodeName(code)).c_str());
            continue;
        }
        const double seconds = secondsFor([&] {
            for (int pass = 0; pass < passes; ++pass) {
                chaCha20Blocks(code, ChaCha20Key{1, 2, 3}, std::uint64_t(pass) * blocks, 0,
                               out.data(), blocks);
                sink += out[5];
            }
        });
        const double bytes = double(passes) * blocks * 64;
        std::printf("  ChaCha20 %-6s %7.0f MiB/s, %5.2f ns per 32-bit word%s\n",
                    std::string(chaCha20CodeName(code)).c_str(), bytes / seconds / (1 << 20),
                    seconds / (bytes / 4) * 1e9,
                    code == fastestChaCha20Code() ? "  (the one vql uses here)" : "");
    }
#if defined(VQL_BENCH_OPENSSL)
    {
        // As many bytes in a pass of each: 400 buffers of 16 KiB, or 6400 calls of the 16
        // blocks that FairRandom asks for at a time.
        constexpr int buffers = 400;
        constexpr std::size_t bufferSize = 16384;
        std::vector<unsigned char> plain(bufferSize);
        std::vector<unsigned char> cipher(bufferSize);
        const unsigned char key[32] = {1, 2, 3};
        const unsigned char iv[16] = {};
        EVP_CIPHER_CTX* const context = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(context, EVP_chacha20(), nullptr, key, iv);
        double openssl = 1e9;
        double ours = 1e9;
        for (int pass = 0; pass < 300; ++pass) {
            openssl = std::min(openssl, secondsFor([&] {
                                   for (int buffer = 0; buffer < buffers; ++buffer) {
                                       int length = 0;
                                       EVP_EncryptUpdate(context, cipher.data(), &length,
                                                         plain.data(), bufferSize);
                                       sink += cipher[7];
                                   }
                               }));
            ours =
                std::min(ours, secondsFor([&] {
                             for (int call = 0; call < buffers * 16; ++call) {
                                 chaCha20Blocks(ChaCha20Key{1, 2, 3}, std::uint64_t(call) * blocks,
                                                0, out.data(), blocks);
                                 sink += out[5];
                             }
                         }));
        }
        EVP_CIPHER_CTX_free(context);
        const double bytes = double(buffers) * bufferSize;
        std::printf(
            "  OpenSSL's ChaCha20 %7.0f MiB/s, ours %7.0f MiB/s: ours / OpenSSL's = %.2f"
            "  (goal: at least 0.95)\n",
            bytes / openssl / (1 << 20), bytes / ours / (1 << 20), openssl / ours);
    }
#endif
    FairRandom random(FairRandom::keyFromSeed(1));
    constexpr int draws = 100'000'000;
    const double seconds = secondsFor([&] {
        for (int draw = 0; draw < draws; ++draw) {
            sink += static_cast<std::uint32_t>(random.draw(101));
        }
    });
    std::printf("  fair draw below 101: %5.2f ns each\n", seconds / draws * 1e9);
    return sink == 42 ? 1 : 0;
}
