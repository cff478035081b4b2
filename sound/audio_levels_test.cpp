// The one mapping of volumes and pan that the SDL2_mixer back end (a scale of 128 for
// volumes, 255 for pan) and the MCI back end (1000 for both) use.

#include "sound/audio_levels.h"

#include <gtest/gtest.h>

namespace {

struct VolumeCase {
    int volume;
    int mixer;  // of 128
    int mci;    // of 1000
};

TEST(AudioLevels, ChannelVolumesRoundUpSoOnlyZeroIsSilent) {
    // Both scales add 254 before dividing by 255. Volume 1 gives 382 / 255 = 1 of 128 and 1254 /
    // 255 = 4 of 1000, so the quietest step stays audible on each. Of 128, 254 and 255 both come
    // out full; only the finer scale tells them apart. The cases -3 and 300 check the clamping.
    const VolumeCase cases[] = {
        {-3, 0, 0},     {0, 0, 0},       {1, 1, 4},        {2, 2, 8},        {127, 64, 499},
        {128, 65, 502}, {254, 128, 997}, {255, 128, 1000}, {300, 128, 1000},
    };
    for (const VolumeCase& c : cases) {
        EXPECT_EQ(scaledVolume(c.volume, 128), c.mixer) << "volume " << c.volume;
        EXPECT_EQ(scaledVolume(c.volume, 1000), c.mci) << "volume " << c.volume;
    }
}

TEST(AudioLevels, ModuleVolumesTakeTheWholeRangeTo256) {
    // The divisor is 256 here, so 2 gives 511 / 256 = 1, and 3 is the first to reach 2.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0},     {1, 1},     {2, 1},
                                         {3, 2},  {255, 128}, {256, 128}, {300, 128}};
    for (const auto& [volume, mixer] : cases) {
        EXPECT_EQ(scaledModuleVolume(volume, 128), mixer) << "volume " << volume;
    }
}

struct PanCase {
    int pan;
    SideLevels mixer;  // of 255
    SideLevels mci;    // of 1000
};

TEST(AudioLevels, PanFadesTheOtherSideAndLeavesBothFullInTheMiddle) {
    // Pan rounds down, unlike the volumes. The right side fades over 128 steps and the left over
    // 127, so the neighbours of the middle differ: 127 gives 127 * 255 / 128 = 253, but 129 gives
    // 126 * 255 / 127 = 252.
    const PanCase cases[] = {
        {-10, {255, 0}, {1000, 0}},     {0, {255, 0}, {1000, 0}},
        {1, {255, 1}, {1000, 7}},       {64, {255, 127}, {1000, 500}},
        {127, {255, 253}, {1000, 992}}, {128, {255, 255}, {1000, 1000}},
        {129, {252, 255}, {992, 1000}}, {192, {126, 255}, {496, 1000}},
        {254, {2, 255}, {7, 1000}},     {255, {0, 255}, {0, 1000}},
        {999, {0, 255}, {0, 1000}},
    };
    for (const PanCase& c : cases) {
        const SideLevels mixer = panLevels(c.pan, 255);
        const SideLevels mci = panLevels(c.pan, 1000);
        EXPECT_EQ(mixer, c.mixer) << "pan " << c.pan << ": " << mixer.left << "/" << mixer.right;
        EXPECT_EQ(mci, c.mci) << "pan " << c.pan << ": " << mci.left << "/" << mci.right;
    }
}

}  // namespace
