/*
 * Generates ChaCha20 keystream as 32-bit words, with the same output whichever instruction set
 * does the work. A request enters at chaCha20Blocks, which hands runs of blocks to the widest
 * kernel the chosen code allows, then to narrower ones, and finishes the rest one block at a time.
 * Every kernel builds its state through inputWords, runs the same twenty rounds, and adds the
 * input back. The choice of code rests on a processor probe whose answer is kept in function-local
 * statics. The AVX kernels may run only after that probe has said yes.
 */
#include "random/chacha20.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// "expand 32-byte k", the first four words of every state.
constexpr std::uint32_t sigma[4] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};

// The sixteen input words of the block with the given counter.
std::array<std::uint32_t, 16> inputWords(const ChaCha20Key& key, std::uint64_t counter,
                                         std::uint64_t nonce) {
    // The layout is sigma, eight key words, then counter and nonce as 64-bit values, low half
    // first. A counter of 0x100000002 gives word 12 = 2 and word 13 = 1. The vector kernels
    // replace words 12 and 13 with one counter per lane, so they depend on these positions.
    return {sigma[0],
            sigma[1],
            sigma[2],
            sigma[3],
            key[0],
            key[1],
            key[2],
            key[3],
            key[4],
            key[5],
            key[6],
            key[7],
            static_cast<std::uint32_t>(counter),
            static_cast<std::uint32_t>(counter >> 32),
            static_cast<std::uint32_t>(nonce),
            static_cast<std::uint32_t>(nonce >> 32)};
}

