#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The 32 bytes of a SHA-256 digest (FIPS 180-4), in the order the standard writes them.
using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of bytes.
Sha256Digest sha256(std::string_view bytes);
