/*
 * Turns the text spelling of a seed into a ChaCha20 key, and a key back into text. The prefix
 * picks the route: a phrase must be non-empty valid UTF-8 and is hashed with SHA-256, while a
 * spelled-out key must be exactly 64 hex digits. Both routes end in 32 bytes that are packed into
 * the key's words little-endian, and keySeedSpelling unpacks them in the same order. Text that
 * fits neither form gives no key.
 */
#include "random/seed.h"

#include <cstddef>
#include <cstdint>

#include "random/sha256.h"

namespace {

// The key whose bytes (each word read from four of them little-endian) are bytes.
ChaCha20Key keyFromBytes(const std::array<std::uint8_t, 32>& bytes) {
    ChaCha20Key key{};
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Byte 5, for example, lands in word 1, shifted left by 8; the OR relies on the key
        // starting as zeros.
        key[at / 4] |= std::uint32_t{bytes[at]} << (8 * (at % 4));
    }
    return key;
}

// Takes either letter case; -1 marks a character that is no hex digit, so callers must test the
// sign before combining digits.
int hexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

}  // namespace

bool isUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        // The smallest value each length may write, so that overlong forms are refused.
        std::uint32_t least = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to the
        // refusal, as do stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, least = 0x80, value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, least = 0x800, value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, least = 0x10000, value = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, which keeps the reads below
        // in bounds.
        if (text.size() - at < length) {
            return false;
        }
        for (std::size_t next = 1; next < length; ++next) {
            const auto byte = static_cast<unsigned char>(text[at + next]);
            if ((byte & 0xC0) != 0x80) {
                return false;
            }
            value = value << 6 | (byte & 0x3Fu);
        }
        // E0 80 80 decodes to 0, below its least of 0x800; ED A0 80 gives the surrogate 0xD800; F4
        // 90 80 80 gives 0x110000, past the last code point.
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

std::optional<ChaCha20Key> keyFromSpelledSeed(std::string_view text) {
    if (text.starts_with(phraseSeedPrefix)) {
        const std::string_view phrase = text.substr(phraseSeedPrefix.size());
        if (phrase.empty() || !isUtf8(phrase)) {
            return std::nullopt;
        }
        return keyFromBytes(sha256(phrase));
    }
    if (text.starts_with(keySeedPrefix)) {
        const std::string_view digits = text.substr(keySeedPrefix.size());
        std::array<std::uint8_t, 32> bytes{};
        // With the length fixed first, the loop can index both digits of each pair unchecked.
        if (digits.size() != 2 * bytes.size()) {
            return std::nullopt;
        }
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            const int high = hexDigitValue(digits[2 * at]);
            const int low = hexDigitValue(digits[2 * at + 1]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            bytes[at] = static_cast<std::uint8_t>(high << 4 | low);
        }
        return keyFromBytes(bytes);
    }
    return std::nullopt;
}

std::string keySeedSpelling(const ChaCha20Key& key) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string spelling(keySeedPrefix);
    for (std::size_t at = 0; at < 32; ++at) {
        // The lowest byte of each word comes first: a word 0x04030201 is spelled 01020304.
        const auto byte = static_cast<std::uint8_t>(key[at / 4] >> (8 * (at % 4)));
        spelling += digits[byte >> 4];
        spelling += digits[byte & 0x0F];
    }
    return spelling;
}