// The bit count must lie from 1 to 31: with 0 the right shift would be by 32, which is undefined
// for a 32-bit value. For example, 0x80000001 rotated by 8 is 0x00000180.
constexpr std::uint32_t rotateLeft(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

// Works in place, and each line uses the result of the one before, so the order is fixed. The
// additions rely on unsigned wraparound modulo 2^32. The vector versions below must keep the same
// sequence and the same rotations: 16, 12, 8, 7.
void quarterRound(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d) {
    a += b;
    d = rotateLeft(d ^ a, 16);
    c += d;
    b = rotateLeft(b ^ c, 12);
    a += b;
    d = rotateLeft(d ^ a, 8);
    c += d;
    b = rotateLeft(b ^ c, 7);
}

// Writes exactly 16 words to out, as host integers; a caller that wants the standard byte stream
// has to lay each word out little-endian.
void scalarBlock(const ChaCha20Key& key, std::uint64_t counter, std::uint64_t nonce,
                 std::uint32_t* out) {
    const std::array<std::uint32_t, 16> input = inputWords(key, counter, nonce);
    std::array<std::uint32_t, 16> x = input;
    // Each pass is a double round, so ten passes make ChaCha20's twenty rounds. Seen as a 4 by 4
    // matrix, the first four calls mix the columns.
    for (int round = 0; round < 10; ++round) {
        quarterRound(x[0], x[4], x[8], x[12]);
        quarterRound(x[1], x[5], x[9], x[13]);
        quarterRound(x[2], x[6], x[10], x[14]);
        quarterRound(x[3], x[7], x[11], x[15]);
        // These four mix the diagonals: each index moves one row down and one column right,
        // wrapping within the row, as in 3, 4, 9, 14. They need the finished column results.
        quarterRound(x[0], x[5], x[10], x[15]);
        quarterRound(x[1], x[6], x[11], x[12]);
        quarterRound(x[2], x[7], x[8], x[13]);
        quarterRound(x[3], x[4], x[9], x[14]);
    }
    for (std::size_t word = 0; word < 16; ++word) {
        // The rounds alone can be run backwards; adding the input is what stops the output from
        // being turned back into the key. That is why x is a copy and input stays untouched.
        out[word] = x[word] + input[word];
    }
}

#if defined(__x86_64__)

// The same rounds on four blocks at once, one block in each 32-bit lane; SSE2 is part of
// every x86-64 processor.
template <int bits>
__m128i rotateLeft128(__m128i value) {
    // SSE2 has no rotate instruction, so two shifts are joined. The count is a template parameter,
    // which makes it a compile-time constant for both shifts.
    return _mm_or_si128(_mm_slli_epi32(value, bits), _mm_srli_epi32(value, 32 - bits));
}

void quarterRound128(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    a = _mm_add_epi32(a, b);
    d = rotateLeft128<16>(_mm_xor_si128(d, a));
    c = _mm_add_epi32(c, d);
    b = rotateLeft128<12>(_mm_xor_si128(b, c));
    a = _mm_add_epi32(a, b);
    d = rotateLeft128<8>(_mm_xor_si128(d, a));
    c = _mm_add_epi32(c, d);
    b = rotateLeft128<7>(_mm_xor_si128(b, c));
}

// Gives the same 64 words as four scalarBlock calls with counter to counter + 3, stored one block
// after another.
void fourBlocksSse2(const ChaCha20Key& key, std::uint64_t counter, std::uint64_t nonce,
                    std::uint32_t* out) {
    const std::array<std::uint32_t, 16> words = inputWords(key, counter, nonce);
    __m128i input[16];
    for (std::size_t word = 0; word < 16; ++word) {
        // Every lane gets the same word; vectors 12 and 13 are overwritten below, where the lanes
        // must differ. The cast only satisfies the intrinsic's int parameter and keeps the bits.
        input[word] = _mm_set1_epi32(static_cast<int>(words[word]));
    }
    // Each lane its own counter, carried into word 13 where the low word wraps.
    std::uint32_t low[4];
    std::uint32_t high[4];
    // The lane index is 64 bits wide, so the sum is formed in full before it is split. From
    // counter 0xfffffffe the low words are 0xfffffffe, 0xffffffff, 0, 1 and the high words 0, 0,
    // 1, 1.
    for (std::uint64_t lane = 0; lane < 4; ++lane) {
        low[lane] = static_cast<std::uint32_t>(counter + lane);
        high[lane] = static_cast<std::uint32_t>((counter + lane) >> 32);
    }
    // Element 0 lands in the lowest lane, so lane 0 is the block with the first counter. The load
    // is the unaligned form because the arrays are only sure to be aligned for 32-bit words.
    input[12] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    input[13] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));

    __m128i x[16];
    for (std::size_t word = 0; word < 16; ++word) {
        x[word] = input[word];
    }
    for (int round = 0; round < 10; ++round) {
        quarterRound128(x[0], x[4], x[8], x[12]);
        quarterRound128(x[1], x[5], x[9], x[13]);
        quarterRound128(x[2], x[6], x[10], x[14]);
        quarterRound128(x[3], x[7], x[11], x[15]);
        quarterRound128(x[0], x[5], x[10], x[15]);
        quarterRound128(x[1], x[6], x[11], x[12]);
        quarterRound128(x[2], x[7], x[8], x[13]);
        quarterRound128(x[3], x[4], x[9], x[14]);
    }
    // From one word of four blocks a vector to four words of one block a vector.
    for (std::size_t word = 0; word < 16; word += 4) {
        // The input is added here, while vector a still holds word number word of blocks 0 to 3,
        // and b, c and d the three words after it.
        const __m128i a = _mm_add_epi32(x[word], input[word]);
        const __m128i b = _mm_add_epi32(x[word + 1], input[word + 1]);
        const __m128i c = _mm_add_epi32(x[word + 2], input[word + 2]);
        const __m128i d = _mm_add_epi32(x[word + 3], input[word + 3]);
        // Interleaving gives ab01 = a0 b0 a1 b1 and cd01 = c0 d0 c1 d1, where the digit is the
        // block. Joining their low 64-bit halves then gives a0 b0 c0 d0, four consecutive words of
        // block 0.
        const __m128i ab01 = _mm_unpacklo_epi32(a, b);
        const __m128i cd01 = _mm_unpacklo_epi32(c, d);
        const __m128i ab23 = _mm_unpackhi_epi32(a, b);
        const __m128i cd23 = _mm_unpackhi_epi32(c, d);
        auto* const at = reinterpret_cast<__m128i*>(out + word);
        // One step of at is four words, so at + 4 is the same place one block later. With word =
        // 4, block 2 goes to out[36] to out[39]. The stores are unaligned, so out needs no more
        // than its natural alignment.
        _mm_storeu_si128(at, _mm_unpacklo_epi64(ab01, cd01));
        _mm_storeu_si128(at + 4, _mm_unpackhi_epi64(ab01, cd01));
        _mm_storeu_si128(at + 8, _mm_unpacklo_epi64(ab23, cd23));
        _mm_storeu_si128(at + 12, _mm_unpackhi_epi64(ab23, cd23));
    }
}

#if !defined(_WIN32)
// Eight blocks at once with AVX2, and sixteen with AVX-512, where the processor has them.
// Not on Windows: mingw-w64's compiler keeps its stack aligned to 16 bytes only, and spills
// 32- and 64-byte vectors with aligned moves.
#define VQL_CHACHA20_AVX2 1

