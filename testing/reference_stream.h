#pragma once

// Test-only: the commands' random stream and draws as the manual's RANDOMNESS states them,
// computed the plainest way (one ChaCha20 block at a time, word by word, as RFC 8439 writes
// it) and apart from random/, so that the tests of FairRandom and of the commands take their
// expected values from here and not from the code they test.

#include <array>
#include <cstddef>
#include <cstdint>

class ReferenceStream {
  public:
    // The stream of --seed seed: the key is seed as 8 little-endian bytes, then 24 zero bytes.
    explicit ReferenceStream(std::uint64_t seed) {
        key_[0] = static_cast<std::uint32_t>(seed);
        key_[1] = static_cast<std::uint32_t>(seed >> 32);
    }

    // The next little-endian 32-bit word of the keystream (nonce zero, block counter from 0).
    std::uint32_t word() {
        if (next_ == block_.size()) {
            makeBlock();
        }
        return block_[next_++];
    }

    // A draw below bound (1 to 2^64 - 1) by Lemire's method, as the manual says: up to 2^32
    // from one word, above from two (the first the low half) with 128-bit products.
    std::uint64_t draw(std::uint64_t bound) {
        if (bound <= std::uint64_t{1} << 32) {
            const std::uint64_t threshold = ((std::uint64_t{1} << 32) - bound) % bound;
            for (;;) {
                const std::uint64_t m = std::uint64_t{word()} * bound;
                if (m % (std::uint64_t{1} << 32) >= threshold) {
                    return m >> 32;
                }
            }
        }
        __extension__ typedef unsigned __int128 Wide;
        const std::uint64_t threshold = (0 - bound) % bound;
        for (;;) {
            const std::uint64_t low = word();
            const std::uint64_t value = low | (std::uint64_t{word()} << 32);
            const Wide m = static_cast<Wide>(value) * bound;
            if (static_cast<std::uint64_t>(m) >= threshold) {
                return static_cast<std::uint64_t>(m >> 64);
            }
        }
    }

  private:
    static std::uint32_t rotate(std::uint32_t value, int bits) {
        return (value << bits) | (value >> (32 - bits));
    }

    static void quarterRound(std::array<std::uint32_t, 16>& x, int a, int b, int c, int d) {
        x[a] += x[b];
        x[d] = rotate(x[d] ^ x[a], 16);
        x[c] += x[d];
        x[b] = rotate(x[b] ^ x[c], 12);
        x[a] += x[b];
        x[d] = rotate(x[d] ^ x[a], 8);
        x[c] += x[d];
        x[b] = rotate(x[b] ^ x[c], 7);
    }

    void makeBlock() {
        std::array<std::uint32_t, 16> state = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
        for (std::size_t at = 0; at < 8; ++at) {
            state[4 + at] = key_[at];
        }
        state[12] = static_cast<std::uint32_t>(counter_);
        state[13] = static_cast<std::uint32_t>(counter_ >> 32);
        std::array<std::uint32_t, 16> x = state;
        for (int round = 0; round < 10; ++round) {
            quarterRound(x, 0, 4, 8, 12);
            quarterRound(x, 1, 5, 9, 13);
            quarterRound(x, 2, 6, 10, 14);
            quarterRound(x, 3, 7, 11, 15);
            quarterRound(x, 0, 5, 10, 15);
            quarterRound(x, 1, 6, 11, 12);
            quarterRound(x, 2, 7, 8, 13);
            quarterRound(x, 3, 4, 9, 14);
        }
        for (std::size_t at = 0; at < 16; ++at) {
            block_[at] = x[at] + state[at];
        }
        ++counter_;
        next_ = 0;
    }

    std::array<std::uint32_t, 8> key_ = {};
    std::uint64_t counter_ = 0;
    std::array<std::uint32_t, 16> block_ = {};
    std::size_t next_ = block_.size();
};
