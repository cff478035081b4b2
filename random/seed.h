#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "random/chacha20.h"

// How --seed spells a seed that is not a number: "phrase:" and the phrase, or "key:" and
// the key's 32 bytes in hexadecimal.
inline constexpr std::string_view phraseSeedPrefix = "phrase:";
inline constexpr std::string_view keySeedPrefix = "key:";

// Whether text is UTF-8 as the standard allows it: no overlong form, no surrogate, nothing
// above U+10FFFF, no sequence cut short.
bool isUtf8(std::string_view text);

// The key a seed spelled with a prefix gives. "phrase:TEXT", where TEXT is at least one byte
// of UTF-8: the SHA-256 digest of TEXT's bytes as the key's 32 bytes. "key:HEX", where HEX
// is 64 hexadecimal digits (either case): the bytes they write, two digits a byte, in order.
// Nothing for any other text.
std::optional<ChaCha20Key> keyFromSpelledSeed(std::string_view text);

// The spelling that gives exactly key: "key:" and its 32 bytes as 64 lowercase hexadecimal
// digits.
std::string keySeedSpelling(const ChaCha20Key& key);