// The target attribute lets the compiler use AVX2 in this function without enabling it for the
// whole program. It checks nothing at run time, so the caller must know that the processor has
// AVX2.
__attribute__((target("avx2"))) inline __m256i rotateLeft256(__m256i value, int bits) {
    return _mm256_or_si256(_mm256_slli_epi32(value, bits), _mm256_srli_epi32(value, 32 - bits));
}

// Only the rotations by 16 and 8 move whole bytes and can be one shuffle; 12 and 7 still take two
// shifts and an or. The shuffle tables are passed in so that they are set up once for all rounds.
__attribute__((target("avx2"))) inline void quarterRound256(__m256i& a, __m256i& b, __m256i& c,
                                                            __m256i& d, __m256i by16, __m256i by8) {
    a = _mm256_add_epi32(a, b);
    d = _mm256_shuffle_epi8(_mm256_xor_si256(d, a), by16);
    c = _mm256_add_epi32(c, d);
    b = rotateLeft256(_mm256_xor_si256(b, c), 12);
    a = _mm256_add_epi32(a, b);
    d = _mm256_shuffle_epi8(_mm256_xor_si256(d, a), by8);
    c = _mm256_add_epi32(c, d);
    b = rotateLeft256(_mm256_xor_si256(b, c), 7);
}

__attribute__((target("avx2"))) void eightBlocksAvx2(const ChaCha20Key& key, std::uint64_t counter,
                                                     std::uint64_t nonce, std::uint32_t* out) {
    // Rotations by whole bytes are byte shuffles.
    const __m256i by16 = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2,
                                          3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    // Each entry names the source byte, lowest first. Taking bytes 3, 0, 1, 2 turns 0x11223344
    // into 0x22334411, a left rotation by 8. The sixteen indexes appear twice because the shuffle
    // works within each 128-bit half.
    const __m256i by8 = _mm256_setr_epi8(3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14, 3, 0,
                                         1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14);
    const std::array<std::uint32_t, 16> words = inputWords(key, counter, nonce);
    __m256i input[16];
    for (std::size_t word = 0; word < 16; ++word) {
        input[word] = _mm256_set1_epi32(static_cast<int>(words[word]));
    }
    std::uint32_t low[8];
    std::uint32_t high[8];
    // Starting at 0xffffffff, lane 0 has low word 0xffffffff and high word 0, while lanes 1 to 7
    // have low words 0 to 6 and high word 1.
    for (std::uint64_t lane = 0; lane < 8; ++lane) {
        low[lane] = static_cast<std::uint32_t>(counter + lane);
        high[lane] = static_cast<std::uint32_t>((counter + lane) >> 32);
    }
    input[12] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low));
    input[13] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high));

    __m256i x[16];
    for (std::size_t word = 0; word < 16; ++word) {
        x[word] = input[word];
    }
    for (int round = 0; round < 10; ++round) {
        quarterRound256(x[0], x[4], x[8], x[12], by16, by8);
        quarterRound256(x[1], x[5], x[9], x[13], by16, by8);
        quarterRound256(x[2], x[6], x[10], x[14], by16, by8);
        quarterRound256(x[3], x[7], x[11], x[15], by16, by8);
        quarterRound256(x[0], x[5], x[10], x[15], by16, by8);
        quarterRound256(x[1], x[6], x[11], x[12], by16, by8);
        quarterRound256(x[2], x[7], x[8], x[13], by16, by8);
        quarterRound256(x[3], x[4], x[9], x[14], by16, by8);
    }
    // As for four blocks, within each 128-bit half: the low half holds blocks 0 to 3, the
    // high half blocks 4 to 7.
    for (std::size_t word = 0; word < 16; word += 4) {
        const __m256i a = _mm256_add_epi32(x[word], input[word]);
        const __m256i b = _mm256_add_epi32(x[word + 1], input[word + 1]);
        const __m256i c = _mm256_add_epi32(x[word + 2], input[word + 2]);
        const __m256i d = _mm256_add_epi32(x[word + 3], input[word + 3]);
        const __m256i ab01 = _mm256_unpacklo_epi32(a, b);
        const __m256i cd01 = _mm256_unpacklo_epi32(c, d);
        const __m256i ab23 = _mm256_unpackhi_epi32(a, b);
        const __m256i cd23 = _mm256_unpackhi_epi32(c, d);
        // blocks[n] holds four words of block n in its low half and the same four words of block n
        // + 4 in its high half, since the unpack instructions never cross the middle.
        const __m256i blocks[4] = {
            _mm256_unpacklo_epi64(ab01, cd01), _mm256_unpackhi_epi64(ab01, cd01),
            _mm256_unpacklo_epi64(ab23, cd23), _mm256_unpackhi_epi64(ab23, cd23)};
        // Each vector is split between two blocks. With word = 8 and block = 1, the low half goes
        // to out + 24 and the high half to out + 88.
        for (std::size_t block = 0; block < 4; ++block) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + block * 16 + word),
                             _mm256_castsi256_si128(blocks[block]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (block + 4) * 16 + word),
                             _mm256_extracti128_si256(blocks[block], 1));
        }
    }
}

