#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The ChaCha20 block function of RFC 8439: 20 rounds over a 32-byte key.

// The key as eight 32-bit words, each read from four key bytes little-endian.
using ChaCha20Key = std::array<std::uint32_t, 8>;

// The 16 words of one keystream block; the keystream's bytes are these words little-endian.
constexpr std::size_t chaCha20BlockWords = 16;

// The kinds of code that compute blocks: plain integers, four blocks at a time with SSE2,
// eight at a time with AVX2, sixteen with AVX-512.
enum class ChaCha20Code { Scalar, Sse2, Avx2, Avx512 };

// The fastest code this processor runs.
ChaCha20Code fastestChaCha20Code();
// Whether this processor (and this build) runs code.
bool runsChaCha20Code(ChaCha20Code code);
// The code's name, for benchmarks: "scalar", "sse2", "avx2" or "avx512".
std::string_view chaCha20CodeName(ChaCha20Code code);

// Writes blocks consecutive keystream blocks into out (blocks * 16 words). The first block's
// state words 12 and 13 are counter's low and high halves, words 14 and 15 nonce's; each
// following block adds one to the 64-bit counter, so the low word carries into word 13.
// (RFC 8439's 32-bit counter and 96-bit nonce are the same words: counter's high half is the
// nonce's first word.) With the fastest code.
void chaCha20Blocks(const ChaCha20Key& key, std::uint64_t counter, std::uint64_t nonce,
                    std::uint32_t* out, std::size_t blocks);
// The same with the given code, which must run here (runsChaCha20Code); every code gives the
// same words.
void chaCha20Blocks(ChaCha20Code code, const ChaCha20Key& key, std::uint64_t counter,
                    std::uint64_t nonce, std::uint32_t* out, std::size_t blocks);
