/*
 * Checks the sound calls of an audio back end by what can be heard after them. Each test hands its
 * body to run, and the target's runner calls it with a fresh harness, so no test depends on sound
 * left by another. The body starts a tone or module, makes the calls under test and compares
 * listen's loudness with the fraction expected on each side. Tests are parameterized and none is
 * instantiated here, so a back end's own test file has to supply the target.
 */
#include "sound/audio_back_end_behaviour_test.h"

namespace {

// Below this, a side counts as silent; a sound at the lowest volume above zero is louder.
constexpr double silent = 0.001;
// Allowed difference as a fraction of full volume, about ten of the 255 volume steps, which leaves
// room for a mixer with coarser steps.
constexpr double tolerance = 0.04;

// Gives both sides for a failure message, so that a wrong pan can be told from a wrong volume.
std::string describe(const Heard& heard) {
    return "heard left " + std::to_string(heard.left) + ", right " + std::to_string(heard.right);
}

// Plays a long tone as a sample; returns its channel.
int playToneSample(AudioHarness& audio, bool paused = false) {
    // The sound must outlast every listen a test makes, since a tone that ran out would read as
    // silence.
    AudioSample* sample = audio.backEnd().loadSample(audio.toneFile(4.0).c_str());
    // EXPECT and not ASSERT, because ASSERT can only return from a function without a result.
    // After a failure the test goes on with channel -1.
    EXPECT_NE(sample, nullptr);
    const int channel = audio.backEnd().playSample(sample, paused);
    EXPECT_NE(channel, -1);
    return channel;
}

// Plays the module file, or skips the test where modules do not play.
AudioModule* playModule(AudioHarness& audio) {
    const std::string file = audio.moduleFile();
    if (file.empty()) {
        // GTEST_SKIP would leave only this helper, so null tells the caller to skip. A failed load
        // gives null too, but has already recorded a failure.
        return nullptr;
    }
    AudioModule* module = audio.backEnd().loadModule(file.c_str());
    EXPECT_NE(module, nullptr);
    audio.backEnd().playModule(module);
    EXPECT_TRUE(audio.backEnd().isModulePlaying(module));
    return module;
}

// Volume 64 should give 64 / 255, about 0.25. Volume 1 gives about 0.004, between silent and the
// 0.02 limit; on a mixer with 128 steps, 1 * 128 / 255 in whole numbers would be 0, hence the
// rounding up.
TEST_P(AudioBackEndBehaviour, ChannelVolumeScalesWhatIsHeardRoundingUp) {
    run([](AudioHarness& audio) {
        AudioBackEnd& backEnd = audio.backEnd();
        const int channel = playToneSample(audio);
        const Heard full = audio.listen();
        EXPECT_NEAR(full.left, 1.0, tolerance) << describe(full);
        backEnd.setChannelVolume(channel, 64);
        const Heard quarter = audio.listen();
        EXPECT_NEAR(quarter.left, 64.0 / 255, tolerance) << describe(quarter);
        EXPECT_NEAR(quarter.right, 64.0 / 255, tolerance) << describe(quarter);
        // The lowest volume above silence must not round down to silence.
        backEnd.setChannelVolume(channel, 1);
        const Heard faint = audio.listen();
        EXPECT_GT(faint.left, silent) << describe(faint);
        EXPECT_LT(faint.left, 0.02) << describe(faint);
        backEnd.setChannelVolume(channel, 0);
        EXPECT_LT(audio.listen().left, silent);
        EXPECT_TRUE(backEnd.isChannelPlaying(channel)) << "silent is not stopped";
    });
}

TEST_P(AudioBackEndBehaviour, StreamVolumeScalesWhatIsHeard) {
    run([](AudioHarness& audio) {
        AudioBackEnd& backEnd = audio.backEnd();
        AudioStream* stream = backEnd.openStream(audio.toneFile(4.0).c_str());
        // Leaves the body at once, so that no null stream is played.
        ASSERT_NE(stream, nullptr);
        const int channel = backEnd.playStream(stream, false);
        ASSERT_NE(channel, -1);
        EXPECT_NEAR(audio.listen().left, 1.0, tolerance);
        backEnd.setChannelVolume(channel, 128);
        const Heard half = audio.listen();
        EXPECT_NEAR(half.left, 128.0 / 255, tolerance) << describe(half);
    });
}

// Pan 0 is left only, 255 right only, 128 both at full.
struct PanCase {
    // The value given to setChannelPan; left and right are the loudness then expected, as
    // fractions of full volume.
    int pan;
    double left;
    double right;
};

TEST_P(AudioBackEndBehaviour, ChannelPanFadesTheOtherSide) {
    run([](AudioHarness& audio) {
        const int channel = playToneSample(audio);
        // The near side stays full while the other fades in proportion: pan 64 gives 64 / 128 =
        // 0.5 on the right. All cases use one channel, so each pan must replace the one before: 64
        // has to bring back the right side that 0 silenced.
        for (const PanCase c : {PanCase{0, 1.0, 0.0}, PanCase{64, 1.0, 0.5}, PanCase{128, 1.0, 1.0},
                                PanCase{255, 0.0, 1.0}}) {
            audio.backEnd().setChannelPan(channel, c.pan);
            const Heard heard = audio.listen();
            EXPECT_NEAR(heard.left, c.left, tolerance)
                << "pan " << c.pan << ": " << describe(heard);
            EXPECT_NEAR(heard.right, c.right, tolerance)
                << "pan " << c.pan << ": " << describe(heard);
        }
    });
}

// Guards a back end that rewinds by starting the sound again, which could reset the pan, resume a
// paused sound or leave the old channel number dead.
TEST_P(AudioBackEndBehaviour, RewindKeepsPanAndPause) {
    run([](AudioHarness& audio) {
        AudioBackEnd& backEnd = audio.backEnd();
        const int channel = playToneSample(audio);
        backEnd.setChannelPan(channel, 0);
        backEnd.rewindChannel(channel);
        const Heard rewound = audio.listen();
        EXPECT_NEAR(rewound.left, 1.0, tolerance) << describe(rewound);
        EXPECT_LT(rewound.right, silent) << "the pan was lost: " << describe(rewound);
        backEnd.setChannelPaused(channel, true);
        backEnd.rewindChannel(channel);
        EXPECT_LT(audio.listen().left, silent) << "the pause was lost";
        EXPECT_TRUE(backEnd.isChannelPlaying(channel));
    });
}

TEST_P(AudioBackEndBehaviour, APausedChannelIsSilentButStillPlaying) {
    run([](AudioHarness& audio) {
        AudioBackEnd& backEnd = audio.backEnd();
        // Covers the paused argument of playSample; the later calls cover setChannelPaused on a
        // sound already started.
        const int channel = playToneSample(audio, true);
        EXPECT_LT(audio.listen().left, silent) << "started paused";
        EXPECT_TRUE(backEnd.isChannelPlaying(channel));
        backEnd.setChannelPaused(channel, false);
        EXPECT_NEAR(audio.listen().left, 1.0, tolerance);
        backEnd.setChannelPaused(channel, true);
        EXPECT_LT(audio.listen().left, silent);
        EXPECT_TRUE(backEnd.isChannelPlaying(channel));
    });
}

TEST_P(AudioBackEndBehaviour, AStoppedOrFinishedChannelIsSilentAndNotPlaying) {
    run([](AudioHarness& audio) {
        AudioBackEnd& backEnd = audio.backEnd();
        const int stopped = playToneSample(audio);
        backEnd.stopChannel(stopped);
        EXPECT_FALSE(backEnd.isChannelPlaying(stopped));
        EXPECT_LT(audio.listen().left, silent);

        AudioSample* shortTone = backEnd.loadSample(audio.toneFile(0.2).c_str());
        const int finished = backEnd.playSample(shortTone, false);
        EXPECT_TRUE(backEnd.isChannelPlaying(finished));
        // The tone lasts 0.2 seconds, so this leaves 0.6 seconds for the back end to notice its
        // end.
        audio.wait(0.8);
        EXPECT_FALSE(backEnd.isChannelPlaying(finished));
        // The number of a sound that is gone reaches nothing, even a sound in its place.
        const int next = playToneSample(audio);
        // The new tone began after both others were gone, so it may occupy a mixer channel they
        // used; a stop by an old number must still miss it.
        backEnd.stopChannel(stopped);
        backEnd.stopChannel(finished);
        EXPECT_TRUE(backEnd.isChannelPlaying(next));
        EXPECT_NEAR(audio.listen().left, 1.0, tolerance);
    });
}

TEST_P(AudioBackEndBehaviour, AStoppedStreamIsSilentAndNotPlaying) {
    run([](AudioHarness& audio) {
        AudioBackEnd& backEnd = audio.backEnd();
        AudioStream* stream = backEnd.openStream(audio.toneFile(4.0).c_str());
        const int channel = backEnd.playStream(stream, false);
        EXPECT_TRUE(backEnd.isChannelPlaying(channel));
        // Stopped through the stream handle, yet the channel number from playStream must report it
        // as well.
        backEnd.stopStream(stream);
        EXPECT_FALSE(backEnd.isChannelPlaying(channel));
        EXPECT_LT(audio.listen().left, silent);
    });
}

TEST_P(AudioBackEndBehaviour, APausedModuleIsSilentButStillPlaying) {
    run([](AudioHarness& audio) {
        AudioModule* module = playModule(audio);
        if (module == nullptr) {
            GTEST_SKIP() << "no module music here";
        }
        // Compared with silence only, as a module's loudness is not tied to that of the tone file.
        EXPECT_GT(audio.listen().left, silent);
        audio.backEnd().setModulePaused(module, true);
        EXPECT_LT(audio.listen().left, silent);
        EXPECT_TRUE(audio.backEnd().isModulePlaying(module));
        audio.backEnd().setModulePaused(module, false);
        EXPECT_GT(audio.listen().left, silent);
    });
}

TEST_P(AudioBackEndBehaviour, AStoppedModuleIsSilentAndNotPlaying) {
    run([](AudioHarness& audio) {
        AudioModule* module = playModule(audio);
        if (module == nullptr) {
            GTEST_SKIP() << "no module music here";
        }
        audio.backEnd().stopModule(module);
        EXPECT_FALSE(audio.backEnd().isModulePlaying(module));
        EXPECT_LT(audio.listen().left, silent);
    });
}

TEST_P(AudioBackEndBehaviour, ModuleVolumeAppliesNowOrAtItsNextStart) {
    run([](AudioHarness& audio) {
        AudioBackEnd& backEnd = audio.backEnd();
        AudioModule* module = playModule(audio);
        if (module == nullptr) {
            GTEST_SKIP() << "no module music here";
        }
        // Half volume is the reference: at full, a module may be clipped.
        backEnd.setModuleVolume(module, 128);
        const double half = audio.listen().left;
        // Ends the body on silence, because the checks below divide by half.
        ASSERT_GT(half, silent);
        backEnd.setModuleVolume(module, 64);
        // Loudness should follow the volume: 64 / 128 = 0.5 here, and 32 / 128 = 0.25 after the
        // restart.
        EXPECT_NEAR(audio.listen().left / half, 0.5, tolerance);
        backEnd.stopModule(module);
        // Set while stopped: kept for the next start.
        backEnd.setModuleVolume(module, 32);
        backEnd.playModule(module);
        EXPECT_NEAR(audio.listen().left / half, 0.25, tolerance);
    });
}

}  // namespace

// GoogleTest finds this through the namespace of BehaviourTarget, so it must stay outside the
// unnamed namespace; without it, listings would show the object's raw bytes.
void PrintTo(const BehaviourTarget& target, std::ostream* out) {
    *out << target.name;
}

// GoogleTest accepts only letters, digits and underscores here, and names must be unique within
// one instantiation, so each target's name has to keep to that.
std::string behaviourTargetName(const testing::TestParamInfo<BehaviourTarget>& info) {
    return info.param.name;
}