// Sixteen blocks at once with AVX-512, which rotates in one instruction. GCC 12's own
// AVX-512 header starts results from an undefined vector it then warns about.
#define VQL_CHACHA20_AVX512 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

__attribute__((target("avx512f"))) inline void quarterRound512(__m512i& a, __m512i& b, __m512i& c,
                                                               __m512i& d) {
    a = _mm512_add_epi32(a, b);
    d = _mm512_rol_epi32(_mm512_xor_si512(d, a), 16);
    c = _mm512_add_epi32(c, d);
    b = _mm512_rol_epi32(_mm512_xor_si512(b, c), 12);
    a = _mm512_add_epi32(a, b);
    d = _mm512_rol_epi32(_mm512_xor_si512(d, a), 8);
    c = _mm512_add_epi32(c, d);
    b = _mm512_rol_epi32(_mm512_xor_si512(b, c), 7);
}

// Input word word of sixteen blocks: the counters' halves low and high, or one of words for all.
__attribute__((target("avx512f"))) inline __m512i inputVector512(const std::uint32_t* words,
                                                                 __m512i low, __m512i high,
                                                                 std::size_t word) {
    // Entries 12 and 13 of words are never broadcast, as those would give every lane the same
    // counter.
    return word == 12 ? low : word == 13 ? high : _mm512_set1_epi32(static_cast<int>(words[word]));
}

