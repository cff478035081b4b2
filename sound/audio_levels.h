#pragma once

#include <algorithm>

// The audio interface's volumes and pan in a library's own scale, the one mapping every back
// end uses. Values outside the interface's ranges are clamped.

// A channel volume 0 (silent) to 255 (full) on a scale of 0 to full, rounded up, so that
// only 0 is silent.
constexpr int scaledVolume(int volume, int full) {
    return (std::clamp(volume, 0, 255) * full + 254) / 255;
}

// A module volume 0 (silent) to 256 (full) on a scale of 0 to full, rounded up.
constexpr int scaledModuleVolume(int volume, int full) {
    return (std::clamp(volume, 0, 256) * full + 255) / 256;
}

// The levels of the two sides, each 0 to full.
struct SideLevels {
    int left;
    int right;

    friend constexpr bool operator==(SideLevels, SideLevels) = default;
};

// A pan 0 (left) to 255 (right) as the levels of the two sides: 128 leaves both at full,
// towards 0 the right side fades to silence, towards 255 the left.
constexpr SideLevels panLevels(int pan, int full) {
    const int p = std::clamp(pan, 0, 255);
    return {p <= 128 ? full : (255 - p) * full / 127, p >= 128 ? full : p * full / 128};
}
