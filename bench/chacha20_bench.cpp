// What the commands' random source costs: ChaCha20 blocks per second with each kind of code
// this processor runs, and a fair draw below 101 (a table cell's) per second.
// Built and run by bench/commands_bench.sh.

#include <chrono>
#include <cstdio>
#include <vector>

#include "random/chacha20.h"
#include "random/fair_random.h"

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