__attribute__((target("avx512f"))) void sixteenBlocksAvx512(const ChaCha20Key& key,
                                                            std::uint64_t counter,
                                                            std::uint64_t nonce,
                                                            std::uint32_t* out) {
    const std::array<std::uint32_t, 16> words = inputWords(key, counter, nonce);
    // Each lane its own counter, carried into word 13 where the low word wraps; the other
    // input words are broadcast again where they are added at the end, which keeps all 32
    // vector registers for the rounds.
    const __m512i firstLow = _mm512_set1_epi32(static_cast<int>(words[12]));
    const __m512i low = _mm512_add_epi32(
        firstLow, _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    // An unsigned sum is smaller than its start exactly when it wrapped, and offsets up to 15 wrap
    // at most once. With firstLow = 0xfffffffa, lanes 0 to 5 reach 0xffffffff and keep the high
    // word; lanes 6 to 15 hold 0 to 9, compare lower, and get the high word plus one. The
    // comparison must be unsigned, or counters around 0x80000000 would carry wrongly.
    const __m512i high = _mm512_mask_add_epi32(
        _mm512_set1_epi32(static_cast<int>(words[13])), _mm512_cmplt_epu32_mask(low, firstLow),
        _mm512_set1_epi32(static_cast<int>(words[13])), _mm512_set1_epi32(1));
    __m512i x[16];
#pragma GCC unroll 16
    for (std::size_t word = 0; word < 16; ++word) {
        x[word] = inputVector512(words.data(), low, high, word);
    }
    for (int round = 0; round < 10; ++round) {
        quarterRound512(x[0], x[4], x[8], x[12]);
        quarterRound512(x[1], x[5], x[9], x[13]);
        quarterRound512(x[2], x[6], x[10], x[14]);
        quarterRound512(x[3], x[7], x[11], x[15]);
        quarterRound512(x[0], x[5], x[10], x[15]);
        quarterRound512(x[1], x[6], x[11], x[12]);
        quarterRound512(x[2], x[7], x[8], x[13]);
        quarterRound512(x[3], x[4], x[9], x[14]);
    }
    // As for eight blocks, within each of the four 128-bit quarters: rows[g][b]'s quarter q
    // holds words 4g to 4g + 3 of block b + 4q.
    __m512i rows[4][4];
    // Unrolled, so that every vector stays in a register.
#pragma GCC unroll 4
    for (std::size_t group = 0; group < 4; ++group) {
        const std::size_t word = group * 4;
        const __m512i a = _mm512_add_epi32(x[word], inputVector512(words.data(), low, high, word));
        const __m512i b =
            _mm512_add_epi32(x[word + 1], inputVector512(words.data(), low, high, word + 1));
        const __m512i c =
            _mm512_add_epi32(x[word + 2], inputVector512(words.data(), low, high, word + 2));
        const __m512i d =
            _mm512_add_epi32(x[word + 3], inputVector512(words.data(), low, high, word + 3));
        const __m512i ab01 = _mm512_unpacklo_epi32(a, b);
        const __m512i cd01 = _mm512_unpacklo_epi32(c, d);
        const __m512i ab23 = _mm512_unpackhi_epi32(a, b);
        const __m512i cd23 = _mm512_unpackhi_epi32(c, d);
        rows[group][0] = _mm512_unpacklo_epi64(ab01, cd01);
        rows[group][1] = _mm512_unpackhi_epi64(ab01, cd01);
        rows[group][2] = _mm512_unpacklo_epi64(ab23, cd23);
        rows[group][3] = _mm512_unpackhi_epi64(ab23, cd23);
    }
    // Then the quarters swapped across the four groups, so that each vector is one whole
    // block, written out in one store.
    auto* const blocks = reinterpret_cast<__m512i*>(out);
#pragma GCC unroll 4
    for (std::size_t block = 0; block < 4; ++block) {
        // Each selector takes two quarters from the first operand, then two from the second: 0x44
        // picks quarters 0 and 1 of both, 0xee picks 2 and 3. So low01 holds groups 0 and 1 for
        // blocks block and block + 4, and high01 for block + 8 and block + 12.
        const __m512i low01 = _mm512_shuffle_i32x4(rows[0][block], rows[1][block], 0x44);
        const __m512i high01 = _mm512_shuffle_i32x4(rows[0][block], rows[1][block], 0xee);
        const __m512i low23 = _mm512_shuffle_i32x4(rows[2][block], rows[3][block], 0x44);
        const __m512i high23 = _mm512_shuffle_i32x4(rows[2][block], rows[3][block], 0xee);
        // 0x88 picks quarters 0 and 2 of each operand, 0xdd quarters 1 and 3. The first store
        // therefore gathers quarter 0 of groups 0, 1, 2, 3, which is words 0 to 15 of one block in
        // order.
        _mm512_storeu_si512(blocks + block, _mm512_shuffle_i32x4(low01, low23, 0x88));
        _mm512_storeu_si512(blocks + block + 4, _mm512_shuffle_i32x4(low01, low23, 0xdd));
        _mm512_storeu_si512(blocks + block + 8, _mm512_shuffle_i32x4(high01, high23, 0x88));
        _mm512_storeu_si512(blocks + block + 12, _mm512_shuffle_i32x4(high01, high23, 0xdd));
    }
}
#pragma GCC diagnostic pop
#endif
#endif

#if defined(VQL_CHACHA20_AVX2)
// What the processor and the system together run, asked once when first wanted: the
// compiler's own probe (__builtin_cpu_supports) runs at every start, for every program.
struct VectorSupport {
    // Both start false, so each early return from the probe means that neither kernel may be used.
    bool avx2 = false;
    bool avx512 = false;
};

VectorSupport probeVectorSupport() {
    VectorSupport support;
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    // OSXSAVE has to be seen before xgetbv below, which is an illegal instruction where the system
    // has not enabled it. The call returns 0 when the processor lacks the requested leaf.
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
        return support;
    }
    // Which vector registers the system saves across switches: the YMM halves (bits 1, 2),
    // and for AVX-512 the mask and ZMM parts too (bits 5 to 7).
    unsigned low = 0;
    unsigned high = 0;
    // Register 0, chosen through ecx, is the mask of enabled state. The instruction also writes
    // edx, so high is named as an output although its value is not used.
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // All bits of each mask must be set, hence the comparison rather than a test for nonzero. A
    // low of 0x07 gives ymm without zmm; 0xe7 gives both.
    const bool ymm = (low & 0x6) == 0x6;
    const bool zmm = ymm && (low & 0xe0) == 0xe0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return support;
    }
    // Processor and system must both agree: a processor with AVX2 under a system that does not
    // save the YMM halves still counts as having none.
    support.avx2 = ymm && (b & bit_AVX2) != 0;
    support.avx512 = zmm && (b & bit_AVX512F) != 0;
    return support;
}

