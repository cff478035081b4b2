#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "console/signals.h"
#include "random/chacha20.h"

// The 128-bit product of two 64-bit values, as two halves.
struct WideProduct {
    std::uint64_t high;
    std::uint64_t low;
};
inline WideProduct multiplyWide(std::uint64_t a, std::uint64_t b) {
    // GCC's and clang's 128-bit integers, outside ISO C++.
    __extension__ typedef unsigned __int128 Product;
    const Product product = static_cast<Product>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}

// The one-shot commands' random source: the ChaCha20 keystream of RFC 8439 (nonce zero,
// block counter from 0, carried into state word 13 after 2^32 blocks) read as consecutive
// little-endian 32-bit words, and draws below a bound that are exactly uniform by Lemire's
// method. The manual states this in full; a seeded run's results depend on every detail.
class FairRandom {
  public:
    // Keys the stream; nothing is computed before the first word is wanted.
    explicit FairRandom(const ChaCha20Key& key) : key_(key) {}

    // The key --seed N gives: N as 8 little-endian bytes, then 24 zero bytes.
    static ChaCha20Key keyFromSeed(std::uint64_t seed) {
        return {static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
    }

    // The next word of the keystream.
    std::uint32_t nextWord() {
        if (next_ == buffer_.size()) {
            refill();
        }
        return buffer_[next_++];
    }

    // Two words as one 64-bit value, the first the low half.
    std::uint64_t nextWide() {
        const std::uint64_t low = nextWord();
        return low | (std::uint64_t{nextWord()} << 32);
    }

    // A value from 0 to bound - 1, each equally likely; bound must be at least 1. Up to 2^32
    // one word x makes m = x * bound, drawn again while m's low 32 bits are below
    // (2^32 - bound) mod bound, and gives m's high 32 bits; above, the same with nextWide() and
    // 64 bits. Every draw takes at least one word.
    std::uint64_t draw(std::uint64_t bound) {
        if (bound <= std::uint64_t{1} << 32) {
            std::uint64_t product = std::uint64_t{nextWord()} * bound;
            // The threshold is below bound, so most draws never need the division.
            if (static_cast<std::uint32_t>(product) < bound) {
                const std::uint64_t threshold = wordThreshold(bound);
                while (static_cast<std::uint32_t>(product) < threshold) {
                    product = std::uint64_t{nextWord()} * bound;
                }
            }
            return product >> 32;
        }
        WideProduct product = multiplyWide(nextWide(), bound);
        if (product.low < bound) {
            const std::uint64_t threshold = (0 - bound) % bound;
            while (product.low < threshold) {
                product = multiplyWide(nextWide(), bound);
            }
        }
        return product.high;
    }

    // count draws from 0 to top into out, each exactly what drawUpTo(top) gives, in order;
    // for the long runs of one range that a table draws.
    void drawManyUpTo(std::uint64_t top, std::uint64_t* out, std::size_t count) {
        if (top >= std::uint64_t{1} << 32) {
            for (std::size_t at = 0; at < count; ++at) {
                out[at] = drawUpTo(top);
            }
            return;
        }
        const std::uint64_t bound = top + 1;
        const std::uint64_t threshold = wordThreshold(bound);
        std::size_t filled = 0;
        if (threshold == 0) {
            // A power of two: no word is rejected, so the draws are the words' top bits, one
            // for one, in a loop the compiler makes vector code of.
            while (filled < count) {
                if (next_ == buffer_.size()) {
                    refill();
                }
                const std::size_t words = std::min(buffer_.size() - next_, count - filled);
                // Told apart from the buffer, so that the compiler need not fear that out
                // overlaps it.
                const std::uint32_t* __restrict const from = buffer_.data() + next_;
                std::uint64_t* __restrict const to = out + filled;
                for (std::size_t taken = 0; taken < words; ++taken) {
                    to[taken] = (std::uint64_t{from[taken]} * bound) >> 32;
                }
                next_ += words;
                filled += words;
            }
            return;
        }
        while (filled < count) {
            if (next_ == buffer_.size()) {
                refill();
            }
            // At most as many words as draws are left, taken straight from the buffer; a
            // rejected word gives no draw, and the next word is the same draw's next try.
            const std::size_t words = std::min(buffer_.size() - next_, count - filled);
            for (std::size_t taken = 0; taken < words; ++taken) {
                const std::uint64_t product = std::uint64_t{buffer_[next_ + taken]} * bound;
                out[filled] = product >> 32;
                filled += static_cast<std::uint32_t>(product) >= threshold ? 1 : 0;
            }
            next_ += words;
        }
    }

    // A value from 0 to top, each equally likely: a draw below top + 1, and for top 2^64 - 1
    // (a bound of 2^64) nextWide() itself.
    std::uint64_t drawUpTo(std::uint64_t top) {
        return top == UINT64_MAX ? nextWide() : draw(top + 1);
    }

  private:
    // Blocks computed at a time: sixteen fill one pass of the widest vector code.
    static constexpr std::size_t blocksPerRefill = 16;

    // Below this, the low half of a word times bound (at most 2^32) is drawn again.
    static std::uint64_t wordThreshold(std::uint64_t bound) {
        return ((std::uint64_t{1} << 32) - bound) % bound;
    }

    void refill() {
        // Whatever a command computes, it draws as it goes: a signal ends it, and its output
        // flows, within a refill (about a microsecond) of their time.
        attendToSignals();
        chaCha20Blocks(key_, counter_, 0, buffer_.data(), blocksPerRefill);
        counter_ += blocksPerRefill;
        next_ = 0;
    }

    ChaCha20Key key_;
    std::uint64_t counter_ = 0;
    std::array<std::uint32_t, blocksPerRefill * chaCha20BlockWords> buffer_;
    std::size_t next_ = buffer_.size();
};