// The static is initialised on the first call, and the language makes threads that arrive
// meanwhile wait for it, so the probe runs once and needs no lock.
const VectorSupport& vectorSupport() {
    static const VectorSupport support = probeVectorSupport();
    return support;
}
#endif

}  // namespace

// Answers for this build and this processor together: a kernel left out at compile time gives
// false without asking the processor. Ask this before passing a particular code to chaCha20Blocks.
bool runsChaCha20Code(ChaCha20Code code) {
    switch (code) {
        case ChaCha20Code::Scalar:
            return true;
        case ChaCha20Code::Sse2:
#if defined(__x86_64__)
            return true;
#else
            return false;
#endif
        case ChaCha20Code::Avx2:
#if defined(VQL_CHACHA20_AVX2)
            return vectorSupport().avx2;
#else
            return false;
#endif
        case ChaCha20Code::Avx512:
#if defined(VQL_CHACHA20_AVX512)
            return vectorSupport().avx512;
#else
            return false;
#endif
    }
    // Reached only by a value that matches none of the cases above.
    return false;
}

ChaCha20Code fastestChaCha20Code() {
    // Tried from widest to narrowest, and the first that runs is kept for the rest of the program.
    // Scalar is left out of the list because it is the fallback when none of them runs.
    static const ChaCha20Code fastest = [] {
        for (const ChaCha20Code code :
             {ChaCha20Code::Avx512, ChaCha20Code::Avx2, ChaCha20Code::Sse2}) {
            if (runsChaCha20Code(code)) {
                return code;
            }
        }
        return ChaCha20Code::Scalar;
    }();
    return fastest;
}

// The views refer to string literals, so they stay valid for the whole program. A value outside
// the enumeration also comes out as "scalar".
std::string_view chaCha20CodeName(ChaCha20Code code) {
    switch (code) {
        case ChaCha20Code::Sse2:
            return "sse2";
        case ChaCha20Code::Avx2:
            return "avx2";
        case ChaCha20Code::Avx512:
            return "avx512";
        case ChaCha20Code::Scalar:
            break;
    }
    return "scalar";
}

void chaCha20Blocks(const ChaCha20Key& key, std::uint64_t counter, std::uint64_t nonce,
                    std::uint32_t* out, std::size_t blocks) {
    chaCha20Blocks(fastestChaCha20Code(), key, counter, nonce, out, blocks);
}

// Writes blocks consecutive blocks, so out must have room for blocks times chaCha20BlockWords
// words; zero blocks writes nothing. Each loop moves blocks, counter and out on together, so the
// next one continues where it stopped. With Avx512, 31 blocks are done as 16, 8, 4 and then 3
// single ones. Past the largest 64-bit value the counter goes on from 0.
void chaCha20Blocks(ChaCha20Code code, const ChaCha20Key& key, std::uint64_t counter,
                    std::uint64_t nonce, std::uint32_t* out, std::size_t blocks) {
#if defined(VQL_CHACHA20_AVX512)
    // The code is taken at its word here: naming one the processor cannot run ends in an illegal
    // instruction. A code this build does not contain falls through to the narrower loops instead.
    if (code == ChaCha20Code::Avx512) {
        for (; blocks >= 16; blocks -= 16, counter += 16, out += 16 * chaCha20BlockWords) {
            sixteenBlocksAvx512(key, counter, nonce, out);
        }
    }
#endif
#if defined(VQL_CHACHA20_AVX2)
    // Avx512 is included so that a remainder of 8 to 15 blocks still gets a wide kernel.
    if (code == ChaCha20Code::Avx2 || code == ChaCha20Code::Avx512) {
        for (; blocks >= 8; blocks -= 8, counter += 8, out += 8 * chaCha20BlockWords) {
            eightBlocksAvx2(key, counter, nonce, out);
        }
    }
#endif
#if defined(__x86_64__)
    if (code != ChaCha20Code::Scalar) {
        for (; blocks >= 4; blocks -= 4, counter += 4, out += 4 * chaCha20BlockWords) {
            fourBlocksSse2(key, counter, nonce, out);
        }
    }
#endif
    // After a vector code at most three blocks are left here; for Scalar, or on another
    // architecture, this loop does them all.
    for (; blocks > 0; --blocks, ++counter, out += chaCha20BlockWords) {
        scalarBlock(key, counter, nonce, out);
    }
}
